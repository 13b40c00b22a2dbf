#!/usr/bin/env bash
# How backups through the Firebird 3.0 server's service manager add up when
# several run at a time: COPIES copies of one database backed up with the raw
# Firebird 3.0 gbak -b -se, AT_ONCE of them at a time (the next starting as
# soon as one ends, as the conversion does), against an instance of the
# installed server of its own (bench/fb3_instance.sh) on loopback port
# QUILLMAST_BENCH_FB_PORT (default 3060). Each round measures every pace in
# AT_ONCE, the order alternating from round to round; prints each time.
# Pin it to cores with taskset: the server inherits the mask.
#
#   bash bench/backup_concurrency.sh DATABASE [COPIES=4] [ROUNDS=2] [AT_ONCE="1 2 4"]
#
# DATABASE is any Firebird 3.0 database, for instance a company of the
# conversion benchmark (build-release/bench-data/origen-respaldo-8x90MB/Emp1.fdb).
# The copies and the backups go to a folder of its own below
# QUILLMAST_BENCH_DIR (default build-release/bench-data), removed at the end.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
source "$root/scripts/test-settings.sh"
source "$here/fb3_instance.sh"

db="${1:?bench: the database to back up}"
copies="${2:-4}"
rounds="${3:-2}"
paces="${4:-1 2 4}"
port="${QUILLMAST_BENCH_FB_PORT:-3060}"
bench="${QUILLMAST_BENCH_DIR:-$root/build-release/bench-data}"
mkdir -p "$bench"
bench="$(cd "$bench" && pwd)"

work="$(mktemp -d "$bench/respaldos-XXXXXX")"
cleanup() {
  rm -rf "$work"
  fb3_instance_stop
}
trap cleanup EXIT
fb3_instance_start "$work/firebird3" "$port"

for i in $(seq 1 "$copies"); do cp "$db" "$work/bd$i.fdb"; done
sync
now() { date +%s.%N; }

# Backs up copy $1 into $work/bd$1.fbk.
backup() {
  ISC_USER=SYSDBA ISC_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD" gbak -b -g -se "localhost/$port:service_mgr" \
    "$work/bd$1.fdb" "$work/bd$1.fbk" >"$work/bd$1.txt" 2>&1 ||
    { echo "bench: backup $1 failed:" >&2; cat "$work/bd$1.txt" >&2; exit 1; }
}
export -f backup
export work port QUILLMAST_TEST_FB_PASSWORD

# All copies, $1 at a time; prints the seconds.
measure() {
  local t0 t1
  rm -f "$work"/*.fbk
  sync
  t0=$(now)
  seq 1 "$copies" | xargs -P "$1" -I{} bash -c 'backup {}'
  t1=$(now)
  awk "BEGIN { printf \"%.1f\", $t1 - $t0 }"
}

echo "bench: $(nproc) cores, load: $(cut -d' ' -f1-3 /proc/loadavg); $copies backups of $(du -m "$db" | cut -f1) MB"
measure 1 >/dev/null # warms the caches and the server
for r in $(seq 1 "$rounds"); do
  order=($paces)
  ((r % 2)) || order=($(printf '%s\n' "${order[@]}" | tac))
  line="bench: round $r:"
  for j in "${order[@]}"; do line+=" $j at a time $(measure "$j") s;"; done
  echo "$line"
done
echo "bench: load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

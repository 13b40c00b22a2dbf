#!/usr/bin/env bash
# How backups through the Firebird 3.0 server's service manager add up when
# several run at a time: COPIES copies of one database backed up with the raw
# Firebird 3.0 gbak -b -se, AT_ONCE of them at a time (the next starting as
# soon as one ends, as the conversion does), against an instance of the
# installed server of its own (bench/fb3_instance.sh) on loopback port
# QUILLMAST_BENCH_FB_PORT (default 3060), or, with QUILLMAST_BENCH_SERVER=test,
# against the installed server the test script starts (scripts/test-settings.sh:
# localhost, port 3050), which is then only used, never started or stopped.
# Each round measures every pace in AT_ONCE, the order alternating from round
# to round; prints each time and the backups' throughput (MB of backup written
# per second, all running backups together) and the processor time the
# server used for them.
# Pin it to cores with taskset: the server instance inherits the mask.
#
#   bash bench/backup_concurrency.sh DATABASE|SHAPE:SIZE_MB [COPIES=4] [ROUNDS=2] [AT_ONCE="1 2 4"]
#
# DATABASE is any Firebird 3.0 database, for instance a company of the
# conversion benchmark (build-release/bench-data/origen-respaldo-8x90MB/Emp1.fdb);
# SHAPE:SIZE_MB makes one of about SIZE_MB MB in a shape of
# bench/bench_companies.sh (indices, respaldo, blobs; its environment
# settings: blobs per row, their size, the page size), kept in the bench
# folder for the next time. QUILLMAST_BENCH_FB_CONF adds lines to the
# instance's firebird.conf (the cache, the server mode: bench/fb3_instance.sh).
# The copies and the backups go to a folder of its own below
# QUILLMAST_BENCH_DIR (default build-release/bench-data), removed at the end.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
source "$root/scripts/test-settings.sh"
source "$here/fb3_instance.sh"
source "$here/bench_companies.sh"

db="${1:?bench: the database to back up, or SHAPE:SIZE_MB}"
copies="${2:-4}"
rounds="${3:-2}"
paces="${4:-1 2 4}"
port="${QUILLMAST_BENCH_FB_PORT:-3060}"
bench="${QUILLMAST_BENCH_DIR:-$root/build-release/bench-data}"
mkdir -p "$bench"
bench="$(cd "$bench" && pwd)"

work="$(mktemp -d "$bench/respaldos-XXXXXX")"
chmod 755 "$work"
cleanup() {
  rm -rf "$work"
  fb3_instance_stop
}
trap cleanup EXIT
if [[ ${QUILLMAST_BENCH_SERVER:-} == test ]]; then
  port="$QUILLMAST_TEST_FB_PORT"
  ISC_USER=SYSDBA ISC_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD" \
    fbsvcmgr "$QUILLMAST_TEST_FB_HOST/$port:service_mgr" info_server_version >/dev/null 2>&1 ||
    { echo "bench: the test server does not answer on port $port (bash scripts/fbserver.sh start)" >&2; exit 1; }
  server_text="the installed server on port $port"
else
  fb3_instance_start "$work/firebird3" "$port"
  server_text="an instance of its own on port $port${QUILLMAST_BENCH_FB_CONF:+ ($QUILLMAST_BENCH_FB_CONF)}"
fi

# SHAPE:SIZE_MB: a database of that shape, made once for these settings.
if [[ ! -f $db && $db =~ ^([a-z]+):([0-9]+)$ ]]; then
  shape="${BASH_REMATCH[1]}" size="${BASH_REMATCH[2]}"
  made="$bench/respaldo-$shape-${size}MB-b${QUILLMAST_BENCH_BLOBS:-1}x${QUILLMAST_BENCH_BLOB_BYTES:-100}-p${QUILLMAST_BENCH_PAGE_SIZE:-8192}.fdb"
  if [[ ! -f $made ]]; then
    rm -f "$work/nueva.fdb"
    bench_make_company "$shape" "$work/nueva.fdb" "$size" "localhost/$port"
    mv "$work/nueva.fdb" "$made"
  fi
  db="$made"
fi
[[ -f $db ]] || { echo "bench: no database '$db'" >&2; exit 64; }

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

# The processor time the server process has used so far, in clock ticks (0
# when its process is not known): unlike the time the backups take, it does
# not grow when other work on the machine takes the processors away, so
# contention inside the server shows as more processor time for the same
# backups, and waits as more time with the same processor time.
server_pid="${fb3_pid:-$(ss -ltnp 2>/dev/null | awk -v p=":$port" '$4 ~ p "$"' | grep -o 'pid=[0-9]*' | head -1 | cut -d= -f2)}"
server_ticks() { awk '{ print $14 + $15 }' "/proc/$server_pid/stat" 2>/dev/null || echo 0; }

# All copies, $1 at a time; prints the seconds, the MB of backup written per
# second and the server's processor seconds.
measure() {
  local t0 t1 bytes c0 c1
  rm -f "$work"/*.fbk
  sync
  c0=$(server_ticks)
  t0=$(now)
  seq 1 "$copies" | xargs -P "$1" -I{} bash -c 'backup {}'
  t1=$(now)
  c1=$(server_ticks)
  bytes=$(cat "$work"/*.fbk | wc -c)
  awk "BEGIN { printf \"%.1f s (%.0f MB/s, server %.1f s of processor)\", $t1 - $t0, $bytes / 1048576 / ($t1 - $t0), ($c1 - $c0) / $(getconf CLK_TCK) }"
}

echo "bench: $(nproc) cores, load: $(cut -d' ' -f1-3 /proc/loadavg); $copies backups of $(du -m "$db" | cut -f1) MB ($(basename "$db")) through $server_text"
measure 1 >/dev/null # warms the caches and the server
for r in $(seq 1 "$rounds"); do
  order=($paces)
  ((r % 2)) || order=($(printf '%s\n' "${order[@]}" | tac))
  line="bench: round $r:"
  for j in "${order[@]}"; do line+=" $j at a time $(measure "$j");"; done
  echo "$line"
done
echo "bench: load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

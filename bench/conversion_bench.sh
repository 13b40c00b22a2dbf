#!/usr/bin/env bash
# Conversion benchmark: converts N company databases (plus Config) of a few MB
# each, with data and indices, with quillmast-cli, and runs the same backups
# and restores with the raw tools (Firebird 3.0 gbak through the service
# manager, Firebird 5.0 gbak restore) on an identical copy in the same run.
# Prints both totals and their ratio (quillmast-cli / raw tools).
#
#   bash bench/conversion_bench.sh [N=3] [ROUNDS=3] [ROWS=40000]
#
# Builds quillmast-cli in Release into build-release (QUILLMAST_BUILD_DIR and
# QUILLMAST_BUILD_TYPE override). Needs what scripts/demo.sh needs (run as root; starts the local Firebird 3.0
# server unless one answers). The Firebird 5.0 tools come from
# QUILLMAST_FB5_DIR, else the test stand-in of tests/fb5_standin.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
source "$root/scripts/test-settings.sh"

n="${1:-3}"
rounds="${2:-3}"
rows="${3:-40000}"
fb5="${QUILLMAST_FB5_DIR:-$root/tests/fb5_standin}"

bash "$root/scripts/setup.sh"
source "$root/scripts/test-server.sh"
use_test_server
work_root="$(mktemp -d /tmp/quillmast-bench-XXXXXX)"
cleanup() {
  rm -rf "$work_root"
  release_test_server
}
trap cleanup EXIT

# An optimised build of its own by default: timing the test build's Debug
# code would measure the compiler settings, not the program.
build="${QUILLMAST_BUILD_DIR:-$root/build-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QUILLMAST_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillmast-cli >/dev/null
cli="$build/cli/quillmast-cli"

server="$QUILLMAST_TEST_FB_HOST/$QUILLMAST_TEST_FB_PORT"
export ISC_USER="$QUILLMAST_TEST_FB_USER"
export QUILLMAST_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD"

work="$work_root/trabajo"
mkdir -p "$work/Firebird3" "$work/Firebird5" "$work/log" "$work_root/origen/System"
ln -s "$(command -v gbak)" "$work/Firebird3/gbak"
ln -s "$(command -v fbstat)" "$work/Firebird3/gstat"
ln -s "$(command -v isql-fb)" "$work/Firebird3/isql"
for tool in gbak gstat isql; do ln -s "$fb5/$tool" "$work/Firebird5/$tool"; done
[[ $fb5 == "$root/tests/fb5_standin" ]] && echo "bench: Firebird 5.0 tools: the TEST STAND-IN (restores with Firebird 3.0)"

isql_bench() {
  ISC_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD" isql-fb -q -b -i /dev/stdin >/dev/null
}
companies=()
{
  echo "CREATE DATABASE '$server:$work_root/origen/System/Config.fdb' PAGE_SIZE 8192;"
  echo "CREATE TABLE EMPRESAS (NOMBRE_CORTO VARCHAR(50) NOT NULL PRIMARY KEY);"
  for i in $(seq 1 "$n"); do echo "INSERT INTO EMPRESAS VALUES ('Emp$i');"; done
  echo "COMMIT;"
} | isql_bench
for i in $(seq 1 "$n"); do
  companies+=("Emp$i")
  isql_bench <<SQL
CREATE DATABASE '$server:$work_root/origen/Emp$i.fdb' PAGE_SIZE 8192;
CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(80) NOT NULL, SALDO NUMERIC(15,2));
CREATE TABLE FACTURAS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER NOT NULL REFERENCES CLIENTES,
  FECHA DATE NOT NULL, TOTAL NUMERIC(15,2) NOT NULL, NOTA VARCHAR(100));
CREATE INDEX IX_FACTURAS_FECHA ON FACTURAS (FECHA);
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN
  WHILE (I <= 2000) DO BEGIN INSERT INTO CLIENTES VALUES (:I, 'cliente ' || :I, :I * 10.25); I = I + 1; END
  I = 1;
  WHILE (I <= $rows) DO BEGIN
    INSERT INTO FACTURAS VALUES (:I, MOD(:I, 2000) + 1, DATEADD(MOD(:I, 365) DAY TO DATE '2024-01-01'), :I * 1.5,
      'nota de la factura numero ' || :I);
    I = I + 1; END
END^
SET TERM ; ^
COMMIT;
SQL
done
size_mb=$(du -m "$work_root/origen/Emp1.fdb" | cut -f1)
echo "bench: Config + $n companies of about $size_mb MB each, $rounds rounds"

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

raw_round() { # the backups and restores quillmast-cli runs, with the raw tools
  local d="$1" t0 t1
  mkdir -p "$d/Respaldos/System"
  t0=$(now)
  local -a dbs=("System/Config" "${companies[@]}")
  for db in "${dbs[@]}"; do
    # The same command lines the engine runs: backup through the local
    # server's service manager, restore without credentials.
    (cd "$work/Firebird3" && ISC_PASSWORD="$QUILLMAST_PASSWORD" ./gbak -b -g -se localhost:service_mgr \
      "$d/$db.fdb" "$d/Respaldos/${db}_MIGRACION.fbk" >"$work/log/raw_backup.txt" 2>&1)
    (cd "$work/Firebird5" && env -u ISC_USER ./gbak -rep -c "$d/Respaldos/${db}_MIGRACION.fbk" \
      "$d/${db}_ODSNuevo.fdb" >"$work/log/raw_restore.txt" 2>&1)
  done
  t1=$(now)
  calc "$t1 - $t0"
}

cli_round() {
  local d="$1" t0 t1
  t0=$(now)
  (cd "$work" && "$cli" --datos "$d" --servidor "$server" >"$work/log/cli_output.txt" 2>&1) || {
    echo "bench: quillmast-cli failed:" >&2; cat "$work/log/cli_output.txt" >&2; exit 1; }
  t1=$(now)
  calc "$t1 - $t0"
}

raw_total=0
cli_total=0
ratios=()
# Round 0 warms the caches and the server and is not counted.
for r in $(seq 0 "$rounds"); do
  rm -rf "$work_root/raw" "$work_root/cli"
  cp -a "$work_root/origen" "$work_root/raw"
  cp -a "$work_root/origen" "$work_root/cli"
  sync
  # Alternate which side runs first so neither always gets the warmer cache.
  if ((r % 2)); then
    raw=$(raw_round "$work_root/raw"); cli_t=$(cli_round "$work_root/cli")
  else
    cli_t=$(cli_round "$work_root/cli"); raw=$(raw_round "$work_root/raw")
  fi
  printf 'bench: round %d: raw tools %.2f s, quillmast-cli %.2f s, ratio %.3f%s\n' "$r" "$raw" "$cli_t" \
    "$(calc "$cli_t / $raw")" "$( ((r)) || echo ' (warm-up, not counted)')"
  ((r)) || continue
  ratios+=("$(calc "$cli_t / $raw")")
  raw_total=$(calc "$raw_total + $raw")
  cli_total=$(calc "$cli_total + $cli_t")
done
ratio=$(calc "$cli_total / $raw_total")
printf 'bench: total raw tools %.2f s, quillmast-cli %.2f s\n' "$raw_total" "$cli_total"
printf 'bench: ratio quillmast-cli / raw tools = %.3f (goal <= 1.03)\n' "$ratio"
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
printf 'bench: median of the rounds'"'"' ratios = %.3f\n' "$median"

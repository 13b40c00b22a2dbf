#!/usr/bin/env bash
# Conversion benchmark: Config plus N company databases of about SIZE MB each,
# in the shapes an installation may hold (bench/bench_companies.sh):
#   - indices: two tables, a foreign key and three secondary indices on the
#     large one (the restore, which rebuilds the indices, dominates);
#   - respaldo: one wide table and its primary key (the backup through the
#     Firebird 3.0 server weighs as much as the restore);
#   - blobs: one table with its key, an index and a text blob in every row, as
#     the suite's companies keep notes and documents (the backup reads every
#     blob on its own, and backups side by side may slow each other down);
# each converted
#   - by quillmast-cli with its defaults (companies side by side, backups
#     through the server paced by what they write, restores with the workers
#     the Firebird 5.0 firebird.conf allows),
#   - by quillmast-cli --paralelo 1 (one restore at a time, the next backup beside it, the
#     workers one restore gets),
#   - by quillmast-cli --paralelo 1 with one worker per restore,
# against the manual procedure with the raw tools, one database after the
# other: the Firebird 3.0 gbak -b through the server's service manager, then
# the Firebird 5.0 gbak -c. Every variant works on an identical fresh copy of
# the same databases; the order of the variants alternates from round to
# round. Prints each time, the ratios to the manual procedure and the peak
# memory of quillmast-cli.
#
#   bash bench/conversion_bench.sh [N=8] [SIZE_MB=90] [ROUNDS=2] [SHAPES="indices respaldo blobs"]
#
# Needs the real Firebird 5.0 tools, which come only from a Firebird 5.0
# installation of the caller's own: QUILLMAST_FB5_DIR names its bin folder
# (the project brings none). The installation is copied into the bench folder
# and MaxParallelWorkers raised to the core count in that copy only. Without
# them it refuses to run, unless QUILLMAST_BENCH_FB5=standin asks for the test
# stand-in of tests/fb5_standin: then both the program and the manual
# procedure restore with the Firebird 3.0 gbak (no parallel workers), so the
# figures show the schedule and the backups through the server, not what the
# Firebird 5.0 restore costs; every line says so. The databases are generated
# once and kept in the bench folder (QUILLMAST_BENCH_DIR, default
# build-release/bench-data). quillmast-cli is built in Release into
# build-release (QUILLMAST_BUILD_DIR and QUILLMAST_BUILD_TYPE override).
# The Firebird 3.0 server is an instance of the installed one that the
# benchmark starts for itself and stops at the end (loopback, port
# QUILLMAST_BENCH_FB_PORT, default 3059, its own lock folder and a copy of the
# security database, all in the bench folder): the test server and whatever
# uses it are left alone, and the instance runs on the processors the
# benchmark was given (taskset), as the tools do (bench/fb3_instance.sh). With
# QUILLMAST_BENCH_SERVER=test it uses the installed server the test script
# starts instead (scripts/test-settings.sh: localhost, port 3050), which it
# neither starts nor stops.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
source "$root/scripts/test-settings.sh"

n="${1:-8}"
size_mb="${2:-90}"
rounds="${3:-2}"
shapes="${4:-indices respaldo blobs}"
cores="$(nproc)"
port="${QUILLMAST_BENCH_FB_PORT:-3059}"

build="${QUILLMAST_BUILD_DIR:-$root/build-release}"
bench="${QUILLMAST_BENCH_DIR:-$build/bench-data}"
mkdir -p "$bench"
bench="$(cd "$bench" && pwd)"

# ---- The Firebird 5.0 tools: a copy of a real installation ------------------
fb5_home="$bench/firebird5"
standin=
if [[ ${QUILLMAST_BENCH_FB5:-} == standin ]]; then
  standin="$root/tests/fb5_standin"
  fb5_text="the test stand-in ($standin): Firebird 3.0 restores, NOT the Firebird 5.0 gbak"
else
  if [[ ! -x $fb5_home/bin/gbak ]]; then
    rm -rf "$fb5_home"
    if [[ -n ${QUILLMAST_FB5_DIR:-} ]]; then
      src="$(cd "$QUILLMAST_FB5_DIR/.." && pwd)"
      [[ -x $src/bin/gbak && -d $src/lib ]] ||
        { echo "bench: QUILLMAST_FB5_DIR must name the bin folder of a Firebird 5.0 installation" >&2; exit 64; }
      cp -a "$src" "$fb5_home"
    else
      echo "bench: no Firebird 5.0 tools: set QUILLMAST_FB5_DIR to the bin folder of a Firebird 5.0" >&2
      echo "bench: installation of your own (the project brings none), or QUILLMAST_BENCH_FB5=standin" >&2
      echo "bench: for the test stand-in, which restores with Firebird 3.0." >&2
      exit 64
    fi
  fi
  { FIREBIRD="$fb5_home" LD_LIBRARY_PATH="$fb5_home/lib:$fb5_home/lib/.tm" "$fb5_home/bin/gbak" -z 2>&1 || true; } |
    grep -q -- "-V5\." ||
    { echo "bench: $fb5_home/bin/gbak is not a Firebird 5.0 gbak; no ratio is reported" >&2; exit 64; }
  # Only this copy's configuration is raised: the restores may use every core.
  sed -i -E '/^[[:space:]]*MaxParallelWorkers[[:space:]]*=/d' "$fb5_home/firebird.conf"
  echo "MaxParallelWorkers = $cores" >>"$fb5_home/firebird.conf"
  fb5_text="$fb5_home, MaxParallelWorkers = $cores in that copy"
fi

bash "$root/scripts/setup.sh" >/dev/null

# ---- The Firebird 3.0 server: an instance of the installed one ---------------
source "$here/fb3_instance.sh"
runs=
cleanup() {
  [[ -z $runs ]] || rm -rf "$runs"
  fb3_instance_stop
}
trap cleanup EXIT
if [[ ${QUILLMAST_BENCH_SERVER:-} == test ]]; then
  port="$QUILLMAST_TEST_FB_PORT"
  ISC_USER=SYSDBA ISC_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD" \
    fbsvcmgr "$QUILLMAST_TEST_FB_HOST/$port:service_mgr" info_server_version >/dev/null 2>&1 ||
    { echo "bench: the test server does not answer on port $port (bash scripts/fbserver.sh start)" >&2; exit 1; }
  fb3_text="the installed server on port $port (the test server; other work on it counts too)"
else
  fb3_instance_start "$bench/firebird3" "$port"
  fb3_text="an instance of its own on port $port, on the bench's processors"
fi
runs="$(mktemp -d "$bench/run-XXXXXX")"

# An optimised build of its own by default: timing Debug code would measure
# the compiler settings, not the program.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QUILLMAST_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" -j "$cores" --target quillmast-cli >/dev/null
cli="$build/cli/quillmast-cli"

server="localhost/$port"
export QUILLMAST_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD"

# ---- Working folders: Firebird3 (Debian's tools), Firebird5 (the copy) ------
# work: firebird.conf raised; work1: the same tools, firebird.conf at one worker.
mkdir -m 700 -p "$runs/fb5-lock"
make_work() {
  local w="$1" conf="$2"
  mkdir -p "$w/Firebird3" "$w/Firebird5" "$w/log"
  ln -s "$(command -v gbak)" "$w/Firebird3/gbak"
  ln -s "$(command -v fbstat)" "$w/Firebird3/gstat"
  ln -s "$(command -v isql-fb)" "$w/Firebird3/isql"
  for tool in gbak gstat isql; do
    if [[ -n $standin ]]; then
      ln -s "$standin/$tool" "$w/Firebird5/$tool"
      continue
    fi
    {
      echo "#!/usr/bin/env bash"
      echo "export FIREBIRD=$(printf '%q' "$fb5_home")"
      echo "export LD_LIBRARY_PATH=$(printf '%q' "$fb5_home/lib:$fb5_home/lib/.tm")"
      echo "export FIREBIRD_LOCK=$(printf '%q' "$runs/fb5-lock")"
      echo "exec $(printf '%q' "$fb5_home/bin/$tool") \"\$@\""
    } >"$w/Firebird5/$tool"
    chmod 700 "$w/Firebird5/$tool"
  done
  printf 'MaxParallelWorkers = %s\n' "$conf" >"$w/Firebird5/firebird.conf"
}
make_work "$runs/work" "$cores"
make_work "$runs/work1" 1

# ---- The databases, generated once per shape ---------------------------------
source "$here/bench_companies.sh"
isql_bench() { bench_isql; }
make_company() { bench_make_company "$1" "$2" "$size_mb" "$server"; }
make_origin() {
  local shape="$1" origin="$2"
  [[ -f $origin/.complete ]] && return 0
  rm -rf "$origin"
  mkdir -p "$origin/System"
  {
    echo "CREATE DATABASE '$server:$origin/System/Config.fdb' PAGE_SIZE 8192;"
    echo "CREATE TABLE EMPRESAS (NOMBRE_CORTO VARCHAR(50) NOT NULL PRIMARY KEY);"
    for i in $(seq 1 "$n"); do echo "INSERT INTO EMPRESAS VALUES ('Emp$i');"; done
    echo "COMMIT;"
  } | isql_bench
  make_company "$shape" "$origin/Emp1.fdb"
  for i in $(seq 2 "$n"); do cp "$origin/Emp1.fdb" "$origin/Emp$i.fdb"; done
  touch "$origin/.complete"
}
echo "bench: $cores cores, load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "bench: Firebird 5.0 tools: $fb5_text"
echo "bench: Firebird 3.0 server: $fb3_text"

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

fresh_copy() { rm -rf "$2"; cp -a "$1" "$2"; rm -f "$2/.complete"; sync; }

# The manual procedure, one database after the other.
raw_run() {
  local d="$1" t0 t1 db
  mkdir -p "$d/Respaldos/System"
  t0=$(now)
  for db in System/Config $(for i in $(seq 1 "$n"); do echo "Emp$i"; done); do
    ISC_USER=SYSDBA ISC_PASSWORD="$QUILLMAST_PASSWORD" gbak -b -g -se "$server:service_mgr" \
      "$d/$db.fdb" "$d/Respaldos/${db}_MIGRACION.fbk" >"$runs/raw_backup.txt" 2>&1 ||
      { echo "bench: raw backup of $db failed:" >&2; cat "$runs/raw_backup.txt" >&2; exit 1; }
    "$runs/work/Firebird5/gbak" -c "$d/Respaldos/${db}_MIGRACION.fbk" "$d/${db}_ODSNuevo.fdb" \
      >"$runs/raw_restore.txt" 2>&1 ||
      { echo "bench: raw restore of $db failed:" >&2; cat "$runs/raw_restore.txt" >&2; exit 1; }
  done
  t1=$(now)
  calc "$t1 - $t0"
}

# quillmast-cli in working folder $2 with the extra options $3...; prints its
# time; its peak resident memory (VmHWM, read while it runs) goes to $runs/peaks.
cli_run() {
  local d="$1" w="$2" t0 t1 pid hwm=0 v
  shift 2
  t0=$(now)
  (cd "$w" && exec "$cli" --datos "$d" --servidor "$server" "$@" >"$runs/cli_output.txt" 2>&1) &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    v=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [[ -n $v && $v -gt $hwm ]] && hwm=$v
    sleep 0.2
  done
  wait "$pid" || { echo "bench: quillmast-cli failed:" >&2; cat "$runs/cli_output.txt" >&2; exit 1; }
  t1=$(now)
  grep -q "El proceso de conversión terminó correctamente" "$runs/cli_output.txt" ||
    { echo "bench: quillmast-cli did not convert everything:" >&2; cat "$runs/cli_output.txt" >&2; exit 1; }
  echo "$hwm" >>"$runs/peaks"
  calc "$t1 - $t0"
}

# One shape: its databases, the rounds and the totals.
bench_shape() {
  local shape="$1" origin="$bench/origen-$1-${n}x${size_mb}MB" r v t line goal_cli goal_p1w1
  # Other blobs or pages make other databases.
  [[ $shape != blobs ]] || origin+="-b${QUILLMAST_BENCH_BLOBS:-1}x${QUILLMAST_BENCH_BLOB_BYTES:-100}"
  [[ -z ${QUILLMAST_BENCH_PAGE_SIZE:-} ]] || origin+="-p$QUILLMAST_BENCH_PAGE_SIZE"
  make_origin "$shape" "$origin"
  case $shape in
    indices)
      echo "bench: [indices] Config + $n companies of $(du -m "$origin/Emp1.fdb" | cut -f1) MB each (two tables, a foreign key, 4 indices on the large table), $rounds rounds"
      goal_cli="goal <= 0.40 on 8 cores, <= 0.75 on 2" ;;
    respaldo)
      echo "bench: [respaldo] Config + $n companies of $(du -m "$origin/Emp1.fdb" | cut -f1) MB each (one wide table, its primary key only), $rounds rounds"
      goal_cli="goal <= 0.65 on 8 cores, <= 0.9 on 2" ;;
    blobs)
      echo "bench: [blobs] Config + $n companies of $(du -m "$origin/Emp1.fdb" | cut -f1) MB each (a text blob of ${QUILLMAST_BENCH_BLOB_BYTES:-100} bytes in every row, ${QUILLMAST_BENCH_BLOBS:-1} per row), $rounds rounds"
      goal_cli="goal <= 0.6 on 8 cores, never above 1.0" ;;
  esac
  [[ -z $standin ]] || goal_cli+="; restores by the stand-in (Firebird 3.0), not Firebird 5.0"
  declare -A total=([raw]=0 [cli]=0 [p1]=0 [p1w1]=0)
  local variants=(raw cli p1 p1w1) order
  : >"$runs/peaks"
  for r in $(seq 1 "$rounds"); do
    # Alternate the order so that no variant always gets the warmer caches.
    order=("${variants[@]}")
    ((r % 2)) || order=(p1w1 p1 cli raw)
    line="bench: [$shape] round $r:"
    for v in "${order[@]}"; do
      fresh_copy "$origin" "$runs/$v"
      case $v in
        raw) t=$(raw_run "$runs/$v") ;;
        cli) t=$(cli_run "$runs/$v" "$runs/work") ;;
        p1) t=$(cli_run "$runs/$v" "$runs/work" --paralelo 1) ;;
        p1w1) t=$(cli_run "$runs/$v" "$runs/work1" --paralelo 1) ;;
      esac
      total[$v]=$(calc "${total[$v]} + $t")
      line+=" $v $(printf '%.1f' "$t") s"
      rm -rf "$runs/$v"
    done
    echo "$line (load $(cut -d' ' -f1-3 /proc/loadavg))"
  done

  printf 'bench: [%s] manual procedure (raw tools, one after the other): %.1f s\n' "$shape" "${total[raw]}"
  # The defaults: backups side by side while that makes them write faster.
  printf 'bench: [%s] quillmast-cli defaults (--paralelo %s, backups paced by what they write): %.1f s  ratio %.3f (%s)\n' "$shape" \
    "$(( cores < 2 ? 1 : (cores / 2 < 2 ? 2 : (cores / 2 > 8 ? 8 : cores / 2)) ))" "${total[cli]}" \
    "$(calc "${total[cli]} / ${total[raw]}")" "$goal_cli"
  printf 'bench: [%s] quillmast-cli --paralelo 1 (%s workers per restore):   %.1f s  ratio %.3f\n' "$shape" \
    "$(( cores < 2 ? 1 : (cores / 2 > 2 ? cores / 2 : 2) ))" "${total[p1]}" "$(calc "${total[p1]} / ${total[raw]}")"
  printf 'bench: [%s] quillmast-cli --paralelo 1, one worker:                %.1f s  ratio %.3f (goal <= 1.10)\n' \
    "$shape" "${total[p1w1]}" "$(calc "${total[p1w1]} / ${total[raw]}")"
  printf 'bench: [%s] peak memory of quillmast-cli (VmHWM, largest of all its runs): %s MB\n' "$shape" \
    "$(sort -n "$runs/peaks" | tail -1 | awk '{ printf "%.1f", $1 / 1024 }')"
}

for shape in $shapes; do bench_shape "$shape"; done
echo "bench: load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

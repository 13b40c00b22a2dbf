#!/usr/bin/env bash
# Green under load: the README's test command (scripts/test.sh) run several
# times in a row on a clean clone of the committed tree while stress-ng keeps
# every processor it may use busy. The script installs stress-ng when it is
# missing, starts and stops it itself and prints the time of each run; it
# stops at the first run that fails and leaves its log.
#
#   bash scripts/check-under-load.sh [ROUNDS=3]
#
# QUILLMAST_LOAD_CPUS (a taskset list, for example 4,5) pins both the load
# and the test command to those processors: a machine with that many cores,
# all of them busy. Without it, the load takes every core; then the rounds
# run again on two cores only (taskset -c 0,1), without load.
#
# The clone goes beside the project (QUILLMAST_LOAD_DIR, default
# ../<project folder>-load), so it finds ../shared like the project does; a
# folder there that this script did not clone is never removed. It is built
# from scratch once; the later rounds reuse its build. Extra variables
# (QUILLMAST_FB5_DIR, QUILLMAST_SANITIZE, ...) pass through. Run as root on
# Debian 12, like the test command.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
rounds="${1:-3}"
clone="${QUILLMAST_LOAD_DIR:-$(dirname "$root")/$(basename "$root")-load}"
cpus="${QUILLMAST_LOAD_CPUS:-}"
mark=".quillmast-load-clone"

if ! command -v stress-ng >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends stress-ng
fi
if [[ -e $clone ]]; then
  [[ -f $clone/$mark ]] || { echo "load: $clone exists and is not a clone this script made: not touched" >&2; exit 1; }
  rm -rf "$clone"
fi
git clone --quiet --no-hardlinks "$root" "$clone"
touch "$clone/$mark"
echo "load: clean clone of $(git -C "$clone" rev-parse --short HEAD) in $clone"

pin=()
[[ -z $cpus ]] || pin=(taskset -c "$cpus")
busy="$("${pin[@]}" nproc)" # one stress worker per processor the tests may use

stress=""
stop_stress() {
  if [[ -n $stress ]]; then
    kill "$stress" 2>/dev/null || true
    wait "$stress" 2>/dev/null || true
    stress=""
  fi
}
trap stop_stress EXIT

# run LABEL ROUND COMMAND...: one run of the test command, timed.
run() {
  local label="$1" round="$2"
  shift 2
  local log="$clone/load-$label-$round.log" start=$SECONDS
  if (cd "$clone" && "$@" bash scripts/test.sh) >"$log" 2>&1; then
    echo "load: $label, run $round of $rounds: passed in $((SECONDS - start)) s"
  else
    echo "load: $label, run $round of $rounds: FAILED after $((SECONDS - start)) s (log: $log)"
    grep -E '\*\*\*Failed|FAILED|Failure' "$log" | head -20 || true
    exit 1
  fi
}

label="every-core-busy"
[[ -z $cpus ]] || label="cpus-$cpus-busy"
"${pin[@]}" stress-ng --cpu "$busy" --quiet &
stress=$!
echo "load: stress-ng --cpu $busy ${cpus:+on processors $cpus }running (process $stress); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 1; i <= rounds; i++)); do
  run "$label" "$i" env "${pin[@]}"
done
stop_stress

if [[ -z $cpus ]]; then
  for ((i = 1; i <= rounds; i++)); do
    run "two-cores" "$i" taskset -c 0,1
  done
fi
echo "load: all runs passed"

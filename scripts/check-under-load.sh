#!/usr/bin/env bash
# Green under load: the README's test command (scripts/test.sh) run three
# times in a row on a clean clone of the committed tree while stress-ng keeps
# every core busy, then three times on two cores only (taskset -c 0,1). The
# script starts and stops stress-ng itself and prints the time of each run;
# it stops at the first run that fails and leaves its log.
#
#   bash scripts/check-under-load.sh [ROUNDS=3]
#
# The clone goes beside the project (QUILLMAST_LOAD_DIR, default
# ../<project folder>-load), so it finds ../shared like the project does. It
# is built from scratch once; the later rounds reuse its build. Extra
# variables (QUILLMAST_FB5_DIR, QUILLMAST_SANITIZE, ...) pass through. Run as
# root on Debian 12, like the test command.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
rounds="${1:-3}"
clone="${QUILLMAST_LOAD_DIR:-$(dirname "$root")/$(basename "$root")-load}"

if ! command -v stress-ng >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends stress-ng
fi
rm -rf "$clone"
git clone --quiet --no-hardlinks "$root" "$clone"
echo "load: clean clone of $(git -C "$clone" rev-parse --short HEAD) in $clone"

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

stress-ng --cpu "$(nproc)" --quiet &
stress=$!
echo "load: stress-ng --cpu $(nproc) running (process $stress); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 1; i <= rounds; i++)); do
  run "every-core-busy" "$i" env
done
stop_stress

for ((i = 1; i <= rounds; i++)); do
  run "two-cores" "$i" taskset -c 0,1
done
echo "load: all $((2 * rounds)) runs passed"

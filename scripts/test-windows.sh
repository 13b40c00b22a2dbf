#!/usr/bin/env bash
# The Windows stage of the test command: builds the platform layer and its
# tests with MinGW-w64 and runs them under Wine, in a Wine prefix kept in the
# build folder. Usage: test-windows.sh BUILD_FOLDER [ctest arguments...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:?usage: test-windows.sh BUILD_FOLDER [ctest arguments...]}"
shift
jobs="$(nproc)"

wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
for tool in x86_64-w64-mingw32-g++-posix "$wine64" "$wineserver"; do
  command -v "$tool" >/dev/null || { echo "windows stage: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

mkdir -p "$build/wineprefix"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no .NET or browser engine to offer installing
unset DISPLAY                             # console programs only: no window may wait for a display

# A Wine server started from inside ctest keeps ctest waiting: start it here,
# persistent, with its output away from ours, and stop it when the stage ends.
"$wineserver" -p >/dev/null 2>&1 || true # one may be left from an interrupted run
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
# The first program also creates the prefix.
timeout 300 "$wine64" cmd /c exit >/dev/null 2>&1 || { echo "windows stage: Wine does not start" >&2; exit 1; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMAST_PLATFORM_ONLY=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure --timeout 120 -j "$jobs" "$@"

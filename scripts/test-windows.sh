#!/usr/bin/env bash
# The Windows stage of the test command: builds the project with MinGW-w64
# and runs its tests under Wine, in a Wine prefix kept in the build folder.
# With Qt for MinGW beside the project (../shared/qt6-mingw/, or the tarball
# QUILLMAST_QT_MINGW_TARBALL names for a clone that lies elsewhere; extracted
# into the build folder) it builds everything, runs every test that needs no
# database, lays out the program folder quillmast-windows-x64/ (and its .zip)
# and tries the programs from it; without it, only the platform layer.
# Usage: test-windows.sh BUILD_FOLDER [ctest arguments...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:?usage: test-windows.sh BUILD_FOLDER [ctest arguments...]}"
shift
mkdir -p "$build"
build="$(cd "$build" && pwd)"
jobs="$(nproc)"
qt_tarball="${QUILLMAST_QT_MINGW_TARBALL:-$root/../shared/qt6-mingw/qt6-mingw-6.4.2.tar.xz}"

wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
needed=(x86_64-w64-mingw32-g++-posix "$wine64" "$wineserver")
[[ -f $qt_tarball ]] && needed+=(Xvfb x86_64-w64-mingw32-objdump zip)
for tool in "${needed[@]}"; do
  command -v "$tool" >/dev/null || { echo "windows stage: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

mkdir -p "$build/wineprefix"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no .NET or browser engine to offer installing
unset DISPLAY                             # no window may wait for the user's display

xvfb_pid=""
stop_all() {
  # Wine first: its programs must not outlive the display they draw on.
  timeout 60 "$wineserver" -k >/dev/null 2>&1 || true
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap stop_all EXIT

# Without debug information: with it, linking each test executable with the
# MinGW linker takes longer than compiling it, and no one steps through the
# Windows build in a debugger here.
configure=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0)
if [[ -f $qt_tarball ]]; then
  # Extracted again only when the tarball changes: the headers keep their
  # dates, so an unchanged Qt never rebuilds the project.
  stamp="$(stat -c '%s %Y' "$qt_tarball")"
  if [[ ! -f $build/qt6-mingw/.extracted || "$(cat "$build/qt6-mingw/.extracted")" != "$stamp" ]]; then
    rm -rf "$build/qt6-mingw"
    tar -xJf "$qt_tarball" -C "$build"
    echo "$stamp" >"$build/qt6-mingw/.extracted"
  fi
  qt="$build/qt6-mingw"
  echo "windows stage: everything, with Qt for MinGW from $qt_tarball"
  configure+=(-DQUILLMAST_PLATFORM_ONLY=OFF -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake"
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake")
  # Qt's and the C++ runtime's DLLs, for every program started under Wine.
  export WINEPATH="Z:${qt//\//\\}\\bin"
  # A private display for the windows of the tests and of the program: Qt's
  # own Windows platform draws through Wine onto it.
  # Its screen is also a file (-fbdir), for the picture of the program.
  rm -rf "$build/xvfb.display" "$build/xvfb-screen"
  mkdir -p "$build/xvfb-screen"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -fbdir "$build/xvfb-screen" -nolisten tcp 3>"$build/xvfb.display" \
    >"$build/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for ((i = 0; i < 60; i++)); do
    display="$(cat "$build/xvfb.display" 2>/dev/null || true)"
    [[ -n $display ]] && break
    sleep 0.5
  done
  [[ -n $display ]] || { echo "windows stage: Xvfb does not start (see $build/xvfb.log)" >&2; exit 1; }
  export DISPLAY=":$display"
else
  echo "windows stage: no $qt_tarball: only the platform layer is built and tested for Windows"
  configure+=(-DQUILLMAST_PLATFORM_ONLY=ON -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake")
fi

# A Wine server started from inside ctest keeps ctest waiting: start it here,
# persistent, with its output away from ours, and stop it when the stage ends.
"$wineserver" -k >/dev/null 2>&1 || true # one may be left from an interrupted run
"$wineserver" -p >/dev/null 2>&1 || true
# The first program also creates the prefix. A crash must end the program,
# not wait for someone to close Wine's crash dialog.
timeout 300 "$wine64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
  { echo "windows stage: Wine does not start" >&2; exit 1; }

# CMake takes a toolchain file at a build folder's first configure only: a
# folder configured with the other one (before the Qt tarball was there, or
# by an older script) is configured again from scratch.
toolchain="${qt:+$qt/lib/cmake/Qt6/qt.toolchain.cmake}"
toolchain="${toolchain:-$root/cmake/mingw-w64.cmake}"
if [[ "$(cat "$build/.toolchain" 2>/dev/null)" != "$toolchain" ]]; then
  [[ -f $build/CMakeCache.txt ]] && echo "windows stage: $build was configured with another toolchain: configuring it again"
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
# The compiler launcher (ccache) comes from the environment, as natively.
cmake -S "$root" -B "$build" -G Ninja "${configure[@]}" \
  ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER="$CMAKE_CXX_COMPILER_LAUNCHER"} \
  ${CMAKE_C_COMPILER_LAUNCHER:+-DCMAKE_C_COMPILER_LAUNCHER="$CMAKE_C_COMPILER_LAUNCHER"}
echo "$toolchain" >"$build/.toolchain"
cmake --build "$build" -j "$jobs"

cd "$build"
if [[ -n ${qt:-} ]]; then
  # Settings written by tests stay in the build folder.
  rm -rf "$build/test-appdata"
  mkdir -p "$build/test-appdata/common" "$build/test-appdata/local"
  export QUILLMAST_COMMON_APPDATA="Z:${build//\//\\}\\test-appdata\\common"
  export QUILLMAST_LOCAL_APPDATA="Z:${build//\//\\}\\test-appdata\\local"
  echo "windows stage: tests labelled 'database' are neither built nor run: there is no Firebird client for Windows here"
  # One executable at a time: they share the display and the Wine server.
  QT_QPA_PLATFORM=windows timeout 2400 ctest --output-on-failure --timeout 600 -j 1 -LE database "$@"

  # The program folder, and the programs tried from it.
  bash "$here/windows-folder.sh" "$build" "$qt" "$build"
  bash "$here/test-windows-folder.sh" "$build/quillmast-windows-x64" "$build/xvfb-screen/Xvfb_screen0" \
    "$build/quillmast-login.png" "$build/tests/windows_standin"
else
  timeout 1200 ctest --output-on-failure --timeout 120 -j "$jobs" "$@"
fi

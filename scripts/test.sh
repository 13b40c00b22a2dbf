#!/usr/bin/env bash
# The test command: installs what is missing, starts the local Firebird 3.0
# server (unless one already answers), builds everything and runs ctest, then
# stops the server if it started it. Run as root on Debian 12.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
source "$here/test-settings.sh"

bash "$here/setup.sh"

source "$here/test-server.sh"
use_test_server
trap release_test_server EXIT

jobs="$(nproc)"
# Leak checks only with QUILLMAST_SANITIZE_LEAKS=1: at a test's exit the leak
# check stops every thread through a tracer, and with the Firebird client's
# threads still ending that tracer crashes now and then on a busy machine
# ("Tracer caught signal 11"), failing a test that passed.
sanitizer_options=(
  "ASAN_OPTIONS=detect_leaks=${QUILLMAST_SANITIZE_LEAKS:-0}:detect_stack_use_after_return=0:print_suppressions=0"
  "LSAN_OPTIONS=suppressions=$here/sanitizers/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$here/sanitizers/ubsan.supp"
)

# suite BUILD SANITIZE TEST_FOLDERS [ctest arguments...]: configures and builds
# everything in BUILD (with AddressSanitizer and UndefinedBehaviorSanitizer
# when SANITIZE is ON; only the tests of TEST_FOLDERS when that is not empty)
# and runs ctest there. Settings files written by tests go under the build
# folder, never into the machine's or the user's real settings.
suite() {
  local build="$1" sanitize="$2" folders="$3"
  shift 3
  local debug_info=()
  # The sanitizers' reports need file and line only: line tables build faster
  # than full debug information.
  [[ $sanitize == OFF ]] || debug_info=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QUILLMAST_BUILD_TYPE:-Debug}" "${debug_info[@]}" \
    -DQUILLMAST_SANITIZE="$sanitize" -DQUILLMAST_TEST_FOLDERS="$folders" ${QUILLMAST_CMAKE_ARGS:-}
  cmake --build "$build" -j "$jobs"
  rm -rf "$build/test-appdata"
  mkdir -p "$build/test-appdata/common" "$build/test-appdata/local"
  local options=()
  [[ $sanitize == OFF ]] || options=("${sanitizer_options[@]}")
  (cd "$build" && env "${options[@]}" QUILLMAST_COMMON_APPDATA="$build/test-appdata/common" \
    QUILLMAST_LOCAL_APPDATA="$build/test-appdata/local" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
    ctest --output-on-failure --timeout 600 -j "$jobs" "$@")
}

# QUILLMAST_SANITIZE=1: the whole suite built with the sanitizers in a build
# folder of its own (build-sanitize), Linux tests only. Leaks the Firebird
# client library keeps until the process ends are suppressed by name in
# scripts/sanitizers/ (when leaks are checked); nothing else is.
if [[ ${QUILLMAST_SANITIZE:-0} == 1 ]]; then
  suite "${QUILLMAST_BUILD_DIR:-$root/build-sanitize}" ON "" "$@"
  exit 0 # the Firebird 5.0 and Windows stages add nothing the sanitizers see
fi
build="${QUILLMAST_BUILD_DIR:-$root/build}"

# The engine's and the command line's conversion tests, which run the
# Firebird 5.0 tools: the stand-in of tests/fb5_standin, or, when
# QUILLMAST_FB5_DIR names the bin folder of a Firebird 5.0 installation of
# the caller's own (the project brings none), those real tools instead: the
# same tests, and the real tools are what they must work with (against both
# they would take two thirds of the Linux tests' time twice). The test
# fixture gives those tools alone their FIREBIRD, LD_LIBRARY_PATH and
# FIREBIRD_LOCK.
conversion_tests='^(ConversionRun|MigrarBD|QuillmastCli|ConversionSegura|CuentaServidor)[./]'
if [[ -n ${QUILLMAST_FB5_DIR:-} ]]; then
  for tool in gbak gstat isql; do
    [[ -x $QUILLMAST_FB5_DIR/$tool ]] ||
      { echo "test: $QUILLMAST_FB5_DIR/$tool is missing: QUILLMAST_FB5_DIR must name a Firebird 5.0 bin folder" >&2; exit 1; }
  done
  suite "$build" OFF "" -E "$conversion_tests" "$@"
  echo "test: the conversion tests, against the Firebird 5.0 tools in $QUILLMAST_FB5_DIR"
  (cd "$build" && QUILLMAST_TEST_FB5_BIN="$(cd "$QUILLMAST_FB5_DIR" && pwd)" \
    QUILLMAST_COMMON_APPDATA="$build/test-appdata/common" QUILLMAST_LOCAL_APPDATA="$build/test-appdata/local" \
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
    ctest --output-on-failure --timeout 600 -j "$jobs" -R "$conversion_tests")
else
  suite "$build" OFF "" "$@"
fi

# The platform layer again, built for Windows and run under Wine.
bash "$here/test-windows.sh" "$build-windows"

# QUILLMAST_SANITIZE_TESTS="engine login ...": those test folders once more,
# built with the sanitizers in the build folder + -sanitize (.ci/run asks for
# the folders whose code runs the conversions and the windows).
if [[ -n ${QUILLMAST_SANITIZE_TESTS:-} ]]; then
  suite "$build-sanitize" ON "${QUILLMAST_SANITIZE_TESTS// /;}"
fi

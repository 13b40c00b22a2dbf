# Sourced by the scripts that need the local Firebird 3.0 test server for one
# run: use_test_server starts it unless one already answers, and
# release_test_server stops it only when this run started it.
test_server_scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
test_server_started=0

use_test_server() {
  if ! bash "$test_server_scripts/fbserver.sh" status; then
    bash "$test_server_scripts/fbserver.sh" start
    test_server_started=1
  fi
}

release_test_server() {
  if ((test_server_started)); then
    bash "$test_server_scripts/fbserver.sh" stop || true
  fi
}

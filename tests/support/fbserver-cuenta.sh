#!/usr/bin/env bash
# A second Firebird 3.0 server for the tests, set up as Debian's package runs
# its own: as user `firebird`, over files that user owns. It has a folder of
# its own (configuration, security database, lock folder) and listens on
# loopback on a port of its own, so the shared server the other tests use
# (scripts/fbserver.sh) is never touched.
#   fbserver-cuenta.sh start FOLDER PORT   set FOLDER up and start the server (exit 0 once it answers)
#   fbserver-cuenta.sh stop FOLDER         stop the server started in FOLDER
# The SYSDBA password is the test one (scripts/test-settings.sh). Run as root.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/test-settings.sh"

account=firebird
install="$(echo /usr/lib/*/firebird/3.0)" # Debian keeps it in the architecture's folder

answers() { # port
  ISC_USER="$QUILLMAST_TEST_FB_USER" ISC_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD" \
    timeout 10 fbsvcmgr "localhost/$1:service_mgr" info_server_version >/dev/null 2>&1
}

as_account() { setpriv --reuid="$account" --regid="$account" --init-groups -- "$@"; }

start() {
  local folder="$1" port="$2"
  id "$account" >/dev/null 2>&1 || { echo "fbserver-cuenta: no user $account (package firebird3.0-server)" >&2; return 1; }
  [[ -d $install/plugins ]] || { echo "fbserver-cuenta: no Firebird 3.0 installation in $install" >&2; return 1; }
  [[ ! -e $folder ]] || { echo "fbserver-cuenta: $folder exists already" >&2; return 1; }
  mkdir -m 0700 "$folder"
  mkdir "$folder/lock"
  # The installation's programs and messages, this server's own settings.
  # The character sets are copied: through a linked folder the server
  # defines none but the built-in ones.
  for entry in firebird.msg plugins lib UDF plugins.conf fbtrace.conf; do
    ln -s "$install/$entry" "$folder/$entry"
  done
  cp -rL "$install/intl" "$folder/intl"
  printf '%s\n' "RemoteBindAddress = 127.0.0.1" "RemoteServicePort = $port" \
    "SecurityDatabase = $folder/security3.fdb" "UdfAccess = None" >"$folder/firebird.conf"
  printf 'security.db = %s\n' "$folder/security3.fdb" >"$folder/databases.conf"
  chown -R "$account:$account" "$folder"
  # A security database of its own with the test password, made the way an
  # installation initialises one: embedded, before any server uses it.
  printf "CREATE DATABASE '%s';\nCREATE USER %s PASSWORD '%s';\nCOMMIT;\n" "$folder/security3.fdb" \
    "$QUILLMAST_TEST_FB_USER" "$QUILLMAST_TEST_FB_PASSWORD" >"$folder/init.sql"
  (cd "$folder" && FIREBIRD="$folder" FIREBIRD_LOCK="$folder/lock" as_account isql-fb -q -user SYSDBA -i init.sql) \
    >"$folder/init.log" 2>&1 || { echo "fbserver-cuenta: the security database was not created:" >&2; cat "$folder/init.log" >&2; return 1; }
  (cd "$folder" && FIREBIRD="$folder" FIREBIRD_LOCK="$folder/lock" \
    exec setpriv --reuid="$account" --regid="$account" --init-groups -- /usr/sbin/firebird) \
    >"$folder/server.log" 2>&1 </dev/null &
  echo $! >"$folder/server.pid"
  # Up to a minute or more: a loaded machine starts a server slowly.
  for _ in $(seq 1 300); do
    if answers "$port"; then return 0; fi
    kill -0 "$(cat "$folder/server.pid")" 2>/dev/null || break
    sleep 0.2
  done
  echo "fbserver-cuenta: the server did not answer on port $port; its output:" >&2
  cat "$folder/server.log" >&2 || true
  stop "$folder"
  return 1
}

stop() {
  local folder="$1" pid
  [[ -f $folder/server.pid ]] || return 0
  pid="$(cat "$folder/server.pid")"
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$folder/server.pid"; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$folder/server.pid"
}

case "${1:-}" in
  start) start "${2:?folder}" "${3:?port}" ;;
  stop) stop "${2:?folder}" ;;
  *) echo "usage: $0 start FOLDER PORT | stop FOLDER" >&2; exit 64 ;;
esac

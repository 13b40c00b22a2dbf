#!/usr/bin/env bash
# Starts, stops or reports the local Firebird 3.0 server the tests use.
#   fbserver.sh start   start it unless one already answers (exit 0 either way)
#   fbserver.sh stop    stop the one this script started
#   fbserver.sh status  exit 0 when it answers
# It listens on loopback only and runs as root, so databases the tests create
# in temporary folders (owned by root) can be opened through it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/test-settings.sh"

conf=/etc/firebird/3.0/firebird.conf
secdb=/var/lib/firebird/3.0/system/security3.fdb
pidfile=/run/quillmast-firebird.pid
logfile=/tmp/quillmast-firebird.log
lockfile=/run/quillmast-firebird.lock

answers() {
  ISC_USER="$QUILLMAST_TEST_FB_USER" ISC_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD" \
    timeout 10 fbsvcmgr "$QUILLMAST_TEST_FB_HOST/$QUILLMAST_TEST_FB_PORT:service_mgr" \
    info_server_version >/dev/null 2>&1
}

set_conf() { # key value: set one firebird.conf entry, replacing an active one
  local key="$1" value="$2"
  if grep -qE "^\s*$key\s*=" "$conf"; then
    sed -i -E "s|^\s*$key\s*=.*|$key = $value|" "$conf"
  else
    printf '%s = %s\n' "$key" "$value" >>"$conf"
  fi
}

# A server that has ended but not been reaped yet (its parent shell is gone)
# still answers kill -0: count only processes that are not zombies.
alive() {
  local state
  state="$(ps -o stat= -p "$1" 2>/dev/null)" || return 1
  [[ $state != Z* ]]
}

running_pid() {
  [[ -f $pidfile ]] && alive "$(cat "$pidfile")" && cat "$pidfile"
}

start() {
  if answers; then echo "fbserver: already answering on port $QUILLMAST_TEST_FB_PORT"; return 0; fi
  if ps -C firebird -o stat= | grep -qv '^Z'; then
    echo "fbserver: a firebird process runs but does not answer with the test password" >&2
    return 1
  fi
  set_conf RemoteBindAddress 127.0.0.1
  set_conf RemoteServicePort "$QUILLMAST_TEST_FB_PORT"
  # Nothing has the security database open now: set the test password there.
  printf "ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$QUILLMAST_TEST_FB_PASSWORD" \
    | isql-fb -q -user SYSDBA "$secdb" >/dev/null
  chown firebird:firebird "$secdb" 2>/dev/null || true
  nohup /usr/sbin/firebird >"$logfile" 2>&1 </dev/null &
  echo $! >"$pidfile"
  for _ in $(seq 1 100); do
    if answers; then echo "fbserver: started (pid $(cat "$pidfile"), port $QUILLMAST_TEST_FB_PORT)"; return 0; fi
    sleep 0.2
  done
  echo "fbserver: the server did not answer within 20 s; its output:" >&2
  cat "$logfile" >&2 || true
  return 1
}

stop() {
  local pid
  pid="$(running_pid)" || { rm -f "$pidfile"; return 0; }
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    alive "$pid" || { rm -f "$pidfile"; echo "fbserver: stopped"; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$pidfile"
  echo "fbserver: killed after 10 s"
}

exec 9>"$lockfile"
flock 9
case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) answers ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 64 ;;
esac

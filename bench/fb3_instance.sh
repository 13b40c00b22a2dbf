# Sourced by the benchmarks: an instance of the installed Firebird 3.0 server
# of their own. Its root folder links the installation's libraries, plugins
# and messages and has a configuration and a security database of its own;
# it listens on loopback only, on the processors the caller was given
# (taskset), so the test server and whatever uses it are left alone.
#
#   fb3_instance_start ROOT PORT   starts it (ROOT is emptied first) and waits
#                                  until its service manager answers; sets fb3_pid
#   fb3_instance_stop              stops it (killed after 20 s)
# Needs QUILLMAST_TEST_FB_PASSWORD (scripts/test-settings.sh): SYSDBA's
# password in the instance's security database. QUILLMAST_BENCH_FB_CONF adds
# lines to the instance's firebird.conf (settings separated by ";", for
# instance "DefaultDbCachePages = 16384; ServerMode = Classic").
fb3_instance_start() {
  local fb3_root="$1" port="$2" fb3_lib=/usr/lib/x86_64-linux-gnu/firebird/3.0 f
  rm -rf "$fb3_root"
  mkdir -p "$fb3_root/lock"
  for f in UDF firebird.msg lib plugins; do ln -s "$fb3_lib/$f" "$fb3_root/$f"; done
  # The character sets' module is looked up below the root's own intl folder, not through a link.
  mkdir "$fb3_root/intl"
  cp "$fb3_lib/intl/libfbintl.so" "$fb3_lib/intl/fbintl.conf" "$fb3_root/intl/"
  cp /etc/firebird/3.0/plugins.conf "$fb3_root/"
  cp /var/lib/firebird/3.0/system/security3.fdb "$fb3_root/security3.fdb"
  printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %s\n' \
    "$port" "$fb3_root/security3.fdb" >"$fb3_root/firebird.conf"
  tr ';' '\n' <<<"${QUILLMAST_BENCH_FB_CONF:-}" | sed -E 's/^[[:space:]]+//' >>"$fb3_root/firebird.conf"
  printf 'security.db = %s\n{\n  RemoteAccess = false\n}\n' "$fb3_root/security3.fdb" >"$fb3_root/databases.conf"
  printf "ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$QUILLMAST_TEST_FB_PASSWORD" |
    FIREBIRD="$fb3_root" FIREBIRD_LOCK="$fb3_root/lock" isql-fb -q -user SYSDBA "$fb3_root/security3.fdb" >/dev/null
  FIREBIRD="$fb3_root" FIREBIRD_LOCK="$fb3_root/lock" /usr/sbin/firebird >"$fb3_root/server.log" 2>&1 </dev/null &
  fb3_pid=$!
  for _ in $(seq 1 100); do
    ISC_USER=SYSDBA ISC_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD" \
      fbsvcmgr "localhost/$port:service_mgr" info_server_version >/dev/null 2>&1 && return 0
    kill -0 "$fb3_pid" 2>/dev/null || { echo "bench: the Firebird 3.0 server ended:" >&2; cat "$fb3_root/server.log" >&2; exit 1; }
    sleep 0.2
  done
  echo "bench: the Firebird 3.0 server on port $port does not answer" >&2
  exit 1
}

# A server that has not ended 20 seconds after TERM is killed: the benchmark
# is over, and a lingering instance would hold its port and its processors.
fb3_instance_stop() {
  local state
  [[ -n ${fb3_pid:-} ]] || return 0
  kill -TERM "$fb3_pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    # An ended server stays a zombie until waited for: only a live one counts.
    state="$(awk '{ print $3 }' "/proc/$fb3_pid/stat" 2>/dev/null || true)"
    [[ -n $state && $state != Z ]] || break
    sleep 0.2
  done
  kill -KILL "$fb3_pid" 2>/dev/null || true
  wait "$fb3_pid" 2>/dev/null || true
  fb3_pid=
}

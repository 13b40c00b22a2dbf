#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine, as root: installs what is missing,
# starts the local Firebird 3.0 server (and stops it at the end only if it
# started it), lays out a small demo data folder (System/Config.fdb with
# EMPRESAS, three company databases with data and indices, a copy of the
# server's security3.fdb) through that server, then
#  - with a display (DISPLAY or WAYLAND_DISPLAY set): builds the desktop program
#    quillmast and opens it on the demo folder, with a demo connection in
#    settings folders of the demo's own (never the user's real settings);
#  - without one: builds quillmast-cli and converts the folder with it.
#
#   bash scripts/demo.sh [FIREBIRD5_TOOLS_FOLDER]
#
# The Firebird 5.0 tools (gbak, gstat, isql) come only from a Firebird 5.0
# installation of the user's own: its bin folder named as the argument or in
# QUILLMAST_FB5_DIR (the project brings none). Without one the demo uses the
# test stand-in of tests/fb5_standin, which is NOT Firebird 5.0: it restores
# with Firebird 3.0 and only stamps the new file's header as ODS 13.1, so no
# Firebird 5.0 server can open what it converts.
# QUILLMAST_DEMO_DIR chooses where the demo folders go (default /tmp/quillmast-demo).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
source "$here/test-settings.sh"

fb5="${1:-${QUILLMAST_FB5_DIR:-}}"
# The demo works with this machine's Firebird 3.0 server and tools; a Firebird
# installation named in the caller's environment (for instance a Firebird 5.0
# set up by hand) would make those tools load the wrong libraries.
unset FIREBIRD FIREBIRD_LOCK LD_LIBRARY_PATH
demo="${QUILLMAST_DEMO_DIR:-/tmp/quillmast-demo}"

bash "$here/setup.sh"

source "$here/test-server.sh"
use_test_server
trap release_test_server EXIT

build="${QUILLMAST_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QUILLMAST_BUILD_TYPE:-Debug}" ${QUILLMAST_CMAKE_ARGS:-} >/dev/null
if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then con_ventana=1; else con_ventana=0; fi
if ((con_ventana)); then
  cmake --build "$build" -j "$(nproc)" --target quillmast
else
  cmake --build "$build" -j "$(nproc)" --target quillmast-cli
fi
cli="$build/cli/quillmast-cli"

echo "demo: laying out $demo"
rm -rf "$demo"
mkdir -p "$demo/datos/System" "$demo/trabajo/Firebird3" "$demo/trabajo/Firebird5"
data="$demo/datos"
work="$demo/trabajo"

ln -s "$(command -v gbak)" "$work/Firebird3/gbak"
ln -s "$(command -v fbstat)" "$work/Firebird3/gstat"
ln -s "$(command -v isql-fb)" "$work/Firebird3/isql"
if [[ -n $fb5 ]]; then
  for tool in gbak gstat isql; do
    [[ -x $fb5/$tool ]] || { echo "demo: $fb5/$tool is missing: name the bin folder of a Firebird 5.0 installation" >&2; exit 64; }
  done
  fb5_bin="$(cd "$fb5" && pwd)"
  fb5_home="$(dirname "$fb5_bin")"
  [[ -d $fb5_home/lib ]] || { echo "demo: $fb5_home/lib is missing: name the bin folder of a Firebird 5.0 installation" >&2; exit 64; }
  # Each Firebird 5.0 tool runs with its own installation: without FIREBIRD
  # and LD_LIBRARY_PATH it would load the Firebird 3.0 client library of the
  # system, and its lock files go to a folder of their own, away from the
  # running Firebird 3.0 server's. Only these tools get those variables.
  mkdir -m 700 "$work/fb5-lock"
  for tool in gbak gstat isql; do
    {
      echo '#!/usr/bin/env bash'
      echo "# The Firebird 5.0 $tool of $fb5_home with that installation's own libraries and plugins."
      echo "export FIREBIRD=$(printf '%q' "$fb5_home")"
      echo "export LD_LIBRARY_PATH=$(printf '%q' "$fb5_home/lib:$fb5_home/lib/.tm")"
      echo "export FIREBIRD_LOCK=$(printf '%q' "$work/fb5-lock")"
      echo "exec $(printf '%q' "$fb5_bin/$tool") \"\$@\""
    } >"$work/Firebird5/$tool"
    chmod 755 "$work/Firebird5/$tool"
  done
  echo "demo: Firebird 5.0 tools from $fb5_bin"
else
  for tool in gbak gstat isql; do ln -s "$root/tests/fb5_standin/$tool" "$work/Firebird5/$tool"; done
  echo "demo: *** NO Firebird 5.0 tools named: using the TEST STAND-IN of tests/fb5_standin. It restores"
  echo "demo: *** with Firebird 3.0 and only stamps the header as ODS 13.1, so the converted files are NOT"
  echo "demo: *** usable by a real Firebird 5.0 server. The project brings no Firebird 5.0: for a real"
  echo "demo: *** conversion install one of your own and name its bin folder, for example:"
  echo "demo: ***     bash scripts/demo.sh /opt/firebird5/bin    (or QUILLMAST_FB5_DIR=/opt/firebird5/bin)"
fi

server="$QUILLMAST_TEST_FB_HOST/$QUILLMAST_TEST_FB_PORT"
isql_demo() { # connection-less script through the local server
  ISC_USER="$QUILLMAST_TEST_FB_USER" ISC_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD" isql-fb -q -b -i /dev/stdin >/dev/null
}

isql_demo <<SQL
CREATE DATABASE '$server:$data/System/Config.fdb' PAGE_SIZE 8192 DEFAULT CHARACTER SET ISO8859_1;
CREATE TABLE EMPRESAS (NOMBRE_CORTO VARCHAR(50) NOT NULL PRIMARY KEY, RAZON_SOCIAL VARCHAR(100));
INSERT INTO EMPRESAS VALUES ('Norte', 'Comercial del Norte S.A. de C.V.');
INSERT INTO EMPRESAS VALUES ('Centro', 'Distribuidora Centro S.A.');
INSERT INTO EMPRESAS VALUES ('Sur', 'Servicios del Sur S.C.');
COMMIT;
SQL

for company in Norte Centro Sur; do
  isql_demo <<SQL
CREATE DATABASE '$server:$data/$company.fdb' PAGE_SIZE 8192 DEFAULT CHARACTER SET ISO8859_1;
CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(80) NOT NULL, SALDO NUMERIC(15,2));
CREATE TABLE FACTURAS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER NOT NULL REFERENCES CLIENTES,
  FECHA DATE NOT NULL, TOTAL NUMERIC(15,2) NOT NULL);
CREATE INDEX IX_FACTURAS_FECHA ON FACTURAS (FECHA);
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN
  WHILE (I <= 500) DO BEGIN
    INSERT INTO CLIENTES VALUES (:I, '$company cliente ' || :I, :I * 10.25); I = I + 1; END
  I = 1;
  WHILE (I <= 5000) DO BEGIN
    INSERT INTO FACTURAS VALUES (:I, MOD(:I, 500) + 1, DATEADD(MOD(:I, 365) DAY TO DATE '2024-01-01'), :I * 1.5);
    I = I + 1; END
END^
SET TERM ; ^
COMMIT;
SQL
done
# A copy of the server's user database, as an administrator would choose it.
cp /var/lib/firebird/3.0/system/security3.fdb "$demo/security3.fdb"

cd "$work"

if ((con_ventana)); then
  # The demo connection "Demo" in a machine-wide settings file of the demo's
  # own: the data folder through the local server (a connection to this
  # machine, as the login requires).
  ajustes="$demo/ajustes"
  mkdir -p "$ajustes/comun/Velantix" "$ajustes/usuario/Velantix"
  xml_texto() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' <<<"$1"; }
  {
    printf '\xEF\xBB\xBF'
    cat <<XML
<?xml version="1.0" encoding="utf-8" standalone="no"?>
<ProgramData>
  <LocalMachine>
    <Software>
      <Velantix>
        <Conexiones>
          <Demo>
            <Tipo_de_acceso>0</Tipo_de_acceso>
            <Nombre_del_servidor>$(xml_texto "$server")</Nombre_del_servidor>
            <Protocolo>0</Protocolo>
            <Directorio_de_datos>$(xml_texto "$data/")</Directorio_de_datos>
          </Demo>
        </Conexiones>
      </Velantix>
    </Software>
  </LocalMachine>
</ProgramData>
XML
  } >"$ajustes/comun/Velantix/ProgramData.xml"
  echo
  echo "demo: opening quillmast on $data"
  echo "demo: log in with the connection 'Demo' and the SYSDBA password: $QUILLMAST_TEST_FB_PASSWORD"
  echo "demo: to convert the security database too, tick it and choose $demo/security3.fdb"
  echo "demo: (settings of this demo only: $ajustes)"
  rc=0
  QUILLMAST_COMMON_APPDATA="$ajustes/comun" QUILLMAST_LOCAL_APPDATA="$ajustes/usuario" \
    "$build/app/quillmast" || rc=$?
  echo
  echo "demo: quillmast ended with exit code $rc"
  echo "demo: data folder now:"
  (cd "$data" && find . -type f | sort | sed 's/^/demo:   /')
  echo "demo: tool logs in $work/log"
  exit "$rc"
fi

export QUILLMAST_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD"
echo
echo "demo: quillmast-cli --datos $data --servidor $server --listar"
"$cli" --datos "$data" --servidor "$server" --listar
echo
echo "demo: quillmast-cli --datos $data --servidor $server --seguridad $demo/security3.fdb"
rc=0
"$cli" --datos "$data" --servidor "$server" --seguridad "$demo/security3.fdb" || rc=$?
echo
echo "demo: quillmast-cli ended with exit code $rc"
echo "demo: data folder after the conversion:"
(cd "$data" && find . -type f | sort | sed 's/^/demo:   /')
echo "demo: tool logs in $work/log"
exit "$rc"

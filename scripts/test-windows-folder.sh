#!/usr/bin/env bash
# The program folder's test, run by the Windows stage under Wine (its
# WINEPREFIX and private DISPLAY, whose screen Xvfb keeps in XVFB_SCREEN):
# the programs start from the folder alone,
# with nothing of the build on Wine's search path.
#   test-windows-folder.sh FOLDER XVFB_SCREEN SCREENSHOT_PNG STANDIN_TOOLS
# quillmast-cli.exe --help, --version (no Firebird tools beside it) and a
# --verificar that fails for want of the Firebird tools: exit codes and
# Spanish texts in the console's code page; then, with the test double of the
# Firebird tools (STANDIN_TOOLS/Firebird3 and Firebird5, which answer -z as the
# real tools do), --version, and --verificar and --listar 20 times each: the
# tools' check passes on threads of its own and the program goes on to Config,
# which no client library can open here; none of the runs may crash.
# Then quillmast.exe shows its login, of which a picture is kept.
set -euo pipefail
usage="usage: test-windows-folder.sh FOLDER XVFB_SCREEN SCREENSHOT_PNG STANDIN_TOOLS"
folder="$(cd "${1:?$usage}" && pwd)"
screen="${2:?$usage}"
screenshot="${3:?$usage}"
standin="$(cd "${4:?$usage}" && pwd)"
wine64=/usr/lib/wine/wine64
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM QUILLMAST_COMMON_APPDATA QUILLMAST_LOCAL_APPDATA
failures=0
fail() { echo "windows folder test: FAILED: $*" >&2; failures=$((failures + 1)); }

# The code page a console starts with under this Wine prefix (the OEM code
# page; the programs here run without a console, as a script's would): the
# programs' Spanish texts must arrive in it.
codepage="$(timeout 60 "$wine64" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v OEMCP 2>/dev/null |
  sed -n 's/^.*OEMCP[[:space:]]*REG_SZ[[:space:]]*\([0-9]*\).*$/\1/p')"
[[ -n $codepage ]] || { echo "windows folder test: cannot read the console's code page" >&2; exit 1; }
# expect NAME FILE TEXT: FILE holds TEXT, written in the console's code page.
expect() {
  local bytes
  bytes="$(printf '%s' "$3" | iconv -f UTF-8 -t "CP$codepage")"
  grep -qF -- "$bytes" "$2" || { fail "$1: '$3' (code page $codepage) is not in its output:"; sed 's/^/    /' "$2" >&2; }
}

# run NAME EXPECTED_CODE ARGS...: runs quillmast-cli.exe from an empty working
# folder (no Firebird3\ nor Firebird5\ beside it; $tools instead when set),
# output to work/NAME.txt.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tools=""
run() {
  local name="$1" expected="$2" code=0
  shift 2
  (cd "${tools:-$work}" && timeout 120 "$wine64" "$folder/quillmast-cli.exe" "$@" >"$work/$name.txt" 2>&1) || code=$?
  [[ $code == "$expected" ]] || fail "quillmast-cli $*: exit code $code, expected $expected$(crash "$work/$name.txt")"
}
# crash FILE: what FILE says of a crash (Wine's first line of it), if anything.
crash() { grep -m1 -E "Unhandled|page fault" "$1" | sed 's/^/: /' || true; }

run ayuda 0 --help
expect --help "$work/ayuda.txt" "Uso: quillmast-cli"
expect --help "$work/ayuda.txt" "Códigos de salida:"
expect --help "$work/ayuda.txt" "solo hace las revisiones previas; no cambia nada"

run version 0 --version
expect --version "$work/version.txt" "quillmast-cli "
expect --version "$work/version.txt" "Firebird3: no se encontraron las herramientas"
expect --version "$work/version.txt" "Firebird5: no se encontraron las herramientas"

# A data folder that exists, and no Firebird3\ beside the working folder: the
# check of the tools comes first and stops there, naming the folder it looked
# for (a check before the run that failed: exit code 3).
mkdir -p "$work/datos"
QUILLMAST_PASSWORD=masterkey run verificar 3 --verificar --datos "Z:${work//\//\\}\\datos"
expect --verificar "$work/verificar.txt" "Herramientas de Firebird 3.0 (gbak, gstat, isql) en Z:${work//\//\\}\\Firebird3"
expect --verificar "$work/verificar.txt" "no existe la carpeta Z:${work//\//\\}\\Firebird3."
expect --verificar "$work/verificar.txt" "Indique la carpeta que contiene Firebird3 y Firebird5 con --trabajo."

# The same program with the test double of the Firebird tools in its working
# folder: each tool answers -z with its version and exits as the real one does.
tools="$work/con-herramientas"
for serie in Firebird3 Firebird5; do
  mkdir -p "$tools/$serie"
  cp "$standin/$serie/gbak.exe" "$standin/$serie/gstat.exe" "$standin/$serie/isql.exe" "$tools/$serie/"
done
run version-herramientas 0 --version
expect "--version with the tools" "$work/version-herramientas.txt" "Firebird3: Firebird 3.0.11.33703"
expect "--version with the tools" "$work/version-herramientas.txt" "Firebird5: Firebird 5.0.4.1367"
# The tools are asked for their versions on threads of their own; a thread
# that ends must not take the program with it. Config cannot be opened
# without the Firebird client library: exit code 65, after the tools' check
# passed (a failed check would end with exit code 3 and name the tool).
datos="Z:${work//\//\\}\\datos"
for ((i = 1; i <= 20; i++)); do
  for modo in verificar listar; do
    QUILLMAST_PASSWORD=masterkey run "$modo-$i" 65 "--$modo" --datos "$datos"
    expect "--$modo, run $i" "$work/$modo-$i.txt" "No se pudo cargar la biblioteca cliente de Firebird 'fbclient.dll'"
  done
done
tools=""

# The desktop program from the folder: its login on the private display.
rm -f "$screenshot"
(cd "$work" && exec timeout 300 "$wine64" "$folder/quillmast.exe" >"$work/quillmast.txt" 2>&1) &
program=$!
# Wine draws the window a while after the start; the program must still be
# running then (a program that ended would leave an empty screen).
sleep 20
kill -0 "$program" 2>/dev/null || fail "quillmast.exe ended at once: $(cat "$work/quillmast.txt")"
# The picture: the private display's screen, which Xvfb keeps in a file.
timeout 120 python3 "$(dirname "${BASH_SOURCE[0]}")/xwd-to-png.py" "$screen" "$screenshot" ||
  fail "no picture of the screen was taken"
kill "$program" 2>/dev/null || true
timeout 30 "$wine64" taskkill /f /im quillmast.exe >/dev/null 2>&1 || true
wait "$program" 2>/dev/null || true
[[ -s $screenshot ]] && echo "windows folder test: picture of quillmast.exe's login: $screenshot"

if ((failures)); then
  echo "windows folder test: $failures failure(s)" >&2
  exit 1
fi
echo "windows folder test: passed"

#!/usr/bin/env bash
# Lays out the Windows program folder from a MinGW build:
#   windows-folder.sh BUILD_FOLDER QT_FOLDER OUTPUT_FOLDER
# makes OUTPUT_FOLDER/quillmast-windows-x64/ (anew) and its .zip beside it.
# The DLLs are the ones the programs and the plugins import, followed from
# import to import through Qt's bin folder; what Windows itself provides is
# not in that folder and stays out.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:?usage: windows-folder.sh BUILD_FOLDER QT_FOLDER OUTPUT_FOLDER}"
qt="${2:?usage: windows-folder.sh BUILD_FOLDER QT_FOLDER OUTPUT_FOLDER}"
out="${3:?usage: windows-folder.sh BUILD_FOLDER QT_FOLDER OUTPUT_FOLDER}"
name=quillmast-windows-x64
folder="$out/$name"
objdump=x86_64-w64-mingw32-objdump

rm -rf "$folder" "$out/$name.zip"
mkdir -p "$folder/plugins/platforms" "$folder/plugins/styles" "$folder/translations"
cp "$build/app/quillmast.exe" "$build/cli/quillmast-cli.exe" "$build/VnxRes.rcc" "$folder/"
# Without the debugging information of the test build: a tenth of the size.
x86_64-w64-mingw32-strip "$folder/quillmast.exe" "$folder/quillmast-cli.exe"
cp "$qt/plugins/platforms/qwindows.dll" "$folder/plugins/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/plugins/styles/"
cp "$qt/translations/qtbase_es.qm" "$folder/translations/"

# imports FILE: the DLL names FILE imports.
imports() { "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'; }
pending=("$folder/quillmast.exe" "$folder/quillmast-cli.exe" "$folder/plugins/platforms/qwindows.dll"
  "$folder/plugins/styles/qwindowsvistastyle.dll")
while ((${#pending[@]})); do
  file="${pending[0]}"
  pending=("${pending[@]:1}")
  while read -r dll; do
    [[ -n $dll && ! -e $folder/$dll ]] || continue
    # Windows' own DLLs are not in Qt's bin folder: they stay out.
    source="$(find "$qt/bin" -maxdepth 1 -iname "$dll" -print -quit)"
    [[ -n $source ]] || continue
    cp "$source" "$folder/$dll"
    pending+=("$folder/$dll")
  done < <(imports "$file")
done

# Qt finds its plugins and translations beside the programs.
printf '[Paths]\r\nPrefix = .\r\n' >"$folder/qt.conf"
# The administrator's instructions: UTF-8 with a byte order mark and CR LF,
# which Notepad shows as they are.
{
  printf '\xEF\xBB\xBF'
  sed 's/$/\r/' "$here/windows-LEAME.txt"
} >"$folder/LEAME.txt"

(cd "$out" && zip -qr -X "$name.zip" "$name")
echo "windows folder: $folder ($(du -sh "$folder" | cut -f1)) and $out/$name.zip"

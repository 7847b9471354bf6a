#!/usr/bin/env bash
# Compares the export table of the built plug-in with the five names the host
# looks up. Usage: check_exports.sh elf|pe TOOL LIBRARY
set -euo pipefail
kind=$1 tool=$2 library=$3
expected=$(printf '%s\n' _fncb_zorb dlg_real dlg_string fncb_zorb m_main)
case $kind in
  elf) actual=$("$tool" -D --defined-only "$library" | awk '{print $3}' | sort) ;;
  pe) actual=$("$tool" -p "$library" |
        awk '/\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && NF==0 {t=0} t {print $NF}' | sort) ;;
  *) echo "unknown kind $kind" >&2; exit 2 ;;
esac
if [ "$actual" != "$expected" ]; then
  echo "exports of $library differ"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports of $library: $(echo $actual)"

# The DLL must load on a bare Windows: it may import only system DLLs.
if [ "$kind" = pe ]; then
  imports=$("$tool" -p "$library" | awk '/DLL Name:/ {print $3}' | sort -u)
  for dll in $imports; do
    case ${dll,,} in
      kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|api-ms-win-*) ;;
      *) echo "$library imports $dll, which is no Windows system DLL"; exit 1 ;;
    esac
  done
  echo "imports of $library: $(echo $imports)"
fi

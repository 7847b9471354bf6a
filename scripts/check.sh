#!/usr/bin/env bash
# Builds zorb and runs every test: the native build under AddressSanitizer and
# UBSan, then the 32-bit Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

echo "== native (debug, ASan + UBSan)"
cmake --preset debug
cmake --build --preset debug -j2
ctest --preset debug

echo "== windows (i686 MinGW, under Wine)"
export WINEPREFIX="$PWD/build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cmake --preset windows
cmake --build --preset windows -j2
# A persistent server makes each Wine start a fraction of a second; it is
# ended however the tests end.
trap 'wineserver -k 2>/dev/null || true' EXIT
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
wineserver -p
# The first Wine program starts its background services, which would hold
# the output pipe of whichever test started them: start them here.
if ! wineboot -i >"$WINEPREFIX/wineboot.log" 2>&1 </dev/null; then
  echo "check: wineboot failed:" >&2
  cat "$WINEPREFIX/wineboot.log" >&2
  exit 1
fi
ctest --preset windows

echo "== the package alone (preset package: the plug-in and its guide, nothing for testing)"
cmake --preset package
cmake --build --preset package -j2

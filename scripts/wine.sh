# Sourced by the scripts that run the Windows programs: use_wine makes Wine
# quiet and, unless the caller already runs one (WINEPREFIX set), starts a
# persistent server of our own in build/wine, ended when the script exits.
use_wine() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="$PWD/build/wine"
    mkdir -p "$WINEPREFIX"
    wineserver -p
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wineboot -i >/dev/null 2>&1 </dev/null
  fi
}

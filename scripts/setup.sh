#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test zorb, as root.
# Quick when all is there.
#   bash scripts/setup.sh                everything: the native toolchain and
#                                        GoogleTest, the i686 MinGW cross
#                                        toolchain and 32-bit Wine, stb's
#                                        header-only PNG writer, cmark-gfm and
#                                        rsvg-convert for the guide
#   bash scripts/setup.sh demo           what the native demo builds with
#   bash scripts/setup.sh windows-demo   what the demo under Wine builds with
set -euo pipefail

what=${1:-all}
case "$what" in
  all|demo|windows-demo) ;;
  *) echo "usage: $0 [demo|windows-demo]" >&2; exit 2 ;;
esac

need=()
# Every build: CMake, make, a native compiler (CMake's own checks), and the
# header-only PNG writer and bitmap font of the stand-in Qiro's picture
# (also used by the Windows build).
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
[ -f /usr/include/stb/stb_image_write.h ] || need+=(libstb-dev)
if [ "$what" != demo ]; then
  command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-i686)
  command -v wine >/dev/null 2>&1 || need+=(wine)
  dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
fi
if [ "$what" = all ]; then
  command -v nm >/dev/null 2>&1 || need+=(binutils)
  [ -d /usr/src/googletest ] || need+=(googletest)
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  # The guide as HTML in the package, and its pictures as PNG (docs/pictures.sh).
  command -v cmark-gfm >/dev/null 2>&1 || need+=(cmark-gfm)
  command -v rsvg-convert >/dev/null 2>&1 || need+=(librsvg2-bin)
fi

if [ ${#need[@]} -eq 0 ]; then
  echo "setup: everything is installed"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing ${need[*]}; run this script as root to install them" >&2
  exit 1
fi

# One retry for a flaky registry; a second failure is final.
retry() {
  "$@" && return 0
  echo "setup: '$*' failed, trying once more" >&2
  sleep 5
  "$@" && return 0
  echo "setup: '$*' failed twice; cannot install ${need[*]}" >&2
  exit 1
}

export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${need[*]} (a few minutes on a fresh machine)"
if [[ " ${need[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
update_and_install() {
  apt-get update -q && apt-get install -y -q --no-install-recommends "${need[@]}"
}
retry update_and_install
echo "setup: done"

#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test zorb: the
# native toolchain and GoogleTest, the i686 MinGW cross toolchain and 32-bit
# Wine, and stb's header-only PNG writer. Quick when all is there.
set -euo pipefail

need=()
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-i686)
command -v wine >/dev/null 2>&1 || need+=(wine)
dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
command -v nm >/dev/null 2>&1 || need+=(binutils)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
[ -d /usr/src/googletest ] || need+=(googletest)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# Header-only PNG writer and bitmap font of the stand-in Qiro's picture
# (also used by the Windows build).
[ -f /usr/include/stb/stb_image_write.h ] || need+=(libstb-dev)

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
echo "setup: installing ${need[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
update_and_install() {
  apt-get update -q && apt-get install -y -q --no-install-recommends "${need[@]}"
}
retry update_and_install
echo "setup: done"

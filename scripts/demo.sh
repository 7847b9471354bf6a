#!/usr/bin/env bash
# Plays the demo session: the stand-in CAM host loads the plug-in and runs a
# machinist's session from examples/demo.session.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f sim/CMakeLists.txt ] || [ ! -f examples/demo.session ]; then
  echo "demo: the stand-in host and its demo session are not in this build yet"
  exit 0
fi
cmake --preset release >/dev/null
cmake --build --preset release -j2 >/dev/null
mkdir -p out
build/release/sim/cam_host/zorb-host build/release/src/libzorb.so examples/demo.session "$@"

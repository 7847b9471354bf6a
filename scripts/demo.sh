#!/usr/bin/env bash
# Plays the demo session: the stand-in CAM host loads the plug-in and runs a
# machinist's session from examples/demo.session. What the user would have
# seen goes to the terminal; the work files, the drawing and a picture of the
# graphics window land in out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j2 >/dev/null
out=out/demo
rm -rf "$out"
mkdir -p "$out"
build/release/sim/cam_host/zorb-host --work "$out" --svg "$out/demo.svg" \
  --entities "$out/entities.txt" --trace "$out/trace.txt" \
  build/release/src/libzorb.so examples/demo.session "$@"
echo
echo "picture of the graphics window: $out/demo.svg"
echo "files the plug-in wrote, the drawing and the full trace: $out/"

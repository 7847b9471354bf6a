#!/usr/bin/env bash
# Plays the demo session: the stand-in CAM host loads the plug-in and runs a
# machinist's session from examples/demo.session. What the user would have
# seen goes to the terminal; the drawing left at the end, the full trace of
# host calls and a picture of the graphics window land in out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "building the plug-in and zorb-host (build/demo) ..."
if ! { cmake --preset demo && cmake --build --preset demo -j2; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
out=out/demo
rm -rf "$out"
mkdir -p "$out"
build/demo/sim/cam_host/zorb-host --work "$out" --svg "$out/demo.svg" \
  --entities "$out/entities.txt" --trace "$out/trace.txt" \
  build/demo/src/libzorb.so examples/demo.session "$@"
echo
echo "picture of the graphics window with the dialog open: $out/demo.svg"
echo "the drawing left at the end and every host call: $out/entities.txt, $out/trace.txt"

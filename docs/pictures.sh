#!/usr/bin/env bash
# Draws the pictures of the user's guide (docs/images/*.png): the demo job in
# the stand-in host's graphics window, isometric view, as it is when the
# dialog closes after one dialog item has been worked. The host draws SVG;
# rsvg-convert (librsvg2-bin, installed by scripts/setup.sh) turns it into
# PNG, which every browser and mail program shows.
#   bash docs/pictures.sh      builds build/demo first
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert not found: install librsvg2-bin (scripts/setup.sh)" >&2; exit 1; }

log=$(mktemp)
if ! { cmake --preset demo && cmake --build --preset demo -j2; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/JOBS"
cp examples/DEMO.NCI "$work/JOBS/"

# picture NAME LINES: the demo job opened, LINES worked in the dialog.
picture() {
  {
    printf '%s\n' 'metric on' 'nci-directory {work}JOBS\' 'nci-name DEMO' 'nci-extension .NCI' 'view 3' \
      'choose-file DEMO.NCI' 'dialog zorb'
    printf '%s\n' "$2"
    echo 'close confirm'
  } >"$work/$1.session"
  rm -f "$work/zorb.prm"
  build/demo/sim/cam_host/zorb-host --work "$work" --transcript "$work/$1.txt" --svg "$work/$1.svg" \
    build/demo/src/libzorb.so "$work/$1.session" >/dev/null
  rsvg-convert -o "docs/images/$1.png" "$work/$1.svg"
  echo "docs/images/$1.png"
}

mkdir -p docs/images
# The box the plug-in measures from the toolpath when the job opens.
picture measured ''
# Allowances of 3 mm in X and Y and 1 mm in Z, shown with "Show stock box".
picture allowance "$(printf '%s\n' 'event 7 16 real 3' 'event 8 16 real 3' 'event 9 16 real 1' 'event 12 16')"
# A typed size: 100 mm in X, 20 mm in Z, about the box's centre.
picture size "$(printf '%s\n' 'event 4 16 real 100' 'event 6 16 real 20' 'event 12 16')"
# Two corners picked in the graphics window.
picture picked "$(printf '%s\n' 'event 11 16' 'pick -20 -15 4' 'pick 75 50 -16')"
# Moved with a step of 5 mm: X+ twice, Z- once.
picture moved "$(printf '%s\n' 'event 16 16' 'menu 10' 'input 5' 'menu 1' 'menu 1' 'menu 6' 'menu done')"

#!/usr/bin/env bash
# The demo job: a machinist prepares a job for Qiro and runs it.
#
# Lays out a fresh workspace (default out/demo): the part program JOBS/DEMO.NCI
# and Qiro's directory WQIRO with SYSTEM/CONFIG.INI, TEMP, CONTROLS and the
# stand-in WQIRO.EXE. The stand-in CAM host then loads the plug-in and plays
# examples/demo.session: the user takes the toolpath, sets allowances, nudges
# the stock box and runs the verification, which writes the job into WQIRO
# and starts WQIRO.EXE. The stand-in Qiro checks the job, cuts the stock
# along the toolpath and writes its report, a plan view and a picture of the
# machined part; the demo waits for them and prints the report.
#
#   bash scripts/demo.sh              native (builds build/demo first)
#   bash scripts/demo.sh --windows    zorb.dll, zorb-host.exe and WQIRO.EXE under Wine
#   --build DIR   use that build tree as it is    --out DIR   the workspace
# On a fresh Debian machine, run as root: it installs what the build needs
# first (scripts/setup.sh). Exit status 0 when the session ran and Qiro
# found no problem in the job.
set -euo pipefail
cd "$(dirname "$0")/.."

platform=native build="" out=out/demo
while [ $# -gt 0 ]; do
  case "$1" in
    --windows) platform=windows ;;
    --build) build=$2; shift ;;
    --out) out=$2; shift ;;
    *) echo "usage: $0 [--windows] [--build DIR] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done

if [ -z "$build" ]; then
  preset=demo
  [ "$platform" = windows ] && preset=windows-demo
  build=build/$preset
  # What the build needs, installed when it is missing (as root).
  bash scripts/setup.sh "$preset"
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  echo "demo: configuring $build (cmake --preset $preset) ..."
  if ! cmake --preset "$preset" >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
  echo "demo: building the plug-in, zorb-host and the stand-in Qiro (a first build takes a few minutes) ..."
  # One line per target built; the whole output only when the build fails.
  if ! cmake --build --preset "$preset" -j2 2>&1 | tee "$log" |
      awk '/Built target / && !seen[$NF]++ { print "demo:   built " $NF; fflush() }'; then
    cat "$log" >&2
    exit 1
  fi
  rm -f "$log"
  trap - EXIT
fi

. scripts/wine.sh
run=()
if [ "$platform" = windows ]; then
  host=$build/sim/cam_host/zorb-host.exe plugin=$build/src/zorb.dll qiro=$build/sim/verifier/WQIRO.EXE
  use_wine
  run=(wine)
else
  host=$build/sim/cam_host/zorb-host plugin=$build/src/libzorb.so qiro=$build/sim/verifier/WQIRO.EXE
fi

rm -rf "$out"
mkdir -p "$out/JOBS" "$out/WQIRO/SYSTEM" "$out/WQIRO/TEMP" "$out/WQIRO/CONTROLS"
cp examples/DEMO.NCI "$out/JOBS/"
cp examples/CONFIG.INI "$out/WQIRO/SYSTEM/"
cp "$qiro" "$out/WQIRO/WQIRO.EXE"

echo "demo: the stand-in CAM host plays examples/demo.session in $out"
status=0
"${run[@]}" "$host" --work "$out" --svg "$out/graphics.svg" --entities "$out/entities.txt" \
  --trace "$out/trace.txt" "$plugin" examples/demo.session || status=$?
if [ "$status" -ne 0 ]; then
  echo "demo: the session failed (zorb-host exit status $status)" >&2
  exit 1
fi

# Qiro runs on its own: wait for its report.
report=$out/WQIRO/TEMP/DEMO.txt
for _ in $(seq 600); do
  [ -f "$report" ] && break
  sleep 0.1
done
echo
if [ ! -f "$report" ]; then
  echo "demo: WQIRO.EXE wrote no report ($report)" >&2
  exit 1
fi
echo "== the stand-in Qiro's report ($report)"
cat "$report"
echo
echo "setup file:           $out/WQIRO/TEMP/DEMO.STP"
echo "Qiro's configuration: $out/WQIRO/SYSTEM/CONFIG.INI"
echo "Qiro's report:        $report"
echo "Qiro's picture:       $out/WQIRO/TEMP/DEMO.svg (plan view of the toolpath)"
echo "the machined part:    $out/WQIRO/TEMP/DEMO.png (the stock as Qiro's simulation cut it)"
echo "graphics window:      $out/graphics.svg (the host's drawing with the dialog open)"
echo "also: $out/zorb.prm (the settings), $out/entities.txt, $out/trace.txt (every host call)"
if [ "$(tail -n 1 "$report" | tr -d '\r')" != "problems: 0" ]; then
  echo "demo: Qiro found problems in the job" >&2
  exit 1
fi

#!/bin/sh
# Runs each fuzz target in turn for a bounded time (seconds, default 180),
# one job at a time. The working corpus grows under build/fuzz/corpus/, seeded
# from the small committed seeds in fuzz/corpus/; crash inputs land in
# build/fuzz/artifacts/. More libFuzzer flags in FUZZ_FLAGS (e.g. -max_len=4096
# to reach lines longer than the readers' buffers sooner).
# A dictionary fuzz/<target>.dict is used when there is one.
# Usage: [FUZZ_FLAGS=...] fuzz/run_fuzzers.sh [seconds] [target...]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-180}
[ $# -gt 0 ] && shift
targets=${*:-"fuzz_nci_fit fuzz_toolpath_scan fuzz_config fuzz_parameter_file fuzz_numbers fuzz_setup_writer fuzz_session fuzz_number_equivalence fuzz_wqiro"}
build=build/fuzz
mkdir -p "$build/artifacts"
status=0
for t in $targets; do
  mkdir -p "$build/corpus/$t"
  dict=""
  [ -f "fuzz/$t.dict" ] && dict="-dict=fuzz/$t.dict"
  echo "== $t: $seconds s"
  "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 ${FUZZ_FLAGS:-} $dict \
    -artifact_prefix="$build/artifacts/$t-" \
    "$build/corpus/$t" "fuzz/corpus/$t" || status=1
done
exit $status

#!/usr/bin/env bash
# The fuzz step of CI: builds the fuzz preset (installing clang and its
# libFuzzer runtime when missing) and runs every target for a short fixed
# budget (seconds, default 20). A finding fails the step; the input is left
# in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "fuzz: clang with libFuzzer is missing; run as root to install it" >&2
    exit 1
  fi
  echo "fuzz: installing clang and libclang-rt-dev"
  export DEBIAN_FRONTEND=noninteractive
  install() { apt-get update -q && apt-get install -y -q --no-install-recommends clang libclang-rt-dev; }
  install || { sleep 5; install; }
fi

echo "== fuzz (clang, libFuzzer, ASan + UBSan): ${seconds} s per target"
cmake --preset fuzz
cmake --build --preset fuzz -j2
targets=(fuzz_nci_fit fuzz_toolpath_scan fuzz_config fuzz_parameter_file fuzz_numbers fuzz_setup_writer fuzz_session
  fuzz_number_equivalence fuzz_wqiro)
passed=0 failed=0
for t in "${targets[@]}"; do
  if bash fuzz/run_fuzzers.sh "$seconds" "$t" >"build/fuzz/$t.log" 2>&1; then
    passed=$((passed + 1))
    echo "fuzz: $t: $(grep -Eo '^Done [0-9]+ runs in [0-9]+ second' "build/fuzz/$t.log" | tail -1)s, no finding"
  else
    failed=$((failed + 1))
    echo "fuzz: $t FOUND A FAULT:" >&2
    tail -n 60 "build/fuzz/$t.log" >&2
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

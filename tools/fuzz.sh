#!/bin/sh
# Builds the fuzzers (clang's libFuzzer) and runs each for SECONDS [60] on
# JOBS [1] processes, keeping what they find in build-fuzz/corpus/NAME and
# printing each one's executions. A finding stops that fuzzer and leaves its
# input as build-fuzz/corpus/NAME/../crash-*.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
status=0
for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=${fuzzer##*/}
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  log=build-fuzz/$name.log
  if (cd build-fuzz && "../$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -fork="$jobs" -ignore_crashes=0 \
        "corpus/$name" "../tests/fuzz/corpus/$name") >"$log" 2>&1; then
    result=ok
  else
    result="FOUND SOMETHING (see $log)"
    status=1
  fi
  # The last progress line of the fork mode ("#N: cov: ...") counts the executions.
  runs=$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  echo "$name: ${runs:-?} executions, $result"
done
exit $status

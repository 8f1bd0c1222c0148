#!/bin/sh
# Runs one fuzzer for SECONDS over its seeds, writing new inputs to SCRATCH.
# Usage: runfuzzer.sh FUZZER SEEDS SCRATCH SECONDS
set -eu
fuzzer=$1 seeds=$2 scratch=$3 seconds=$4
mkdir -p "$scratch"
cd "$scratch"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "$scratch" "$seeds"

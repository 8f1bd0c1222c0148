#!/bin/sh
# Installs what the build needs, builds, and runs every test: once as a normal
# build and once with AddressSanitizer and UndefinedBehaviorSanitizer. Prints
# progress, every warning and failure, and each test run's closing summary.
set -eu
cd "$(dirname "$0")"
. tools/packages.sh
. tools/quiet.sh
tarvo_install_packages
# JOBS=N limits the builds and test runs to N parallel jobs.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
case $jobs in
  '' | *[!0-9]* | 0) echo "test.sh: JOBS must be a number of jobs, not '$jobs'" >&2; exit 2 ;;
esac

echo "Building (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
tarvo_build build -j "$jobs"
echo "Testing (build/)"
tarvo_ctest build -j "$jobs"

echo "Building with the sanitizers (build-sanitize/)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTARVO_SANITIZE=ON -DTARVO_BENCH=OFF >/dev/null
tarvo_build build-sanitize -j "$jobs"
echo "Testing with the sanitizers (build-sanitize/)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 tarvo_ctest build-sanitize -j "$jobs"

# The fuzzers, a few seconds each over their seeds, with clang's libFuzzer.
probe=$(mktemp)
if printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
    clang++ -x c++ -fsanitize=fuzzer -o "$probe" - 2>/dev/null; then
  rm -f "$probe"
  echo "Building the fuzzers (build-fuzz/)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_FUZZ=ON >/dev/null
  tarvo_build build-fuzz -j "$jobs"
  echo "Fuzzing each parser and the shell briefly (build-fuzz/)"
  tarvo_ctest build-fuzz -j "$jobs"
else
  rm -f "$probe"
  echo "test.sh: clang's libFuzzer is missing (Debian: clang, libclang-rt-14-dev); the fuzzers are skipped"
fi

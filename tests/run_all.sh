#!/usr/bin/env bash
# Builds everything and runs every test:
#   1. the release build with the DOS programs, whose tests run under DOSBox;
#   2. the host's tests built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the host's tests under valgrind's memcheck;
#   4. a short run of each fuzz target, so that one that no longer builds or
#      fails at once is caught (tests/fuzz/run.sh runs them longer).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_DOS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_DOS=OFF
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

tests/memcheck.sh

tests/fuzz/run.sh "${FUZZ_SECONDS:-5}"

#!/usr/bin/env bash
# Runs the host's whole test suite once under valgrind's memcheck: every
# unit test binary and every run of a program in the end-to-end tests.
# Any memcheck error fails the test it shows in.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || { apt-get update && apt-get install -y valgrind; }

memcheck="valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite"
jobs=${JOBS:-$(nproc)}
cmake -S . -B build-memcheck -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
	"-DCMAKE_CROSSCOMPILING_EMULATOR=${memcheck// /;}"
cmake --build build-memcheck -j "$jobs"
TEST_WRAPPER=$memcheck ctest --test-dir build-memcheck --output-on-failure -j "$jobs"

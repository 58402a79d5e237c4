#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for SECONDS (default 60),
# starting from its seed corpus in tests/fuzz/corpus. What the fuzzer finds
# beyond the seeds stays in build-fuzz/corpus; a crash leaves its input in
# build-fuzz and ends the run with a non-zero status.
#
# usage: tests/fuzz/run.sh [SECONDS]
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/../.."

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DFUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target fuzz_reader

found=build-fuzz/corpus/reader
log=build-fuzz/fuzz_reader.log
mkdir -p "$found"
if ! (cd build-fuzz && tests/fuzz/fuzz_reader -max_total_time="$seconds" -print_final_stats=1 \
	corpus/reader ../tests/fuzz/corpus/reader) >"$log" 2>&1; then
	tail -n 40 "$log"
	echo "fuzz_reader failed; its log: $log" >&2
	exit 1
fi
echo "fuzz_reader: $(grep -E '^Done' "$log")"

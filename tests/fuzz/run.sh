#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60),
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
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target fuzz_reader fuzz_command_line

for target in reader command_line; do
	found=build-fuzz/corpus/$target
	log=build-fuzz/fuzz_$target.log
	mkdir -p "$found"
	if ! (cd build-fuzz && "tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
		"corpus/$target" "../tests/fuzz/corpus/$target") >"$log" 2>&1; then
		tail -n 40 "$log"
		echo "fuzz_$target failed; its log: $log" >&2
		exit 1
	fi
	echo "fuzz_$target: $(grep -E '^Done' "$log")"
done

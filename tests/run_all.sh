#!/usr/bin/env bash
# The test command: installs what the tests need, builds everything and
# runs every test:
#   1. the release build with the DOS programs, whose tests run under
#      DOSBox, the Windows programs, whose tests run under wine, and the
#      packages, checked with lintian, built twice more to see that they
#      repeat. It is configured as a distribution's package build would
#      be, with all of Debian's build flags (its hardening in full, and
#      CPPFLAGS with the compiler's flags, since CMake takes none of its
#      own) and -fcf-protection, on the command line and in the
#      environment: the DOS and Windows programs, built with flags of
#      their own, must not get them;
#   2. the host's tests built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the host's tests under valgrind's memcheck;
#   4. a short run of each fuzz target, so that one that no longer builds or
#      fails at once is caught (tests/fuzz/run.sh runs them longer);
# and last, every test that was skipped, with its reason.
# The packages that are missing are installed with apt-get, through sudo
# when not run as root. JOBS sets the parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
export JOBS=${JOBS:-$(nproc)}

# node and npm from elsewhere than Debian (a nodejs package of another
# source conflicts with Debian's npm) serve as well as Debian's.
node=()
command -v node >/dev/null || node+=(nodejs)
command -v npm >/dev/null || node+=(npm)
scripts/install_missing.sh cmake make g++ nasm libgtest-dev python3 python3-unicorn python3-capstone \
	dosbox "${node[@]}" valgrind clang libclang-rt-14-dev dpkg-dev file lintian git groff-base \
	mandoc g++-mingw-w64-x86-64 wine wine64 wamerican qemu-user

# The build folders whose tests have run, each with its report.
tested=()

# Runs the tests of a build folder, then tells why any test was skipped:
# CTest itself says only that it was.
run_tests() {
	local status=0
	ctest --test-dir "$1" --output-on-failure -j "$JOBS" --output-junit ctest-report.xml ||
		status=$?
	tested+=("$1")
	python3 tests/skipped.py "$1/ctest-report.xml"
	return "$status"
}

# At the very end, whether the command passed or failed, every test that
# was skipped and why, or that none was, so that it isn't lost in the
# stages' output. tests/memcheck.sh writes no report, but the host's tests
# that it runs run in build too.
summary() {
	local status=$? told folders
	if ((${#tested[@]})); then
		told=$(python3 tests/skipped.py "${tested[@]/%//ctest-report.xml}") ||
			told="(tests/skipped.py failed)"
		folders=$(printf '%s, ' "${tested[@]}")
		folders=${folders%, }
		echo
		if [[ -n $told ]]; then
			echo "Tests skipped, in the build folders $folders:"
			echo "$told"
		else
			echo "No test was skipped, in the build folders $folders."
		fi
	fi
	exit "$status"
}
trap summary EXIT

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) -fcf-protection"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DBUILD_DOS=ON \
	-DBUILD_WINDOWS=ON -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
CXXFLAGS=$cxxflags LDFLAGS=$ldflags cmake --build build -j "$JOBS"
run_tests build

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DSANITIZE=ON \
	-DBUILD_DOS=OFF
cmake --build build-sanitize -j "$JOBS"
run_tests build-sanitize

tests/memcheck.sh

tests/fuzz/run.sh "${FUZZ_SECONDS:-5}"

// The piece scan's public functions: the choice of a path, once a scan,
// and the calls of the functions of the path a scan runs along.
#include "piece_scan.h"

#include <assert.h>

#include "scan_paths.h"

namespace {

// Calls one of the functions of the path's table (start, next or copy)
// with the arguments: the one place that maps a path to its table. The
// table is a constant in each case, and so, once this is inlined where
// it is called, is the member: the call is direct.
template <typename Function, typename... Arguments>
[[gnu::always_inline]] inline auto along(scan_path path, Function *scan_functions::*function,
                                         const Arguments &...arguments)
{
	switch (path) {
#ifdef SCAN_BLOCK_PATHS
	case scan_path::ssse3:
		return (ssse3_scan.*function)(arguments...);
	case scan_path::avx2:
		return (avx2_scan.*function)(arguments...);
	case scan_path::avx512:
		return (avx512_scan.*function)(arguments...);
#endif
	default:
		return (portable_scan.*function)(arguments...);
	}
}

}  // namespace

bool scan_path_runs(scan_path path)
{
	switch (path) {
	case scan_path::portable:
		return true;
#ifdef SCAN_BLOCK_PATHS
	case scan_path::ssse3:
		return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
	case scan_path::avx2:
		return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
		       && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
	case scan_path::avx512:
		return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
		       && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2")
		       && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")
		       && __builtin_cpu_supports("popcnt");
#endif
	default:
		return false;
	}
}

scan_path fastest_scan_path()
{
	if (scan_path_runs(scan_path::avx512))
		return scan_path::avx512;
	if (scan_path_runs(scan_path::avx2))
		return scan_path::avx2;
	if (scan_path_runs(scan_path::ssse3))
		return scan_path::ssse3;
	return scan_path::portable;
}

void start_piece_scan(piece_scan *scan, const piece_rule &rule, scan_path path,
                      const text_run &run)
{
	assert(rule.limit > 0);
	assert(scan_path_runs(path));
	scan->path = path;
	along(path, &scan_functions::start, scan, rule, run);
}

bool next_piece_outside(piece_scan *scan, const piece_rule &rule, const char **piece,
                        size_t *length)
{
	return along(scan->path, &scan_functions::next, scan, rule, piece, length);
}

char *copy_pieces_outside(piece_scan *scan, const piece_rule &rule, char *out, char *out_end)
{
	// With less it would copy nothing, and its caller wait for ever.
	assert(out_end - out >= static_cast<ptrdiff_t>(copy_margin(rule.limit)));
	return along(scan->path, &scan_functions::copy, scan, rule, out, out_end);
}

// The piece scan's public functions: the choice of a path, once, and the
// calls of the functions of the path a scan runs along.
#include "piece_scan.h"

#include <assert.h>

#include "scan_paths.h"

namespace {

// The functions of the path, or null where this build lacks it.
const scan_functions *functions_of(scan_path path)
{
	switch (path) {
	case scan_path::portable:
		return &portable_scan;
#ifdef SCAN_BLOCK_PATHS
	case scan_path::ssse3:
		return &ssse3_scan;
	case scan_path::avx2:
		return &avx2_scan;
#else
	default:
		return nullptr;
#endif
	}
	return nullptr;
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
#endif
	default:
		return false;
	}
}

scan_path fastest_scan_path()
{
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
	scan->path = functions_of(path);
	scan->path->start(scan, rule, run);
}

bool next_piece_outside(piece_scan *scan, const piece_rule &rule, const char **piece,
                        size_t *length)
{
	return scan->path->next(scan, rule, piece, length);
}

char *copy_pieces_outside(piece_scan *scan, const piece_rule &rule, char *out, char *out_end)
{
	// With less it would copy nothing, and its caller wait for ever.
	assert(out_end - out >= static_cast<ptrdiff_t>(copy_margin(rule.limit)));
	return scan->path->copy(scan, rule, out, out_end);
}

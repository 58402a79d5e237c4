// The piece scan's public functions: the choice of a path, and the calls
// of the path a scan runs along.
#include "piece_scan.h"

#include <assert.h>

#include "scan_paths.h"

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
#else
	default:
		return false;
#endif
	}
	return false;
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
	scan->path = path;
	switch (path) {
#ifdef SCAN_BLOCK_PATHS
	case scan_path::avx2:
		return start_avx2(scan, rule, run);
	case scan_path::ssse3:
		return start_ssse3(scan, rule, run);
#endif
	default:
		return start_portable(scan, rule, run);
	}
}

bool next_piece_outside(piece_scan *scan, const piece_rule &rule, const char **piece,
                        size_t *length)
{
	switch (scan->path) {
#ifdef SCAN_BLOCK_PATHS
	case scan_path::avx2:
		return next_avx2_piece(scan, rule, piece, length);
	case scan_path::ssse3:
		return next_ssse3_piece(scan, rule, piece, length);
#endif
	default:
		return next_portable_piece(scan, rule, piece, length);
	}
}

char *copy_pieces_outside(piece_scan *scan, const piece_rule &rule, char *out, char *out_end)
{
	// With less it would copy nothing, and its caller wait for ever.
	assert(out_end - out >= static_cast<ptrdiff_t>(copy_margin(rule.limit)));
	switch (scan->path) {
#ifdef SCAN_BLOCK_PATHS
	case scan_path::avx2:
		return copy_avx2_pieces(scan, rule, out, out_end);
	case scan_path::ssse3:
		return copy_ssse3_pieces(scan, rule, out, out_end);
#endif
	default:
		return copy_portable_pieces(scan, rule, out, out_end);
	}
}

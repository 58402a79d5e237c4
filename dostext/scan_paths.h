// The paths of the piece scan, each in a source file of its own, which
// offers its functions in one table (piece_scan.h says what each does);
// and which paths this build has.
#ifndef SCAN_PATHS_H
#define SCAN_PATHS_H

#include <stddef.h>

#include "pieces.h"

struct scan_functions {
	void (*start)(piece_scan *scan, const piece_rule &rule, const text_run &run);
	bool (*next)(piece_scan *scan, const piece_rule &rule, const char **piece, size_t *length);
	char *(*copy)(piece_scan *scan, const piece_rule &rule, char *out, char *out_end);
};

// The portable path, which every build has.
extern const scan_functions portable_scan;

// The block paths, for SIMD, run on x86-64 hosts, each in a source file
// built for its processor, taken only where scan_path_runs says so.
// Elsewhere, the portable path alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define SCAN_BLOCK_PATHS 1
extern const scan_functions ssse3_scan;
extern const scan_functions avx2_scan;
#endif

#endif

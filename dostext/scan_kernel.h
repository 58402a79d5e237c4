// What each path of the piece scan offers the scan's public functions,
// and which paths this build has.
#ifndef SCAN_KERNEL_H
#define SCAN_KERNEL_H

#include "dostext.h"

struct scan_kernel {
	void (*start)(piece_scan *scan, const piece_rule &rule);
	bool (*next_piece)(piece_scan *scan, const piece_rule &rule, const char **piece, size_t *length);
	char *(*copy_pieces)(piece_scan *scan, const piece_rule &rule, char *out, char *out_end);
};

// The block paths, for SIMD, run on x86-64 hosts: the SSSE3 one, and the
// AVX2 one, in a source file built for AVX2, taken only where
// scan_path_runs says so. Elsewhere, as on DOS, the portable path alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(DOS_TARGET)
#define SCAN_BLOCK_PATHS 1
extern const scan_kernel avx2_scan_kernel;
#endif

#endif

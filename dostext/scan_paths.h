// The paths of the piece scan, each in a source file of its own that
// defines its three functions (piece_scan.h says what each does), and
// which paths this build has.
//
// A path's functions make its table, which this header holds whole, so
// that piece_scan.cpp, which calls a scan's functions from its path's
// table, calls them directly: where a program's rule is a constant, the
// compiler then builds the path's scan for that rule, with the table of
// classes at an address and the limit and the range in its instructions.
// A table chosen at run time, through a pointer, would hide that rule
// from it, and costs wordlint's scan up to 4% of its time.
#ifndef SCAN_PATHS_H
#define SCAN_PATHS_H

#include <stddef.h>

#include "pieces.h"

using start_function = void(piece_scan *scan, const piece_rule &rule, const text_run &run);
using next_function = bool(piece_scan *scan, const piece_rule &rule, const char **piece,
                           size_t *length);
using copy_function = char *(piece_scan *scan, const piece_rule &rule, char *out, char *out_end);

struct scan_functions {
	start_function *start;
	next_function *next;
	copy_function *copy;
};

// The portable path, which every build has.
start_function start_portable_scan;
next_function next_portable_piece;
copy_function copy_portable_pieces;
constexpr scan_functions portable_scan = {start_portable_scan, next_portable_piece,
                                          copy_portable_pieces};

// The block paths, for SIMD, run on x86-64 hosts, each in a source file
// built for its processor, taken only where scan_path_runs says so.
// Elsewhere, the portable path alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define SCAN_BLOCK_PATHS 1
start_function start_ssse3_scan;
next_function next_ssse3_piece;
copy_function copy_ssse3_pieces;
constexpr scan_functions ssse3_scan = {start_ssse3_scan, next_ssse3_piece, copy_ssse3_pieces};

start_function start_avx2_scan;
next_function next_avx2_piece;
copy_function copy_avx2_pieces;
constexpr scan_functions avx2_scan = {start_avx2_scan, next_avx2_piece, copy_avx2_pieces};

start_function start_avx512_scan;
next_function next_avx512_piece;
copy_function copy_avx512_pieces;
constexpr scan_functions avx512_scan = {start_avx512_scan, next_avx512_piece, copy_avx512_pieces};
#endif

#endif

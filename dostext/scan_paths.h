// The paths of the piece scan, each in a source file of its own, whose
// functions the scan's public ones call for the path a scan runs along;
// and which paths this build has.
#ifndef SCAN_PATHS_H
#define SCAN_PATHS_H

#include "pieces.h"

// The portable path, which every build has.
void start_portable(piece_scan *scan, const piece_rule &rule, const text_run &run);
bool next_portable_piece(piece_scan *scan, const piece_rule &rule, const char **piece,
                         size_t *length);
char *copy_portable_pieces(piece_scan *scan, const piece_rule &rule, char *out, char *out_end);

// The block paths, for SIMD, run on x86-64 hosts, each in a source file
// built for its processor, taken only where scan_path_runs says so.
// Elsewhere, the portable path alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define SCAN_BLOCK_PATHS 1
void start_ssse3(piece_scan *scan, const piece_rule &rule, const text_run &run);
bool next_ssse3_piece(piece_scan *scan, const piece_rule &rule, const char **piece,
                      size_t *length);
char *copy_ssse3_pieces(piece_scan *scan, const piece_rule &rule, char *out, char *out_end);

void start_avx2(piece_scan *scan, const piece_rule &rule, const text_run &run);
bool next_avx2_piece(piece_scan *scan, const piece_rule &rule, const char **piece,
                     size_t *length);
char *copy_avx2_pieces(piece_scan *scan, const piece_rule &rule, char *out, char *out_end);
#endif

#endif

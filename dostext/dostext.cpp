// Reading a file as DOS text, in runs of whole pieces.
#include "dostext.h"

#include <assert.h>
#include <string.h>

#include "file_io.h"
#include "scan_start.h"

// The block paths' reader squeezes carriage returns out with the SIMD of
// the path's own processor.
#ifdef SCAN_BLOCK_PATHS
#include <immintrin.h>
#endif

namespace {

// The host's file cache holds a file in pages of this size: a read that
// ends on a page of the file copies whole pages, and costs less; and it
// copies fastest to the start of a cache line.
constexpr size_t file_page = 4096;
constexpr size_t cache_line = 64;

// Copies in[0, end) to out without its carriage returns, and gives the
// end of what it wrote. The copy may be made in place: out may be in, or
// lie before it.
char *squeeze_bytes(char *out, const char *in, const char *end)
{
	for (; in < end; in++) {
		*out = *in;
		out += *in != carriage_return;
	}
	return out;
}

#ifdef SCAN_BLOCK_PATHS
// For each mask of eight bytes, the shuffle that keeps the bytes the mask
// leaves out and puts them first, one place a byte, and their count.
struct squeeze_table {
	uint64_t places[256];
	unsigned char kept[256];
};

constexpr squeeze_table make_squeeze_table()
{
	squeeze_table table{};
	for (unsigned mask = 0; mask < 256; mask++) {
		unsigned kept = 0;
		for (unsigned byte = 0; byte < 8; byte++) {
			if ((mask & 1u << byte) == 0)
				table.places[mask] |= uint64_t{byte} << 8 * kept++;
		}
		table.kept[mask] = kept;
	}
	return table;
}

constexpr squeeze_table squeeze_places = make_squeeze_table();

// squeeze_bytes for the whole blocks of sixteen bytes in [*in, end), with
// SSSE3's byte shuffle and no branch on what a block holds: most blocks of
// DOS text hold a carriage return. Leaves *out and *in after them. A store
// never passes the block just read, so it never hits unread text.
__attribute__((target("ssse3"))) void squeeze_blocks(char **out, const char **in, const char *end)
{
	const __m128i returns = _mm_set1_epi8(carriage_return);
	const __m128i high_half = _mm_set_epi64x(0x0808080808080808, 0);
	char *to = *out;
	const char *from = *in;
	for (; end - from >= 16; from += 16) {
		__m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
		unsigned found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, returns));
		unsigned low = found & 0xFF, high = found >> 8;
		__m128i places = _mm_set_epi64x(squeeze_places.places[high], squeeze_places.places[low]);
		bytes = _mm_shuffle_epi8(bytes, _mm_add_epi8(places, high_half));
		_mm_storel_epi64(reinterpret_cast<__m128i *>(to), bytes);
		to += squeeze_places.kept[low];
		_mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm_unpackhi_epi64(bytes, bytes));
		to += squeeze_places.kept[high];
	}
	*out = to;
	*in = from;
}

// squeeze_blocks for blocks of 32 bytes, with AVX2, whose shuffle works on
// each half of its register as SSSE3's does on the whole: four groups of
// eight bytes at a time.
__attribute__((target("avx2"))) void squeeze_wide_blocks(char **out, const char **in,
                                                         const char *end)
{
	const __m256i returns = _mm256_set1_epi8(carriage_return);
	const __m256i high_halves =
		_mm256_set_epi64x(0x0808080808080808, 0, 0x0808080808080808, 0);
	char *to = *out;
	const char *from = *in;
	for (; end - from >= 32; from += 32) {
		__m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
		uint32_t found = _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, returns));
		unsigned group[4] = {found & 0xFF, found >> 8 & 0xFF, found >> 16 & 0xFF, found >> 24};
		__m256i places = _mm256_set_epi64x(
			squeeze_places.places[group[3]], squeeze_places.places[group[2]],
			squeeze_places.places[group[1]], squeeze_places.places[group[0]]);
		bytes = _mm256_shuffle_epi8(bytes, _mm256_add_epi8(places, high_halves));
		__m128i halves[2] = {_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)};
		for (int half = 0; half < 2; half++) {
			_mm_storel_epi64(reinterpret_cast<__m128i *>(to), halves[half]);
			to += squeeze_places.kept[group[2 * half]];
			_mm_storel_epi64(reinterpret_cast<__m128i *>(to),
			                 _mm_unpackhi_epi64(halves[half], halves[half]));
			to += squeeze_places.kept[group[2 * half + 1]];
		}
	}
	*out = to;
	*in = from;
}

// Skips the whole blocks of 64 bytes in [text, end) that hold neither a
// carriage return nor a Ctrl-Z, with AVX2; gives where it stopped.
__attribute__((target("avx2"))) const char *skip_plain_blocks(const char *text, const char *end)
{
	const __m256i returns = _mm256_set1_epi8(carriage_return);
	const __m256i marks = _mm256_set1_epi8(end_of_file_mark);
	for (; end - text >= 64; text += 64) {
		__m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text));
		__m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + 32));
		__m256i found = _mm256_or_si256(
			_mm256_or_si256(_mm256_cmpeq_epi8(low, returns), _mm256_cmpeq_epi8(low, marks)),
			_mm256_or_si256(_mm256_cmpeq_epi8(high, returns), _mm256_cmpeq_epi8(high, marks)));
		if (!_mm256_testz_si256(found, found))
			break;
	}
	return text;
}
#endif

// Where text[0, length) holds its first carriage return or Ctrl-Z, or
// length. Most word lists hold neither: on the AVX2 path, one pass over
// the text tells; else a search for each.
size_t plain_length(const char *text, size_t length, scan_path path)
{
	const char *at = text;
	const char *end = text + length;
#ifdef SCAN_BLOCK_PATHS
	if (path == scan_path::avx2)
		at = skip_plain_blocks(at, end);
#else
	(void)path;
#endif
	const char *found = static_cast<const char *>(memchr(at, carriage_return, end - at));
	if (found == nullptr)
		found = end;
	const char *mark = static_cast<const char *>(memchr(at, end_of_file_mark, found - at));
	return (mark != nullptr ? mark : found) - text;
}

// Drops every carriage return from text[0, length) and gives the length
// that is left.
size_t drop_carriage_returns(char *text, size_t length, scan_path path)
{
	char *out = static_cast<char *>(memchr(text, carriage_return, length));
	if (out == nullptr)
		return length;
	const char *in = out;
	const char *end = text + length;
#ifdef SCAN_BLOCK_PATHS
	if (path == scan_path::avx2)
		squeeze_wide_blocks(&out, &in, end);
	squeeze_blocks(&out, &in, end);
#else
	(void)path;
#endif
	return squeeze_bytes(out, in, end) - text;
}

// Where in the buffer the text left is best moved: to the front; or, in a
// buffer of pages read for a block path, so that the fresh text after it
// begins a cache line, where the host copies it faster.
size_t place_of_text_left(const text_file *file, size_t left)
{
	if (scan_takes_bytes_as_read(file->path) || file->room - left < 2 * file_page)
		return 0;
	return -reinterpret_cast<uintptr_t>(file->buffer + left) % cache_line;
}

// Reads more text behind what is left, after moving that to the front of
// the buffer or near it. Gives false on a read error.
bool refill(text_file *file)
{
	size_t left = file->end - file->start;
	size_t place = place_of_text_left(file, left);
	memmove(file->buffer + place, file->buffer + file->start, left);
	file->start = place;
	file->end = place + left;

	char *fresh = file->buffer + file->end;
	size_t wanted = file->room - file->end;
	if (wanted >= 2 * file_page)
		wanted -= (file->read_so_far + wanted) % file_page;
	long got = file_read(file->handle, fresh, wanted);
	if (got < 0)
		return false;
	if (got == 0) {
		file->at_end = true;
		return true;
	}
	file->read_so_far += got;
	size_t length = got;
	size_t plain = scan_takes_bytes_as_read(file->path) ? length
	                                                     : plain_length(fresh, length, file->path);
	if (plain < length) {
		const char *mark =
			static_cast<const char *>(memchr(fresh + plain, end_of_file_mark, length - plain));
		if (mark != nullptr) {
			length = mark - fresh;
			file->at_end = true;
		}
		length = plain + drop_carriage_returns(fresh + plain, length - plain, file->path);
	}
	file->end += length;
	return true;
}

// Where the last line of text[0, length) begins: after its last line feed.
size_t last_line_start(const char *text, size_t length)
{
	while (length > 0 && text[length - 1] != '\n')
		length--;
	return length;
}

// How much of the text in hand the next run holds. For a block path, its
// whole pieces: all of it at the end of the text; else its whole lines and
// the whole pieces of the last line, which may go on in the next read. The
// text in hand starts at a piece boundary, so without a line feed so does
// that line. For the portable path, all of it, once more has come behind
// what the last scan left: that scan finds the pieces' ends itself, and
// where the run ends in a piece begun, it leaves that piece for the next.
size_t run_length(const text_file *file, size_t limit)
{
	size_t left = file->end - file->start;
	if (scan_takes_bytes_as_read(file->path))
		return file->scanned ? 0 : left;
	if (file->at_end)
		return left;
	size_t line = last_line_start(file->buffer + file->start, left);
	return line + (left - line) / limit * limit;
}

}  // namespace

bool open_text_file(text_file *file, const char *name, char *buffer, size_t room, scan_path path)
{
	// The block paths read whole blocks past the text, and those bytes
	// they mask off are still best defined.
	if (!scan_takes_bytes_as_read(path))
		memset(buffer, 0, room + scan_padding);
	file->handle = file_open_read(name);
	file->at_end = false;
	file->path = path;
	file->buffer = buffer;
	file->room = room;
	file->start = 0;
	file->end = 0;
	file->read_so_far = 0;
	file->scanned = false;
	return file->handle >= 0;
}

int read_pieces(text_file *file, const piece_rule &rule, piece_scan *scan)
{
	assert(rule.limit > 0 && rule.limit < file->room);
	for (;;) {
		size_t length = run_length(file, rule.limit);
		if (length > 0) {
			char *run = file->buffer + file->start;
			file->start += length;
			file->scanned = true;
			// The portable path's loops stop at a Ctrl-Z: one after its
			// run, which ends with the text in hand, spares them a test of
			// where it ends.
			if (scan_takes_bytes_as_read(file->path))
				run[length] = end_of_file_mark;
			start_piece_scan(scan, rule, file, run, length);
			return 1;
		}
		if (file->at_end)
			return 0;
		if (!refill(file))
			return -1;
		file->scanned = false;
	}
}

void keep_text_from(text_file *file, const char *piece)
{
	file->start = piece - file->buffer;
}

void end_text_at_mark(text_file *file)
{
	file->at_end = true;
	file->end = file->start;
}

int close_text_file(text_file *file)
{
	return file_close(file->handle);
}

// Standard output and standard error in text mode: each line feed goes out
// as carriage return and line feed. Standard output is unbuffered on the
// console or another character device, and fully buffered in blocks of 512
// bytes when redirected to a file; standard error is always unbuffered.
//
// The streams start on their first use, and only then does the program's
// end write out what they hold: a program that writes with file_io.h's
// calls alone carries none of this.
#include <stdio.h>

#include <stdarg.h>
#include <string.h>

#include "dos.h"

namespace {

constexpr size_t block_size = 512;

}  // namespace

struct dos_stream {
	dos_word handle;
	bool buffered;
	bool error;
	size_t used;
	char buffer[block_size];
};

namespace {

// In .bss, so that their buffers take no room in the image.
dos_stream output;
dos_stream error_output;
bool streams_open;

// Writes out what the buffer holds. A short write (a full disk) is an error.
bool write_buffer(dos_stream *stream)
{
	if (stream->used == 0 || stream->error) {
		stream->used = 0;
		return !stream->error;
	}
	dos_registers r = {dos_ax(dos_write), stream->handle, static_cast<dos_word>(stream->used),
	                   dos_offset(stream->buffer)};
	if (!call_dos(r) || r.ax != stream->used)
		stream->error = true;
	stream->used = 0;
	return !stream->error;
}

void put_byte(dos_stream *stream, char c)
{
	if (c == '\n')
		put_byte(stream, '\r');
	if (stream->used == block_size)
		write_buffer(stream);
	stream->buffer[stream->used++] = c;
}

void put_text(dos_stream *stream, const char *text)
{
	while (*text != '\0')
		put_byte(stream, *text++);
}

// Ends one call on the stream: an unbuffered stream writes out at once.
int end_call(dos_stream *stream)
{
	if (!stream->buffered)
		write_buffer(stream);
	return stream->error ? EOF : 0;
}

void flush_output()
{
	write_buffer(&output);
}

void start_streams()
{
	if (!streams_open)
		open_streams();
}

}  // namespace

FILE *const stdout = &output;
FILE *const stderr = &error_output;

void open_streams()
{
	output.handle = standard_output;
	output.error = false;
	output.used = 0;
	error_output.handle = standard_error;
	error_output.error = false;
	error_output.used = 0;
	output.buffered = !handle_is_device(standard_output);
	streams_open = true;
	streams_at_exit = flush_output;
}

int printf(const char *format, ...)
{
	start_streams();
	va_list args;
	va_start(args, format);
	int count = 0;
	for (const char *p = format; *p != '\0'; p++) {
		if (*p != '%') {
			put_byte(stdout, *p);
			count++;
		} else if (*++p == 's') {
			const char *text = va_arg(args, const char *);
			put_text(stdout, text);
			count += strlen(text);
		} else {  // not supported, or the format ends in a lone %
			va_end(args);
			return -1;
		}
	}
	va_end(args);
	return end_call(stdout) == EOF ? -1 : count;
}

int putchar(int c)
{
	start_streams();
	put_byte(stdout, static_cast<char>(c));
	return end_call(stdout) == EOF ? EOF : static_cast<unsigned char>(c);
}

int fputs(const char *text, FILE *stream)
{
	start_streams();
	put_text(stream, text);
	return end_call(stream);
}

size_t fwrite(const void *data, size_t size, size_t count, FILE *stream)
{
	start_streams();
	const char *bytes = static_cast<const char *>(data);
	for (size_t i = 0; i < size * count; i++)
		put_byte(stream, bytes[i]);
	return end_call(stream) == EOF ? 0 : count;
}

int fflush(FILE *stream)
{
	start_streams();
	return write_buffer(stream) ? 0 : EOF;
}

// Writes out what the buffer holds and closes the handle; either failing
// is an error. The stream takes nothing after: DOS may give its handle to
// the next file opened.
int fclose(FILE *stream)
{
	start_streams();
	bool written = write_buffer(stream);
	dos_registers r = {dos_ax(dos_close), stream->handle, 0, 0};
	bool closed = call_dos(r);
	stream->error = true;
	return written && closed ? 0 : EOF;
}

int ferror(FILE *stream)
{
	start_streams();
	return stream->error;
}

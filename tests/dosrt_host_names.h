// The DOS runtime's C names, renamed where its sources are built on the
// host for their tests: the host's C library has names of its own.
#ifndef DOSRT_HOST_NAMES_H
#define DOSRT_HOST_NAMES_H

#undef stdout
#undef stderr
#define FILE dosrt_FILE
#define stdout dosrt_stdout
#define stderr dosrt_stderr
#define printf dosrt_printf
#define putchar dosrt_putchar
#define fputs dosrt_fputs
#define fwrite dosrt_fwrite
#define fflush dosrt_fflush
#define fclose dosrt_fclose
#define ferror dosrt_ferror
#define exit dosrt_exit
#define qsort dosrt_qsort

#endif

// The DOS runtime's C names, renamed where its sources are built on the
// host for their tests: the host's C library has names of its own.
#ifndef DOSRT_HOST_NAMES_H
#define DOSRT_HOST_NAMES_H

#define exit dosrt_exit
#define qsort dosrt_qsort
#define memcpy dosrt_memcpy

#endif

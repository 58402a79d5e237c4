// The DOS runtime's <stddef.h>.
#ifndef DOSRT_STDDEF_H
#define DOSRT_STDDEF_H

typedef __SIZE_TYPE__ size_t;
typedef __PTRDIFF_TYPE__ ptrdiff_t;

#define NULL nullptr

#endif

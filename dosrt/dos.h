// DOS services through int 21h.
#ifndef DOSRT_DOS_H
#define DOSRT_DOS_H

#include <stdint.h>

// A register's value: 16 bits on DOS. On the host, where the tests run
// the runtime against a fake DOS, it is wide enough for the address that
// DX holds.
#ifdef DOS_TARGET
typedef uint16_t dos_word;
#else
typedef uintptr_t dos_word;
#endif

struct dos_registers {
	dos_word ax, bx, cx, dx;
};

// What DX holds for a pointer: on DOS its offset in the program's segment.
inline dos_word dos_offset(const void *p)
{
	return static_cast<dos_word>(reinterpret_cast<uintptr_t>(p));
}

// Calls int 21h with the registers, and leaves in them what DOS hands
// back. Gives false when DOS sets the carry flag, its sign of failure.
#ifdef DOS_TARGET
inline bool call_dos(dos_registers &r)
{
	bool carry;
	asm volatile("int $0x21"
	             : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(carry)
	             :
	             : "memory");
	return !carry;
}
#else
bool call_dos(dos_registers &r);
#endif

// The functions of int 21h that the runtime uses, for AH.
enum dos_function : unsigned {
	dos_open = 0x3D,
	dos_close = 0x3E,
	dos_read = 0x3F,
	dos_write = 0x40,
	dos_seek = 0x42,
	dos_ioctl = 0x44,
	dos_exit = 0x4C,
};

inline dos_word dos_ax(dos_function function, unsigned al = 0)
{
	return static_cast<dos_word>(function << 8 | (al & 0xFF));
}

constexpr unsigned standard_output = 1;
constexpr unsigned standard_error = 2;

#endif

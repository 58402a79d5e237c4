// DOS services through int 21h.
#ifndef DOSRT_DOS_H
#define DOSRT_DOS_H

#include <stdint.h>

// Wide enough for a pointer in DX: on DOS that is a 16-bit offset, on the
// host, where the tests run the runtime against a fake DOS, a 64-bit
// address.
struct dos_registers {
	uintptr_t ax, bx, cx, dx;
};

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
	r.ax &= 0xFFFF;
	r.bx &= 0xFFFF;
	r.cx &= 0xFFFF;
	r.dx &= 0xFFFF;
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
	dos_ioctl = 0x44,
	dos_exit = 0x4C,
};

inline unsigned dos_ax(dos_function function, unsigned al = 0)
{
	return function << 8 | (al & 0xFF);
}

constexpr unsigned standard_output = 1;
constexpr unsigned standard_error = 2;

// Whether DOS says the handle is a character device, such as the console.
bool handle_is_device(unsigned handle);

// Starts standard output and standard error afresh: standard output is
// buffered unless it is a character device.
void open_streams();

#endif

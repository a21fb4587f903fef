/* The binary conventions of the product's component DLLs, written out in C so
 * that the test companions do not share the module's C++ headers: a slip in
 * a slot number or a calling convention then fails the tests. */
#ifndef VORN_TEST_COMPANION_ABI_H
#define VORN_TEST_COMPANION_ABI_H

#include <stdint.h>

#if defined(_WIN32)
#define COMPANION_EXPORT __declspec(dllexport)
#define COMPANION_CALL __cdecl
#else
#define COMPANION_EXPORT __attribute__((visibility("default")))
#define COMPANION_CALL
#endif

/* The member calling convention of the platform's main compiler. */
#if defined(_WIN32) && defined(__i386__)
#define COMPANION_THISCALL __attribute__((thiscall))
#else
#define COMPANION_THISCALL
#endif

typedef uint16_t utf16_t;

#endif

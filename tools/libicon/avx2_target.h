// The AVX2 loops of the icon code: built in the 64-bit build only, each
// function compiled for AVX2 by this attribute (not the whole file by a
// flag, so that the inline functions of shared headers compiled there keep
// the baseline's instructions), and run only where IsUsable(PixelPath::kAvx2).
#pragma once

#if defined(__x86_64__)
#define VORN_HAS_AVX2_ICON 1
#define VORN_AVX2 __attribute__((target("avx2")))
#endif

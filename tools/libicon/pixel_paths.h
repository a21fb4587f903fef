// The instructions the pixel loops of decoding and fingerprinting use: a
// pixel at a time in plain C++ (the 32-bit Windows module, whose baseline
// has no SSE2), four at a time with SSE2 where the compiler has it (the
// 64-bit build), eight at a time with AVX2 where the processor has it too
// and the system saves its registers. Every path gives the same integers;
// the tests hold them to it.
#pragma once

namespace vorn::icon {

enum class PixelPath { kPlain, kSse2, kAvx2 };

// Can this build run `path` on this processor? kPlain always can.
bool IsUsable(PixelPath path);

// The path the loops take: the widest usable one, unless a PixelPathChoice
// holds another.
PixelPath CurrentPixelPath();

// Makes the loops take `path` (a usable one) while it lives, for the tests
// that compare the paths and for benchmarks; not for use while another
// thread decodes or fingerprints.
class PixelPathChoice {
  public:
    explicit PixelPathChoice(PixelPath path);
    ~PixelPathChoice();
    PixelPathChoice(const PixelPathChoice&) = delete;
    PixelPathChoice& operator=(const PixelPathChoice&) = delete;

  private:
    PixelPath m_before;
};

}  // namespace vorn::icon

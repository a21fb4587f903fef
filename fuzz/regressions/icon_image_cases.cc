// Bitmap headers at and past the size limit, a PNG that is only its
// signature, and directories whose count runs past their bytes.
#include <cstdint>

#include "regressions/regression_case.h"

namespace {

void Put(std::string& bytes, size_t at, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A BITMAPINFOHEADER and nothing after it.
std::string BitmapHeader(int32_t width, int32_t height, uint16_t bits) {
    std::string header(40, '\0');
    Put(header, 0, 40, 4);
    Put(header, 4, static_cast<uint32_t>(width), 4);
    Put(header, 8, static_cast<uint32_t>(height), 4);
    Put(header, 12, 1, 2);
    Put(header, 14, bits, 2);
    return header;
}

}  // namespace

std::vector<vorn::fuzz::RegressionCase> vorn::fuzz::RegressionCases() {
    std::string onePixel = BitmapHeader(1, 2, 32) + std::string(4, '\x7f') + std::string(4, '\0');
    return {
        {"bitmap_1024_square_without_pixels", BitmapHeader(1024, 2048, 32)},
        {"bitmap_1025_wide", BitmapHeader(1025, 2, 32)},
        {"bitmap_height_int32_min", BitmapHeader(1, INT32_MIN, 8)},
        {"bitmap_one_pixel", onePixel},
        {"bitmap_one_pixel_mask_cut", onePixel.substr(0, onePixel.size() - 1)},
        {"png_signature_only", std::string("\x89PNG\r\n\x1a\n", 8)},
        // An IDAT chunk of length 0 before any data: the decoder then copies
        // no bytes to a buffer it has not allocated yet.
        {"png_empty_first_idat",
         std::string("\x89PNG\r\n\x1a\n"
                     "\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff\x61"
                     "\0\0\0\0IDAT\0\0\0\0"
                     "\0\0\0\0IEND\xae\x42\x60\x82",
                     8 + 25 + 12 + 12)},
        {"directory_count_past_end", std::string("\0\0\1\0\xff\xff", 6)},
        {"directory_count_zero", std::string("\0\0\1\0\0\0", 6)},
    };
}

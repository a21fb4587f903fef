/*
 * Compiles stb_image_write privately, without stdio, and passes it tightly packed rows of
 * four-byte pixels.
 */
#include "png_encode.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

int VornPngEncodeRgba(VornPngSink sink, void* context, int width, int height, const uint8_t* rgba) {
    return stbi_write_png_to_func(sink, context, width, height, 4, rgba, width * 4);
}

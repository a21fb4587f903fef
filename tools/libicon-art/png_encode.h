/* PNG encoding through stb_image_write, kept in one C file of its own. */
#ifndef VORN_ICON_PNG_ENCODE_H
#define VORN_ICON_PNG_ENCODE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*VornPngSink)(void* context, const void* data, int length);

/* Encodes 8-bit RGBA pixels, rows from the top, handing the file's bytes to
 * `sink` in pieces. Returns 0 on failure. */
int VornPngEncodeRgba(VornPngSink sink, void* context, int width, int height, const uint8_t* rgba);

#ifdef __cplusplus
}
#endif

#endif

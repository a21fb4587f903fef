/* PNG decoding through stb_image, kept in one C file of its own (the
 * decoder's functions are static there). */
#ifndef VORN_ICON_PNG_DECODE_H
#define VORN_ICON_PNG_DECODE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the PNG header: 1 with *width and *height set, 0 when it is no PNG
 * stb_image takes. */
int VornPngInfo(const uint8_t* data, int length, int* width, int* height);

/* Decodes to 8-bit RGBA, rows from the top; NULL on failure. The pixels are
 * released with VornPngFree. */
uint8_t* VornPngDecodeRgba(const uint8_t* data, int length, int* width, int* height);
void VornPngFree(uint8_t* pixels);

#ifdef __cplusplus
}
#endif

#endif

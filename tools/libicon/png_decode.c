#include "png_decode.h"

#include <stdlib.h>
#include <string.h>

/* The decoder can read bytes of its buffers that a damaged PNG never fills
 * (a filter that refers to a row the data did not reach). Every buffer it gets
 * starts zeroed, so such an image still decodes the same way every time. */
static void* ZeroedAlloc(size_t size) {
    return calloc(1, size);
}

static void* ZeroedRealloc(void* block, size_t oldSize, size_t newSize) {
    unsigned char* grown = (unsigned char*)realloc(block, newSize);
    if (grown != NULL && newSize > oldSize) {
        memset(grown + oldSize, 0, newSize - oldSize);
    }
    return grown;
}

/* Only the PNG decoder, from memory, with a cap on the dimensions so that a
 * header claiming a huge image is refused before anything is allocated (the
 * same cap as kMaxIconSide in icon_image.h). */
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 1024
#define STBI_MALLOC(size) ZeroedAlloc(size)
#define STBI_REALLOC_SIZED(block, oldSize, newSize) ZeroedRealloc(block, oldSize, newSize)
#define STBI_FREE(block) free(block)
#include "stb_image.h"

int VornPngInfo(const uint8_t* data, int length, int* width, int* height) {
    int components = 0;
    return stbi_info_from_memory(data, length, width, height, &components);
}

uint8_t* VornPngDecodeRgba(const uint8_t* data, int length, int* width, int* height) {
    int components = 0;
    return stbi_load_from_memory(data, length, width, height, &components, 4);
}

void VornPngFree(uint8_t* pixels) {
    stbi_image_free(pixels);
}

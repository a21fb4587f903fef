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

/* Does every chunk fit in the bytes there are? The decoder grows its buffer
 * to a chunk's declared length before it reads the chunk, so a header claiming
 * a gigabyte would make it allocate one for a file of a few hundred bytes. */
static int ChunksFit(const uint8_t* data, int length) {
    const int64_t end = length;
    int64_t at = 8; /* the signature */
    while (at + 8 <= end) {
        const uint32_t chunk = (uint32_t)data[at] << 24 | (uint32_t)data[at + 1] << 16 |
                               (uint32_t)data[at + 2] << 8 | (uint32_t)data[at + 3];
        /* length, type, data, CRC */
        if ((int64_t)chunk > end - at - 12) {
            return 0;
        }
        if (memcmp(data + at + 4, "IEND", 4) == 0) {
            return 1;
        }
        at += 12 + (int64_t)chunk;
    }
    return 1;
}

int VornPngInfo(const uint8_t* data, int length, int* width, int* height) {
    int components = 0;
    return ChunksFit(data, length) &&
           stbi_info_from_memory(data, length, width, height, &components);
}

uint8_t* VornPngDecodeRgba(const uint8_t* data, int length, int* width, int* height) {
    int components = 0;
    if (!ChunksFit(data, length)) {
        return NULL;
    }
    return stbi_load_from_memory(data, length, width, height, &components, 4);
}

void VornPngFree(uint8_t* pixels) {
    stbi_image_free(pixels);
}

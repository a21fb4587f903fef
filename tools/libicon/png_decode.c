#include "png_decode.h"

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

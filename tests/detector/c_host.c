/* A host written against the module's binary layout rather than its C++
 * header: a detector is a pointer to a table whose slot 0 is Detect, called
 * with the member calling convention. */
#include <stdint.h>

#if defined(_WIN32) && defined(__i386__)
#define HOST_THISCALL __attribute__((thiscall))
#else
#define HOST_THISCALL
#endif

typedef struct Detector Detector;
typedef struct DetectorVtbl {
    int32_t(HOST_THISCALL* Detect)(Detector* self, const uint16_t* path, int32_t selection);
} DetectorVtbl;
struct Detector {
    const DetectorVtbl* vtbl;
};

int32_t CHostDetect(void* detector, const uint16_t* path, int32_t selection) {
    Detector* self = (Detector*)detector;
    return self->vtbl->Detect(self, path, selection);
}

/* A scriptable stand-in for the product's icon module
 * "pim\VornDetectIcon.dll", written against its binary layout: the factory
 * fills a pointer to an object whose table's slot 1 answers, for a path,
 * whether its icon deceives (a one-byte boolean).
 *
 * The test loads this DLL itself from the install before the module does and
 * sets its behaviour through IconConfigure; every path asked about is kept
 * for IconAskedCount and IconAsked. Built a second time without
 * "CreateObject" (ICON_NO_FACTORY). */
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

#include "companion_abi.h"
#include "icon_control.h"

typedef struct IconDetector IconDetector;
typedef struct IconDetectorVtbl {
    void(COMPANION_THISCALL* Slot0)(IconDetector* self);
    /* Declared wider than the byte the module reads, so that a test can put
     * bits above the low byte and see that only the byte counts. */
    uint32_t(COMPANION_THISCALL* CheckIcon)(IconDetector* self, const utf16_t* path);
} IconDetectorVtbl;
struct IconDetector {
    const IconDetectorVtbl* vtbl;
};

static atomic_flag g_lock = ATOMIC_FLAG_INIT;
static int32_t g_mode = ICON_GRANT;
static uint32_t g_answer = 0;
static int32_t g_factoryCalls;
static utf16_t* g_asked[ICON_MAX_ASKED];
static int32_t g_askedCount;

static void Lock(void) {
    while (atomic_flag_test_and_set_explicit(&g_lock, memory_order_acquire)) {
    }
}
static void Unlock(void) {
    atomic_flag_clear_explicit(&g_lock, memory_order_release);
}

#if !defined(ICON_NO_FACTORY)
static void COMPANION_THISCALL Slot0(IconDetector* self) {
    (void)self;
    abort();
}

static uint32_t COMPANION_THISCALL CheckIcon(IconDetector* self, const utf16_t* path) {
    (void)self;
    size_t n = 0;
    while (path[n] != 0) {
        ++n;
    }
    utf16_t* copy = (utf16_t*)malloc((n + 1) * sizeof(utf16_t));
    if (copy == NULL) {
        abort();
    }
    memcpy(copy, path, (n + 1) * sizeof(utf16_t));
    Lock();
    if (g_askedCount < ICON_MAX_ASKED) {
        g_asked[g_askedCount++] = copy;
    } else {
        free(copy);
    }
    uint32_t answer = g_answer;
    Unlock();
    return answer;
}

static const IconDetectorVtbl kVtbl = {Slot0, CheckIcon};
static IconDetector g_detector = {&kVtbl};

COMPANION_EXPORT int32_t COMPANION_CALL CreateObject(void** ppObject) {
    Lock();
    ++g_factoryCalls;
    int32_t mode = g_mode;
    Unlock();
    switch (mode) {
        case ICON_GRANT:
            *ppObject = &g_detector;
            return 1;
        case ICON_SUCCEED_WITHOUT_OBJECT:
            *ppObject = NULL;
            return 1;
        case ICON_FAIL_WITH_OBJECT:
            *ppObject = &g_detector;
            return 0;
        default:
            return 0;
    }
}
#endif

COMPANION_EXPORT void COMPANION_CALL IconConfigure(int32_t mode, uint32_t answer) {
    Lock();
    g_mode = mode;
    g_answer = answer;
    Unlock();
}

COMPANION_EXPORT int32_t COMPANION_CALL IconFactoryCalls(void) {
    Lock();
    int32_t n = g_factoryCalls;
    Unlock();
    return n;
}

COMPANION_EXPORT int32_t COMPANION_CALL IconAskedCount(void) {
    Lock();
    int32_t n = g_askedCount;
    Unlock();
    return n;
}

COMPANION_EXPORT const utf16_t* COMPANION_CALL IconAsked(int32_t index) {
    Lock();
    const utf16_t* path = index >= 0 && index < g_askedCount ? g_asked[index] : NULL;
    Unlock();
    return path;
}

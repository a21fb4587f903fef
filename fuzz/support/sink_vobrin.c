/* A logging DLL for the fuzz targets: it grants the version 2 writer, wants
 * every level, and checks each line it is given (a known level, the module's
 * tag, a text it can read to its NUL) before dropping it, so that a long run
 * keeps no lines. Its writer follows the logging DLL's binary layout: a
 * pointer to a table of four member functions, slot 1 writing a line and
 * slot 3 telling whether a level is wanted. */
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>

#define SINK_EXPORT __attribute__((visibility("default")))

typedef uint16_t utf16_t;
typedef struct Writer Writer;
typedef struct WriterVtbl {
    void (*Slot0)(Writer* self);
    int32_t (*Write)(Writer* self, int32_t level, const utf16_t* module, const utf16_t* text);
    void (*Slot2)(Writer* self);
    int32_t (*IsLevelEnabled)(Writer* self, int32_t level);
} WriterVtbl;
struct Writer {
    const WriterVtbl* vtbl;
};

static atomic_long g_lines;

static void Slot0(Writer* self) {
    (void)self;
    abort();
}
static void Slot2(Writer* self) {
    (void)self;
    abort();
}

static int32_t Write(Writer* self, int32_t level, const utf16_t* module, const utf16_t* text) {
    static const utf16_t kTag[] = {'V', 'o', 'r', 'n', 'D', 'e', 't', 'e', 'c',
                                   't', 'F', 'a', 'c', 'k', 'e', 'r', 0};
    (void)self;
    if (level != 2 && level != 5) {
        abort();
    }
    for (size_t i = 0;; ++i) {
        if (module[i] != kTag[i]) {
            abort();
        }
        if (kTag[i] == 0) {
            break;
        }
    }
    /* Every unit up to the NUL must be readable. */
    volatile utf16_t last = 0;
    for (size_t i = 0; text[i] != 0; ++i) {
        last = text[i];
    }
    (void)last;
    atomic_fetch_add(&g_lines, 1);
    return 1;
}

static int32_t IsLevelEnabled(Writer* self, int32_t level) {
    (void)self;
    (void)level;
    return 1;
}

static const WriterVtbl kVtbl = {Slot0, Write, Slot2, IsLevelEnabled};
static Writer g_writer = {&kVtbl};

SINK_EXPORT int32_t CreateObject(void** ppWriter, int32_t version) {
    if (version != 2) {
        return 0;
    }
    *ppWriter = &g_writer;
    return 1;
}

SINK_EXPORT int32_t ReleaseObject(void* pWriter) {
    (void)pWriter;
    abort(); /* the module never hands a writer back */
}

SINK_EXPORT long SinkLineCount(void) {
    return atomic_load(&g_lines);
}

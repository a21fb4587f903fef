/* An icon module that misbehaves on purpose, for the scanner's worker tests:
 * what it does for a file depends on a word in the file's name.
 *
 *   "crash"  writes to an unmapped address: the worker process dies;
 *   "hang"   writes the process id to "<path>.pid" and never answers;
 *   "grow"   appends a byte to the file being examined (which the scanner's
 *            hold on it refuses on Windows);
 *   "touch"  natively sets the times of the file that VORN_TEST_TOUCH names
 *            (the container whose member is being examined): a change that
 *            the scanner's read lease on it does not hold back;
 *   "rename" renames it to "<path>.moved", "delete" deletes it (both
 *            refused on Windows too, where the hold shares no deletion);
 *   "swap"   exchanges the file's folder with the folder of the same name
 *            and ".other" beside it (natively at once, with
 *            RENAME_EXCHANGE; on Windows in three renames, which the
 *            scanner's hold of a file inside does not stop under Wine), so
 *            that the module's later checks, opening the path, find the file
 *            of the other folder;
 *   "fdfill" natively opens descriptors until none is left, then closes
 *            one: the module's open of the file takes it, and its mapping,
 *            which needs a descriptor of its own, fails;
 *   other    answers "no deception".
 *
 * With VORN_TEST_ICON_HANG_AT_LOAD set in the environment it never finishes
 * loading (its DllMain or constructor sleeps for ever), as a module that
 * deadlocks while it starts.
 *
 * Written against the icon module's binary layout, like icon_module.c. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "companion_abi.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utime.h>
#endif

typedef struct IconDetector IconDetector;
typedef struct IconDetectorVtbl {
    void(COMPANION_THISCALL* Slot0)(IconDetector* self);
    uint8_t(COMPANION_THISCALL* CheckIcon)(IconDetector* self, const utf16_t* path);
} IconDetectorVtbl;
struct IconDetector {
    const IconDetectorVtbl* vtbl;
};

/* The path as bytes; the tests name their files in ASCII. */
static void Narrow(const utf16_t* path, char* out, size_t size) {
    size_t n = 0;
    while (path[n] != 0 && n + 1 < size) {
        out[n] = (char)(path[n] < 0x80 ? path[n] : '?');
        ++n;
    }
    out[n] = '\0';
}

static const char* LeafOf(const char* path) {
    const char* leaf = path;
    for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '/' || *at == '\\') {
            leaf = at + 1;
        }
    }
    return leaf;
}

static void Hang(const char* path) {
    char marker[4200];
    snprintf(marker, sizeof marker, "%s.pid", path);
    FILE* file = fopen(marker, "w");
    if (file != NULL) {
#if defined(_WIN32)
        fprintf(file, "%lu\n", (unsigned long)GetCurrentProcessId());
#else
        fprintf(file, "%ld\n", (long)getpid());
#endif
        fclose(file);
    }
    for (;;) {
#if defined(_WIN32)
        Sleep(1000);
#else
        sleep(1);
#endif
    }
}

static void SwapFolder(const char* path) {
    char folder[4200];
    char other[4300];
    snprintf(folder, sizeof folder, "%s", path);
    char* leaf = (char*)LeafOf(folder);
    if (leaf == folder) {
        return;
    }
    leaf[-1] = '\0';
    snprintf(other, sizeof other, "%s.other", folder);
#if defined(_WIN32)
    char aside[4300];
    snprintf(aside, sizeof aside, "%s.aside", folder);
    if (MoveFileA(folder, aside)) {
        MoveFileA(other, folder);
        MoveFileA(aside, other);
    }
#else
    syscall(SYS_renameat2, AT_FDCWD, folder, AT_FDCWD, other, 2 /* RENAME_EXCHANGE */);
#endif
}

/* An address no process maps (and not null, which a sanitizer would report
 * rather than let crash), unknown to the compiler. */
static volatile uintptr_t g_nowhere = 8;

static void COMPANION_THISCALL Slot0(IconDetector* self) {
    (void)self;
    abort();
}

static uint8_t COMPANION_THISCALL CheckIcon(IconDetector* self, const utf16_t* path) {
    (void)self;
    char narrow[4096];
    Narrow(path, narrow, sizeof narrow);
    const char* leaf = LeafOf(narrow);
    if (strstr(leaf, "crash") != NULL) {
        *(volatile int*)g_nowhere = 1;
    } else if (strstr(leaf, "hang") != NULL) {
        Hang(narrow);
    } else if (strstr(leaf, "grow") != NULL) {
        FILE* file = fopen(narrow, "ab");
        if (file != NULL) {
            fputc('x', file);
            fclose(file);
        }
    } else if (strstr(leaf, "touch") != NULL) {
#if !defined(_WIN32)
        const char* other = getenv("VORN_TEST_TOUCH");
        if (other != NULL) {
            const struct utimbuf times = {1000000000, 1000000000};
            utime(other, &times);
        }
#endif
    } else if (strstr(leaf, "rename") != NULL) {
        char moved[4200];
        snprintf(moved, sizeof moved, "%s.moved", narrow);
        rename(narrow, moved);
    } else if (strstr(leaf, "delete") != NULL) {
        remove(narrow);
    } else if (strstr(leaf, "swap") != NULL) {
        SwapFolder(narrow);
    } else if (strstr(leaf, "fdfill") != NULL) {
#if !defined(_WIN32)
        int last = -1;
        for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) {
            last = fd;
        }
        if (last >= 0) {
            close(last);
        }
#endif
    }
    return 0;
}

static const IconDetectorVtbl kVtbl = {Slot0, CheckIcon};
static IconDetector g_detector = {&kVtbl};

#if defined(_WIN32)
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH && getenv("VORN_TEST_ICON_HANG_AT_LOAD") != NULL) {
        for (;;) {
            Sleep(1000);
        }
    }
    return TRUE;
}
#else
__attribute__((constructor)) static void HangAtLoad(void) {
    if (getenv("VORN_TEST_ICON_HANG_AT_LOAD") != NULL) {
        for (;;) {
            sleep(1);
        }
    }
}
#endif

COMPANION_EXPORT int32_t COMPANION_CALL CreateObject(void** ppObject) {
    *ppObject = &g_detector;
    return 1;
}

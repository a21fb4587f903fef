/* The in-process tap of the reference logging component "Vobrin.dll".
 *
 * A program that hosts the detector module can watch the lines the module
 * writes, as they are written: it loads the same "Vobrin.dll" the module uses
 * (same path, so the same loaded instance), looks up "VobrinSetTap" by name
 * and installs a callback. */
#ifndef VOBRIN_TAP_H
#define VOBRIN_TAP_H

#include <stdint.h>

#if defined(_WIN32)
#define VOBRIN_CALL __cdecl
#else
#define VOBRIN_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One line as the writer received it. Every pointer is valid only during the
 * callback. */
typedef struct VobrinTapLine {
    uint32_t threadId; /* the system id of the thread that wrote the line */
    int32_t level;
    const char* module; /* the tag, UTF-8 */
    const char* text;   /* UTF-8, without the line's final line break */
} VobrinTapLine;

/* Called on the thread that writes the line, while the writer holds its lock:
 * keep it short and do not call into Vobrin from it. */
typedef void(VOBRIN_CALL* VobrinTapFn)(void* context, const VobrinTapLine* line);

/* Installs `fn` (null removes the tap). Once it returns, the previous callback
 * is not running and is never called again. While a tap is installed the
 * writer wants every level, so the tap sees every line; the log file still
 * gets only the lines at or above its threshold. Returns 1. */
typedef int32_t(VOBRIN_CALL* PFN_VOBRIN_SET_TAP)(VobrinTapFn fn, void* context);

#ifdef __cplusplus
}
#endif

#endif

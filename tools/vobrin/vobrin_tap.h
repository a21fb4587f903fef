/* The in-process tap of the reference logging component "Vobrin.dll".
 *
 * A program that hosts the detector module can watch the lines the module
 * writes, as they are written: it loads the same "Vobrin.dll" the module uses
 * (same path, so the same loaded instance), looks up "VobrinSetTapLevel" (or
 * "VobrinSetTap") by name and installs a callback. */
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

/* "VobrinSetTapLevel": installs `fn` for the lines of level `minLevel` and
 * above (null removes the tap). Once it returns, the previous callback is not
 * running and is never called again. While a tap is installed, the writer's
 * IsLevelEnabled(level) is true when the level goes to the log file (its
 * threshold in "Vobrin.ini") or to the tap, so lines below both are never
 * formatted. The tap sees exactly the lines at or above `minLevel`, on the
 * writing thread, before Write returns (the file's lines are buffered, the
 * tap's never). Returns 1 (0 when out of memory). */
typedef int32_t(VOBRIN_CALL* PFN_VOBRIN_SET_TAP_LEVEL)(VobrinTapFn fn, void* context,
                                                       int32_t minLevel);

/* "VobrinSetTap": the same with `minLevel` INT32_MIN: the tap sees every
 * line of every level. */
typedef int32_t(VOBRIN_CALL* PFN_VOBRIN_SET_TAP)(VobrinTapFn fn, void* context);

#ifdef __cplusplus
}
#endif

#endif

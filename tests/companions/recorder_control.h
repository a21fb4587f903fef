/* Control of the recording logging DLL, for the tests. */
#ifndef VORN_TEST_RECORDER_CONTROL_H
#define VORN_TEST_RECORDER_CONTROL_H

/* What the factory does. */
enum {
    RECORDER_GRANT_V2 = 0,               /* version 2 granted */
    RECORDER_REFUSE_V2_GRANT_V1 = 1,     /* version 2 refused, version 1 granted */
    RECORDER_SUCCEED_WITHOUT_WRITER = 2, /* success reported, no writer given */
    RECORDER_REFUSE_ALL = 3,             /* every version refused */
};

#define RECORDER_MAX_FACTORY_CALLS 16

/* Whether the watched file (RecorderWatchFile) was held open when a line
 * arrived. */
enum {
    RECORDER_FILE_UNWATCHED = 0, /* no file was watched */
    RECORDER_FILE_HELD = 1,      /* held open */
    RECORDER_FILE_NOT_HELD = 2,  /* not held open */
    RECORDER_FILE_UNKNOWN = 3,   /* could not be told */
};

/* A watched file's name as the platform spells it: UTF-16 on Windows, the
 * native bytes elsewhere. */
#if defined(_WIN32)
#include <wchar.h>
typedef wchar_t recorder_path_char;
#else
typedef char recorder_path_char;
#endif

#endif

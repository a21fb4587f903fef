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

#endif

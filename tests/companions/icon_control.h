/* Control of the scriptable icon module, for the tests. */
#ifndef VORN_TEST_ICON_CONTROL_H
#define VORN_TEST_ICON_CONTROL_H

/* What the factory does. */
enum {
    ICON_GRANT = 0,                  /* success with an icon detector */
    ICON_SUCCEED_WITHOUT_OBJECT = 1, /* success reported, no object given */
    ICON_FACTORY_FAILS = 2,          /* failure */
    ICON_FAIL_WITH_OBJECT = 3,       /* failure reported, an icon detector given */
};

#define ICON_MAX_ASKED 256

#endif

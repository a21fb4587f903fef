/*
 * Keeps the global lock private and hands out a reference.
 */
#include "logging/lockers.h"

namespace {
YarlLockerCSEx g_globalLock;
}  // namespace

YarlLockerCSEx& GlobalLock() {
    return g_globalLock;
}

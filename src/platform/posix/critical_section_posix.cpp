#include <pthread.h>

#include <new>

#include "platform/platform.h"

namespace vorn::platform {

namespace {

pthread_mutex_t* AsMutex(unsigned char* storage) {
    return std::launder(reinterpret_cast<pthread_mutex_t*>(storage));
}

}  // namespace

CriticalSection::CriticalSection() {
    static_assert(sizeof(pthread_mutex_t) <= sizeof(m_storage),
                  "pthread_mutex_t does not fit the lock's storage");
    // The storage is the class's only member, so it has the class's alignment.
    static_assert(alignof(pthread_mutex_t) <= alignof(CriticalSection),
                  "pthread_mutex_t needs more alignment than the lock's storage");
    // A critical section may be entered again by the thread that holds it.
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (m_storage) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection() {
    pthread_mutex_destroy(AsMutex(m_storage));
}

void CriticalSection::Enter() {
    pthread_mutex_lock(AsMutex(m_storage));
}

void CriticalSection::Leave() {
    pthread_mutex_unlock(AsMutex(m_storage));
}

}  // namespace vorn::platform

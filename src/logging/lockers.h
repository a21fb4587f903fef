// Lock classes of the maker's shared utilities, and the module's global lock.
#pragma once

#include "platform/platform.h"

// A lock that its owner may destroy through the interface.
class ILockerMode {
  public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual ~ILockerMode() = default;
};

// A critical section behind ILockerMode.
class YarlLockerCS : public ILockerMode {
  public:
    YarlLockerCS() = default;
    void Lock() override { m_cs.Enter(); }
    void Unlock() override { m_cs.Leave(); }

  private:
    vorn::platform::CriticalSection m_cs;
};

// A lock with no destructor slot.
class ILockerModeEx {
  public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

  protected:
    ~ILockerModeEx() = default;
};

// A critical section behind ILockerModeEx; its destructor is not virtual.
class YarlLockerCSEx final : public ILockerModeEx {
  public:
    YarlLockerCSEx() = default;
    void Lock() override { m_cs.Enter(); }
    void Unlock() override { m_cs.Leave(); }

  private:
    vorn::platform::CriticalSection m_cs;
};

// Holds a locker for the length of a scope; a null locker is ignored.
class LockerGuard {
  public:
    explicit LockerGuard(ILockerMode* pLocker) : m_pLocker(pLocker) {
        if (m_pLocker != nullptr) {
            m_pLocker->Lock();
        }
    }
    explicit LockerGuard(ILockerModeEx* pLocker) : m_pLockerEx(pLocker) {
        if (m_pLockerEx != nullptr) {
            m_pLockerEx->Lock();
        }
    }
    ~LockerGuard() {
        if (m_pLocker != nullptr) {
            m_pLocker->Unlock();
        }
        if (m_pLockerEx != nullptr) {
            m_pLockerEx->Unlock();
        }
    }
    LockerGuard(const LockerGuard&) = delete;
    LockerGuard& operator=(const LockerGuard&) = delete;

  private:
    ILockerMode* m_pLocker = nullptr;
    ILockerModeEx* m_pLockerEx = nullptr;
};

// The module's one global lock: constructed with the module's static objects,
// before any export can run, and deleted at unload.
YarlLockerCSEx& GlobalLock();

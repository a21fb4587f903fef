// The process's log client: loads the product's logging DLL and holds the
// writer it hands out.
#pragma once

#include <cstdint>

#include "logging/get_dll_impl.h"
#include "logging/lockers.h"
#include "logging/log_writer.h"

class CGetVobrin : public CGetDllImpl {
  public:
    // Zeroes every field, then loads the logging DLL (Initialize); the result
    // of the load is not examined.
    CGetVobrin();

    // The engine directory, then "\", then "Vobrin.dll".
    std::u16string GetDllPath() override;

    // Loads the DLL and asks its factory for a writer, version 2 first, then
    // version 1. Runs once; returns whether a factory call succeeded.
    bool Initialize();

    // The writer to use: version 2's when there is one, else version 1's.
    ILogWriter* Writer() const { return m_pLogV2 != nullptr ? m_pLogV2 : m_pLogV1; }

  private:
    ILogWriter* m_pLogV1 = nullptr;
    ILogWriter* m_pLogV2 = nullptr;
    int32_t m_bInitialized = 0;
    YarlLockerCS m_locker;
};

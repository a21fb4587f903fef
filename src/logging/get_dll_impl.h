// Loader of a product component DLL that exports the "CreateObject" and
// "ReleaseObject" pair.
#pragma once

#include <string>

// An export as found; each component casts it to its own factory type.
using ComponentProc = void (*)();

class CGetDllImpl {
  public:
    // The full path of the DLL to load. The first slot of the table: declared
    // before the destructor, whose slots follow it.
    virtual std::u16string GetDllPath() = 0;

    virtual ~CGetDllImpl() = default;

    // Loads the DLL once and resolves the pair; true when both exports exist.
    // The DLL stays loaded either way. A path that is not fully qualified is
    // never loaded.
    bool LoadDll();

  protected:
    ComponentProc m_pfnCreateObject = nullptr;
    ComponentProc m_pfnReleaseObject = nullptr;
    void* m_hModule = nullptr;
};

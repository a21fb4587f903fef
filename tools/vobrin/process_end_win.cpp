// The waiting lines at the process's end. Once the DLL has started its
// flusher thread it is pinned, so a detach is always the process's end:
// ExitProcess has already killed every other thread, which may have held any
// lock of this process, hence the flush that takes none of them.
#include <windows.h>

#include "log_sink.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID reserved) {
    // `reserved` is null for FreeLibrary: then no line can be waiting, as the
    // first waiting line pins the DLL.
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
        if (vobrin::LogSink* sink = vobrin::LogSink::Existing()) {
            sink->FlushInDyingProcess();
        }
    }
    return TRUE;
}

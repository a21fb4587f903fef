// The waiting lines at the process's end: exit() runs this destructor (the
// DLL is pinned once lines wait, so no dlclose does). The other threads still
// run, and the flush takes the locks as any other does.
#include "log_sink.h"

namespace {

struct FlushAtExit {
    ~FlushAtExit() {
        if (vobrin::LogSink* sink = vobrin::LogSink::Existing()) {
            sink->Flush();
        }
    }
};

const FlushAtExit g_flushAtExit;

}  // namespace

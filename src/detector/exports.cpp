// The module's two exports.
#include <memory>
#include <new>

#include "detector/detect_faker_impl.h"
#include "vorn/detect_faker.h"

extern "C" int32_t VORN_CALL CreateObject(IDetectFaker** ppDetector) {
    if (ppDetector == nullptr) {
        return 0;
    }
    try {
        // Owned until handed out: running out of memory in the icon module's
        // load frees it again.
        std::unique_ptr<CDetectFakerImpl> pDetector(new CDetectFakerImpl());
        // A detector whose icon module did not load is handed out all the
        // same; Detect retries the load.
        pDetector->LoadIconModule();
        *ppDetector = pDetector.release();
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t VORN_CALL ReleaseObject(void* pDetector) {
    if (pDetector == nullptr) {
        return 0;
    }
    delete static_cast<CDetectFakerImpl*>(static_cast<IDetectFaker*>(pDetector));
    return 1;
}

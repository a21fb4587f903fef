/*
 * Logs the extension list's verdict on a path and hands it back; the list loads itself when first
 * asked.
 */
#include "detector/detect_faker_impl.h"
#include "logging/log.h"

bool CDetectFakerImpl::CheckExtensionDeception(const char16_t* path) {
    const bool found = m_extList.IsDecoyExtension(path);
    if (found) {
        LogInfo(kLogModule, u"检测到扩展诱骗行为,file=%s\n", path);
    } else {
        LogInfo(kLogModule, u"未检测到扩展诱骗行为,file=%s\n", path);
    }
    return found;
}

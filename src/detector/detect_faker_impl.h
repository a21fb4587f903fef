// The detector object handed out by CreateObject.
#pragma once

#include <cstdint>

#include "checks/extension_list.h"
#include "checks/icon_detector.h"
#include "vorn/detect_faker.h"

class CDetectFakerImpl final : public IDetectFaker {
  public:
    CDetectFakerImpl() = default;
    ~CDetectFakerImpl() = default;
    CDetectFakerImpl(const CDetectFakerImpl&) = delete;
    CDetectFakerImpl& operator=(const CDetectFakerImpl&) = delete;

    int32_t Detect(const VornChar* path, int32_t selection) override;

    // Loads the icon module and asks its factory for an icon detector; true
    // once one was obtained. Retried by every Detect until it succeeds.
    bool LoadIconModule();

    // The extension check (bit 1): a decoy extension in front of the last one.
    bool CheckExtensionDeception(const char16_t* path);
    // The icon check (bit 2), answered by the icon module.
    bool CheckIconDeception(const char16_t* path);

  private:
    void RunChecks(const char16_t* path, int32_t selection, int32_t& result);

    bool m_bIconLoaded = false;
    IIconDetector* m_pIconDetector = nullptr;
    ExtensionList m_extList;
};

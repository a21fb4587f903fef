// What the extension tests share: the list file of an install and the
// detector lines about it.
#pragma once

#include <string>
#include <string_view>

#include "install_tree.h"
#include "logging/log.h"

namespace vorn::test {

// The list file as the module names it.
inline std::u16string ListFilePath(const InstallTree& tree) {
    return tree.ModuleEngineDir() + u"pim\\extlist.dat";
}

inline void WriteListFile(const InstallTree& tree, std::string_view bytes) {
    WriteBytes(tree.PimDir() / "extlist.dat", bytes);
}

}  // namespace vorn::test

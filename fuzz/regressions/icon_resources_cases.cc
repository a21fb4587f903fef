// Resource trees that point back into themselves or past the file, and an
// executable's icon cut short.
#include "icon_samples.h"
#include "regressions/regression_case.h"
#include "resource_section.h"

std::vector<vorn::fuzz::RegressionCase> vorn::fuzz::RegressionCases() {
    using vorn::icon::ImageWithResources;
    using vorn::icon::ResourceSection;
    const ResourceSection resources =
        ResourceSection().Add(14, 1, std::string("\0\0\1\0\1\0", 6)).Add(3, 1, "image");
    const vorn::pe::PeBuilder image = ImageWithResources(resources);
    const uint32_t tree = image.RawDataOffset(1);
    const std::string document = vorn::icon::DocumentIconExecutable();
    return {
        {"document_icon_executable", document},
        {"document_icon_cut_short", document.substr(0, document.size() - 100)},
        // The first type's entry leads back to the root directory.
        {"type_entry_leads_to_root",
         ImageWithResources(resources).PokeU32(tree + 20, 0x80000000u).Build()},
        {"data_entry_size_past_end",
         ImageWithResources(resources)
             .PokeU32(tree + resources.DataEntryOffset(0) + 4, 0xFFFFFFFFu)
             .Build()},
        {"data_entry_rva_wraps", ImageWithResources(resources)
                                     .PokeU32(tree + resources.DataEntryOffset(0), 0xFFFFFFF0u)
                                     .Build()},
        {"entry_counts_past_end",
         ImageWithResources(resources).PokeU32(tree + 12, 0xFFFFFFFFu).Build()},
    };
}

// Files on the edges of the evidence: a first section that wraps (the entry
// point then lies in it without wrapping), an image without sections, a
// second image in the first one's headers, one whose characteristics lie
// past the end, and files that are no PE image at all.
#include "pe_builder.h"
#include "regressions/regression_case.h"

using vorn::pe::PeBuilder;

std::vector<vorn::fuzz::RegressionCase> vorn::fuzz::RegressionCases() {
    const PeBuilder plain = PeBuilder::Image32().FileAlignment(0x40).Section(0x1000, 0x40);
    std::string cutSecond = plain.Build() + plain.Build();
    cutSecond.resize(plain.Build().size() + plain.NtHeadersOffset() + 12);
    return {
        {"first_section_wraps",
         PeBuilder::Image32().Section(0xFFFFF000u, 0x2000).EntryPoint(0xFFFFF800u).Build()},
        {"no_sections", PeBuilder::Image32().Build()},
        {"bound_appended", PeBuilder(plain).AppendImage(plain).Build()},
        {"bound_in_section", PeBuilder::Image32()
                                 .FileAlignment(0x40)
                                 .SectionHoldingImage(0x1000, 0x1000, plain, 0x10, 0x10)
                                 .Build()},
        {"second_image_characteristics_cut", cutSecond},
        {"zip_like", std::string("PK\x03\x04", 4) + std::string(300, 'z')},
        {"empty", ""},
    };
}

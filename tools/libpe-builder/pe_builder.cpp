/*
 * The setters only record a plan, and Build turns that plan into bytes: headers first, then raw
 * data, appended bytes and finally the overrides. The offset methods compute positions from the
 * same members, so callers can ask where something lands without building, and Build uses them
 * too, which keeps the section headers and the placed data in agreement. Build changes no member,
 * so it can be called again after more setters.
 */
#include "pe_builder.h"

#include <algorithm>

namespace vorn::pe {

namespace {

constexpr uint32_t kDosHeaderSize = 64;
constexpr uint32_t kFileHeaderOffset = 4;  // after "PE\0\0"
constexpr uint32_t kOptionalHeaderOffset = 24;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kSectionAlignment = 0x1000;

// Lengthens but never shortens, so it can be called with an offset already covered. Skipped header
// fields read as zero because of this fill.
void Grow(std::string& bytes, size_t size) {
    if (bytes.size() < size) {
        bytes.resize(size, '\0');
    }
}

// Writes the lowest byte first on any host: 0x014C with width 2 becomes 4C 01. Bits above the
// width are dropped, and a write past the end grows the buffer first.
void Put(std::string& bytes, size_t offset, uint64_t value, size_t width) {
    Grow(bytes, offset + width);
    for (size_t i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void Put16(std::string& bytes, size_t offset, uint32_t value) {
    Put(bytes, offset, value, 2);
}
void Put32(std::string& bytes, size_t offset, uint64_t value) {
    Put(bytes, offset, value, 4);
}
void Put64(std::string& bytes, size_t offset, uint64_t value) {
    Put(bytes, offset, value, 8);
}

// Rounds up to a multiple: 0x1001 by 0x1000 gives 0x2000, while 0x2000 stays. An alignment of 0 or
// 1 returns the value unchanged, which also keeps FileAlignment(0) from dividing by zero.
uint64_t AlignUp(uint64_t value, uint64_t alignment) {
    if (alignment <= 1) {
        return value;
    }
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

PeBuilder PeBuilder::Image32() {
    return PeBuilder(false);
}
PeBuilder PeBuilder::Image64() {
    return PeBuilder(true);
}

PeBuilder& PeBuilder::Section(uint32_t virtualAddress, uint32_t virtualSize, std::string_view raw) {
    m_sections.push_back(PlannedSection{virtualAddress, virtualSize, std::string(raw)});
    return *this;
}

PeBuilder& PeBuilder::SectionHoldingImage(uint32_t virtualAddress, uint32_t virtualSize,
                                          const PeBuilder& inner, uint32_t at, uint32_t after) {
    std::string raw(at, '\0');
    // The inner image is built here and copied, so later changes to the inner builder do not reach
    // this section. The virtual size stays as the caller gave it, whatever the raw size comes to.
    raw += inner.Build();
    raw.append(after, '\0');
    return Section(virtualAddress, virtualSize, raw);
}

PeBuilder& PeBuilder::EntryPoint(uint32_t rva) {
    m_entryPoint = rva;
    return *this;
}

PeBuilder& PeBuilder::NtHeadersAt(uint32_t offset) {
    // A smaller offset would put the NT headers over the DOS header, whose last four bytes, at 60,
    // hold e_lfanew.
    m_ntOffset = std::max(offset, kDosHeaderSize);
    return *this;
}

PeBuilder& PeBuilder::FileAlignment(uint32_t alignment) {
    m_fileAlignment = alignment;
    return *this;
}

PeBuilder& PeBuilder::Append(std::string_view bytes) {
    m_appended += bytes;
    return *this;
}

PeBuilder& PeBuilder::AppendImage(const PeBuilder& other) {
    return Append(other.Build());
}

PeBuilder& PeBuilder::PokeLfaNew(int32_t value) {
    // Only recorded: Build still lays the headers out at m_ntOffset and replaces the field at the
    // end.
    m_lfaNew = value;
    return *this;
}

PeBuilder& PeBuilder::PokeNumberOfSections(uint16_t value) {
    m_numberOfSections = value;
    return *this;
}

PeBuilder& PeBuilder::PokeSizeOfOptionalHeader(uint16_t value) {
    m_sizeOfOptionalHeader = value;
    return *this;
}

PeBuilder& PeBuilder::PokeU16(uint32_t offset, uint16_t value) {
    // Pokes are kept in call order, so where two overlap the later one wins.
    m_pokes.push_back(Poke{offset, value, 2});
    return *this;
}

PeBuilder& PeBuilder::PokeU32(uint32_t offset, uint32_t value) {
    m_pokes.push_back(Poke{offset, value, 4});
    return *this;
}

uint32_t PeBuilder::Align(uint32_t value) const {
    return static_cast<uint32_t>(AlignUp(value, m_fileAlignment));
}

uint32_t PeBuilder::SectionTableOffset() const {
    // With the headers at 64 this is 64 + 24 + 224 = 312 for a 32-bit image and 328 for a 64-bit
    // one. It uses the real optional header size, not a poked one.
    return m_ntOffset + kOptionalHeaderOffset + OptionalHeaderSize();
}

uint32_t PeBuilder::HeadersEnd() const {
    return SectionTableOffset() + kSectionHeaderSize * static_cast<uint32_t>(m_sections.size());
}

// Replays the layout from the end of the headers up to the wanted section. For a 32-bit image with
// raw sizes 0x10 and 0x300, the headers end at 392, so the sections start at 0x200 and 0x400. An
// index past the last section gives 0.
uint32_t PeBuilder::RawDataOffset(size_t index) const {
    uint32_t cursor = HeadersEnd();
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const std::string& raw = m_sections[i].raw;
        // A section without raw data takes no file space and reports offset 0; the next one starts
        // where it would have without it.
        if (raw.empty()) {
            if (i == index) {
                return 0;
            }
            continue;
        }
        cursor = Align(cursor);
        if (i == index) {
            return cursor;
        }
        cursor += Align(static_cast<uint32_t>(raw.size()));
    }
    return 0;
}

std::string PeBuilder::Build() const {
    // Sized to end exactly at the NT offset, so that the signature appended below lands where
    // e_lfanew points.
    std::string bytes(m_ntOffset, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    Put32(bytes, 60, m_ntOffset);

    const uint32_t nt = m_ntOffset;
    // The explicit length keeps the two zero bytes, which a plain C string append would stop at.
    bytes.append("PE\0\0", 4);

    const uint32_t fileHeader = nt + kFileHeaderOffset;
    Put16(bytes, fileHeader + 0, m_is64 ? 0x8664 : 0x014C);  // Machine
    Put16(bytes, fileHeader + 2, static_cast<uint32_t>(m_sections.size()));
    Put16(bytes, fileHeader + 16, OptionalHeaderSize());
    // An executable image; 32-bit machine or large-address aware.
    Put16(bytes, fileHeader + 18, m_is64 ? 0x0022 : 0x0102);

    const uint32_t headersSize = Align(HeadersEnd());
    // Kept in 64 bits so that address plus size cannot wrap. The headers set the minimum; a
    // section at 0x2000 of size 0x100 raises it to 0x3000. Taking the maximum lets sections come
    // in any address order.
    uint64_t imageEnd = AlignUp(headersSize, kSectionAlignment);
    uint32_t sizeOfCode = 0;
    for (const PlannedSection& section : m_sections) {
        imageEnd = std::max(
            imageEnd,
            AlignUp(uint64_t{section.virtualAddress} + section.virtualSize, kSectionAlignment));
    }
    if (!m_sections.empty()) {
        // Only the first section counts, as it is the only one flagged as code below.
        sizeOfCode = Align(static_cast<uint32_t>(m_sections[0].raw.size()));
    }

    const uint32_t opt = nt + kOptionalHeaderOffset;
    Put16(bytes, opt + 0, m_is64 ? 0x020B : 0x010B);  // Magic
    bytes[opt + 2] = 14;                              // linker version
    Put32(bytes, opt + 4, sizeOfCode);
    const uint32_t entry =
        m_entryPoint ? *m_entryPoint : (m_sections.empty() ? 0 : m_sections[0].virtualAddress);
    Put32(bytes, opt + 16, entry);
    Put32(bytes, opt + 20, m_sections.empty() ? 0 : m_sections[0].virtualAddress);  // BaseOfCode
    // The 64-bit base is eight bytes wide and starts four bytes earlier; from offset 32 to the
    // subsystem both formats share their offsets.
    if (m_is64) {
        Put64(bytes, opt + 24, 0x140000000ull);  // ImageBase
    } else {
        Put32(bytes, opt + 28, 0x00400000);  // ImageBase
    }
    Put32(bytes, opt + 32, kSectionAlignment);
    Put32(bytes, opt + 36, m_fileAlignment);
    Put16(bytes, opt + 40, 6);  // operating system version 6.0
    Put16(bytes, opt + 48, 6);  // subsystem version 6.0
    // An end of 0x100000000 or more does not fit the field and is stored as 0xFFFFFFFF.
    Put32(bytes, opt + 56, std::min<uint64_t>(imageEnd, 0xFFFFFFFFu));  // SizeOfImage
    Put32(bytes, opt + 60, headersSize);
    Put16(bytes, opt + 68, 3);  // console subsystem
    // Stack and heap reserve and commit, then the sixteen data directories.
    if (m_is64) {
        // These four sizes are eight bytes each here and four in the 32-bit form, which is why the
        // directory count moves from 92 to 108.
        Put64(bytes, opt + 72, 0x100000);
        Put64(bytes, opt + 80, 0x1000);
        Put64(bytes, opt + 88, 0x100000);
        Put64(bytes, opt + 96, 0x1000);
        Put32(bytes, opt + 108, 16);
    } else {
        Put32(bytes, opt + 72, 0x100000);
        Put32(bytes, opt + 76, 0x1000);
        Put32(bytes, opt + 80, 0x100000);
        Put32(bytes, opt + 84, 0x1000);
        Put32(bytes, opt + 92, 16);
    }
    // Leaves all sixteen directories zero and makes the file reach the section table even when
    // there are no sections.
    Grow(bytes, SectionTableOffset());

    for (size_t i = 0; i < m_sections.size(); ++i) {
        const PlannedSection& section = m_sections[i];
        const size_t header = SectionTableOffset() + kSectionHeaderSize * i;
        Grow(bytes, header + kSectionHeaderSize);
        const std::string name = i == 0 ? ".text" : ".sec" + std::to_string(i);
        // The name field holds eight bytes: shorter names keep the zero fill behind them, and
        // longer ones are cut without a terminator.
        std::copy_n(name.begin(), std::min<size_t>(name.size(), 8),
                    bytes.begin() + static_cast<ptrdiff_t>(header));
        Put32(bytes, header + 8, section.virtualSize);
        Put32(bytes, header + 12, section.virtualAddress);
        if (!section.raw.empty()) {
            Put32(bytes, header + 16, Align(static_cast<uint32_t>(section.raw.size())));
            Put32(bytes, header + 20, RawDataOffset(i));
        }
        // Code for the first section, initialised data for the others.
        Put32(bytes, header + 36, i == 0 ? 0x60000020u : 0xC0000040u);
    }

    for (size_t i = 0; i < m_sections.size(); ++i) {
        const std::string& raw = m_sections[i].raw;
        if (raw.empty()) {
            continue;
        }
        const uint32_t at = RawDataOffset(i);
        // The buffer must end exactly at the offset written in the section header before the raw
        // bytes are added.
        Grow(bytes, at);
        bytes.resize(at);
        bytes += raw;
        // Padding the last section too means appended bytes start at an aligned offset; 0x10 raw
        // bytes fill 0x200 by default.
        Grow(bytes, at + Align(static_cast<uint32_t>(raw.size())));
    }
    bytes += m_appended;

    // The overrides come after all layout is done, so they change bytes and never positions.
    if (m_lfaNew) {
        Put32(bytes, 60, static_cast<uint32_t>(*m_lfaNew));
    }
    if (m_numberOfSections) {
        Put16(bytes, fileHeader + 2, *m_numberOfSections);
    }
    if (m_sizeOfOptionalHeader) {
        Put16(bytes, fileHeader + 16, *m_sizeOfOptionalHeader);
    }
    // Last of all, so a poke also beats the named overrides. One past the end grows the file
    // beyond the appended bytes.
    for (const Poke& poke : m_pokes) {
        Put(bytes, poke.offset, poke.value, poke.width);
    }
    return bytes;
}

}  // namespace vorn::pe

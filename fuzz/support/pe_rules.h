// The answers of the two PE checks for a file's bytes, restated from their
// rules in the plainest way: every offset a signed 64-bit number, every read
// tested against the size first, every byte visited in turn. The fuzz targets
// compare the module with these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorn::fuzz::rules {

struct Bytes {
    const uint8_t* data;
    int64_t size;

    bool Has(int64_t offset, int64_t length) const {
        return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
    }
    uint32_t U8(int64_t offset) const { return data[offset]; }
    uint32_t U16(int64_t offset) const { return U8(offset) | U8(offset + 1) << 8; }
    uint32_t U32(int64_t offset) const { return U16(offset) | U16(offset + 2) << 16; }
    int64_t I32(int64_t offset) const { return static_cast<int32_t>(U32(offset)); }
};

// The second-header scan: for i from 0 while i + 64 < n, an "MZ" at i whose
// signed e_lfanew e (at i + 60) has 0 <= e <= n and e + i + 10 < n, and
// "PE\0\0" at i + e. The offset of the first such i.
inline std::optional<int64_t> SecondPeHeader(Bytes region) {
    const int64_t n = region.size;
    for (int64_t i = 0; i + 64 < n; ++i) {
        if (region.U8(i) != 'M' || region.U8(i + 1) != 'Z') {
            continue;
        }
        const int64_t e = region.I32(i + 60);
        if (e >= 0 && e <= n && e + i + 10 < n && region.U8(i + e) == 'P' &&
            region.U8(i + e + 1) == 'E' && region.U8(i + e + 2) == 0 && region.U8(i + e + 3) == 0) {
            return i;
        }
    }
    return std::nullopt;
}

// What GetPeInfo reads when every byte of it lies in the file.
struct PeHeaders {
    uint32_t numberOfSections;
    uint32_t entryPoint;
    int64_t tableOffset;
};

// DOS header (64 bytes), e_lfanew >= 0, the NT headers through
// AddressOfEntryPoint (44 bytes), and the section table after the optional
// header of SizeOfOptionalHeader bytes: nothing unless all of it is inside.
inline std::optional<PeHeaders> ReadableHeaders(Bytes file) {
    if (!file.Has(0, 64)) {
        return std::nullopt;
    }
    const int64_t nt = file.I32(60);
    if (nt < 0 || !file.Has(nt, 44)) {
        return std::nullopt;
    }
    PeHeaders headers{file.U16(nt + 6), file.U32(nt + 40), nt + 24 + file.U16(nt + 20)};
    if (!file.Has(headers.tableOffset, 40 * int64_t{headers.numberOfSections})) {
        return std::nullopt;
    }
    return headers;
}

// The entry-point check: no anomaly when the headers cannot be read; an
// anomaly without sections; otherwise the entry point outside the first
// section's [VirtualAddress, VirtualAddress + VirtualSize), the end taken
// modulo 2^32.
inline bool EntryPointAnomaly(Bytes file) {
    const std::optional<PeHeaders> headers = ReadableHeaders(file);
    if (!headers) {
        return false;
    }
    if (headers->numberOfSections == 0) {
        return true;
    }
    const uint32_t virtualSize = file.U32(headers->tableOffset + 8);
    const uint32_t virtualAddress = file.U32(headers->tableOffset + 12);
    const uint32_t end =
        static_cast<uint32_t>((uint64_t{virtualAddress} + virtualSize) % (1ull << 32));
    return headers->entryPoint < virtualAddress || headers->entryPoint >= end;
}

// The bound-executable check: the region from e_lfanew + 248 + 40 *
// NumberOfSections to the end of the file, scanned; nothing found when the
// file is too short for e_lfanew or NumberOfSections, or the region is empty.
inline bool Bound(Bytes file) {
    if (!file.Has(60, 4)) {
        return false;
    }
    const int64_t nt = file.I32(60);
    if (nt < 0 || !file.Has(nt + 6, 2)) {
        return false;
    }
    const int64_t start = nt + 248 + 40 * int64_t{file.U16(nt + 6)};
    if (start >= file.size) {
        return false;
    }
    return SecondPeHeader(Bytes{file.data + start, file.size - start}).has_value();
}

}  // namespace vorn::fuzz::rules

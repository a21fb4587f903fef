// Plain restatements of the two PE checks' rules over a byte string, with
// every index tested against the string's size before use: what the checks
// must answer for any file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorn::test::reference {

inline bool Has(const std::string& bytes, int64_t offset, int64_t length) {
    return offset >= 0 && length >= 0 && offset + length <= static_cast<int64_t>(bytes.size());
}

inline uint32_t U32(const std::string& bytes, int64_t offset) {
    uint32_t value = 0;
    for (int k = 3; k >= 0; --k) {
        value = (value << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(offset + k)]);
    }
    return value;
}
inline uint16_t U16(const std::string& bytes, int64_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[static_cast<size_t>(offset)]) |
                                 static_cast<uint8_t>(bytes[static_cast<size_t>(offset + 1)]) << 8);
}
inline int32_t I32(const std::string& bytes, int64_t offset) {
    return static_cast<int32_t>(U32(bytes, offset));
}

// The scan loop as its rule states it, byte after byte: the offset of the
// first match in `region`.
inline std::optional<int64_t> FindSecondPeHeader(const std::string& region) {
    const int64_t n = static_cast<int64_t>(region.size());
    for (int64_t i = 0; i + 64 < n; ++i) {
        if (region[static_cast<size_t>(i)] != 'M' || region[static_cast<size_t>(i + 1)] != 'Z') {
            continue;
        }
        const int64_t e = I32(region, i + 60);
        if (e >= 0 && e <= n && e + i + 10 < n && U32(region, i + e) == 0x00004550u) {
            return i;
        }
    }
    return std::nullopt;
}

// The entry-point check's answer for a file with these bytes: no anomaly
// when the headers cannot be read.
inline bool EntryPointAnomaly(const std::string& file) {
    if (!Has(file, 0, 64)) {
        return false;
    }
    const int64_t lfaNew = I32(file, 60);
    if (lfaNew < 0 || !Has(file, lfaNew, 44)) {
        return false;
    }
    const int64_t count = U16(file, lfaNew + 6);
    const int64_t table = lfaNew + 24 + U16(file, lfaNew + 20);
    if (!Has(file, table, 40 * count)) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    const uint32_t entry = U32(file, lfaNew + 40);
    const uint32_t vs = U32(file, table + 8);
    const uint32_t va = U32(file, table + 12);
    return entry < va || entry >= static_cast<uint32_t>(va + vs);
}

// The bound-executable check's answer for a file with these bytes.
inline bool Bound(const std::string& file) {
    if (!Has(file, 0, 64)) {
        return false;
    }
    const int64_t lfaNew = I32(file, 60);
    if (lfaNew < 0 || !Has(file, lfaNew + 6, 2)) {
        return false;
    }
    const int64_t start = lfaNew + 248 + 40 * int64_t{U16(file, lfaNew + 6)};
    const int64_t length = static_cast<int64_t>(file.size()) - start;
    if (length <= 0) {
        return false;
    }
    return FindSecondPeHeader(file.substr(static_cast<size_t>(start))).has_value();
}

}  // namespace vorn::test::reference

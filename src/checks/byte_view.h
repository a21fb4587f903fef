// The one way the checks read the bytes of an examined file: a pointer and a
// length over the mapped file, trusted only for that span. Every read names a
// file offset and answers nothing when not all of its bytes lie inside; the
// test subtracts from the trusted end, so no offset from the file is ever
// added to the pointer before it has been found to fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace vorn::checks {

class ByteView {
  public:
    constexpr ByteView() = default;
    constexpr ByteView(const uint8_t* data, uint64_t size)
        : m_data(data), m_size(data != nullptr ? size : 0) {}

    const uint8_t* Data() const { return m_data; }
    uint64_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }

    // Do the `length` bytes at `offset` all lie inside?
    bool Contains(uint64_t offset, uint64_t length) const {
        return length <= m_size && offset <= m_size - length;
    }

    // The `length` bytes at `offset`, when they all lie inside.
    std::optional<ByteView> Sub(uint64_t offset, uint64_t length) const {
        if (!Contains(offset, length)) {
            return std::nullopt;
        }
        return ByteView(m_data + offset, length);
    }

    std::optional<uint8_t> ReadU8(uint64_t offset) const { return Read<uint8_t>(offset); }
    // Little-endian, as every field of a PE image.
    std::optional<uint16_t> ReadU16(uint64_t offset) const { return Read<uint16_t>(offset); }
    std::optional<uint32_t> ReadU32(uint64_t offset) const { return Read<uint32_t>(offset); }
    std::optional<int32_t> ReadI32(uint64_t offset) const {
        const std::optional<uint32_t> value = ReadU32(offset);
        if (!value) {
            return std::nullopt;
        }
        int32_t signedValue;
        std::memcpy(&signedValue, &*value, sizeof signedValue);
        return signedValue;
    }

    // The offset of the first byte `value` in [from, end), with `end` capped at
    // the view's size; nothing when there is none.
    std::optional<uint64_t> Find(uint8_t value, uint64_t from, uint64_t end) const {
        if (end > m_size) {
            end = m_size;
        }
        if (from >= end) {
            return std::nullopt;
        }
        // The span lies inside the mapped view, so its length fits a size_t.
        const void* hit = std::memchr(m_data + from, value, static_cast<size_t>(end - from));
        if (hit == nullptr) {
            return std::nullopt;
        }
        return static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - m_data);
    }

  private:
    // The bytes are assembled little-endian, whatever the host's byte order.
    template <typename T>
    std::optional<T> Read(uint64_t offset) const {
        if (!Contains(offset, sizeof(T))) {
            return std::nullopt;
        }
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, m_data + offset, sizeof(T));
        uint64_t value = 0;
        for (size_t i = sizeof(T); i-- > 0;) {
            value = (value << 8) | bytes[i];
        }
        return static_cast<T>(value);
    }

    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

}  // namespace vorn::checks

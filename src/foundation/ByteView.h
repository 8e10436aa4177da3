#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace partiscope {

using Bytes = std::vector<std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

/// A little-endian view of bytes from a disk that cannot see past its bounds: a field outside them reads as 0, and a
/// sub-view outside them is empty. It owns nothing.
class ByteView {
public:
    ByteView() = default;
    ByteView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    ByteView(MutableBytes bytes) : bytes_(bytes) {}
    ByteView(const Bytes& bytes) : bytes_(bytes) {}

    std::size_t Size() const { return bytes_.size(); }
    bool Empty() const { return bytes_.empty(); }
    std::span<const std::uint8_t> Span() const { return bytes_; }
    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

    bool Has(std::uint64_t offset, std::uint64_t length) const { return offset <= Size() && length <= Size() - offset; }
    ByteView Sub(std::uint64_t offset, std::uint64_t length) const {
        return Has(offset, length) ? ByteView(bytes_.subspan(offset, length)) : ByteView();
    }
    /// What there is of the range.
    ByteView Clipped(std::uint64_t offset, std::uint64_t length) const {
        return offset <= Size() ? Sub(offset, std::min<std::uint64_t>(length, Size() - offset)) : ByteView();
    }
    ByteView From(std::uint64_t offset) const { return Clipped(offset, Size()); }

    std::uint8_t U8(std::size_t offset) const { return Field<std::uint8_t>(offset); }
    std::uint16_t U16(std::size_t offset) const { return Field<std::uint16_t>(offset); }
    std::uint32_t U32(std::size_t offset) const { return Field<std::uint32_t>(offset); }
    std::uint64_t U64(std::size_t offset) const { return Field<std::uint64_t>(offset); }
    /// A field of 0 to 8 bytes.
    std::uint64_t Unsigned(std::size_t offset, std::size_t width) const {
        std::uint64_t value = 0;
        if (Has(offset, width)) {
            const std::uint8_t* field = bytes_.data() + offset;
#pragma GCC unroll 8
            for (std::size_t i = 0; i < width; ++i)
                value |= std::uint64_t{field[i]} << (8 * i);
        }
        return value;
    }

private:
    template <class T>
    T Field(std::size_t offset) const {
        return static_cast<T>(Unsigned(offset, sizeof(T)));
    }

    std::span<const std::uint8_t> bytes_;
};

/// Rounds up. `unit` is not 0.
constexpr std::uint64_t UnitsFor(std::uint64_t bytes, std::uint64_t unit) {
    return bytes / unit + (bytes % unit != 0 ? 1 : 0);
}

constexpr std::size_t PageBytes = 4096;

/// `size` bytes of `memory` that begin on a page, where the system copies large blocks from its page cache several
/// times faster than to an address that is not aligned as the cache is. `memory` is resized for that.
inline MutableBytes PageAligned(Bytes& memory, std::size_t size) {
    memory.resize(size + PageBytes);
    const auto misalignment = reinterpret_cast<std::uintptr_t>(memory.data()) % PageBytes;
    return MutableBytes(memory).subspan(misalignment == 0 ? 0 : PageBytes - misalignment, size);
}

} // namespace partiscope

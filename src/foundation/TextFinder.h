#pragma once

#include "foundation/ByteView.h"

#include <array>
#include <optional>
#include <string>

namespace partiscope {

/// Finds a text among bytes without regard to case, in any script. The bytes are taken to be UTF-8.
class TextFinder {
public:
    /// `pattern` is not empty.
    explicit TextFinder(std::string_view pattern);

    /// Every match has this many bytes.
    std::size_t Length() const { return length_; }
    std::optional<std::size_t> FindTextNoCase(ByteView block) const;

private:
    /// The bits that every spelling of the pattern shares in the byte at `Offset`.
    struct Sieve {
        std::size_t Offset = 0;
        std::uint8_t Mask = 0;
        std::uint8_t Value = 0;
    };

    Sieve SieveAt(std::size_t offset) const;
    bool MayStartAmong(const std::uint8_t* bytes) const;
    bool MatchesAt(std::string_view text) const;

    /// For each character of the pattern, its forms in the different cases.
    std::vector<std::vector<std::string>> spellings_;
    std::size_t length_ = 0;
    std::array<Sieve, 3> sieves_;
};

} // namespace partiscope

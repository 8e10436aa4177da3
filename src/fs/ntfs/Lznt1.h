#pragma once

#include "foundation/ByteView.h"

namespace partiscope {

/// Decodes the compression units of NTFS. One decoder serves any number of units, one at a time.
class LzntDecoder {
public:
    /// Fills all of `plain`, with zeros where `packed` gives nothing. False when the data is damaged; `plain` then
    /// holds what could be decoded.
    bool LzntDecompressUnit(ByteView packed, MutableBytes plain);
    /// After a damaged unit: whether it stopped at a header that is no chunk's, at a chunk that `packed` does not hold
    /// whole, or at a stored chunk that is short but not the last, so that zeros stand for the rest of what the unit
    /// held.
    bool Cut() const { return cut_; }
    /// What was left of `packed`, from the end mark on, when the last unit ended before `plain` was full.
    ByteView Unread() const { return unread_; }

private:
    /// Decodes into `unit_` from `start` on and returns the number of bytes that the chunk gave.
    std::size_t DecodeChunk(ByteView chunk, std::size_t start);

    /// Both have spare room at the end, so that the inner loop can copy whole words without looking.
    Bytes chunk_;
    Bytes unit_;
    ByteView unread_;
    bool damaged_ = false;
    bool cut_ = false;
};

} // namespace partiscope

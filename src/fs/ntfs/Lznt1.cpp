#include "fs/ntfs/Lznt1.h"

#include <bit>
#include <cstring>

namespace partiscope {
namespace {

constexpr std::size_t ChunkBytes = 4096;
constexpr std::uint16_t CompressedFlag = 0x8000;
constexpr std::uint16_t SignatureMask = 0x7000;
/// Every chunk header has it, packed or stored.
constexpr std::uint16_t Signature = 0x3000;
constexpr std::uint16_t LengthMask = 0x0FFF;
/// The most that one step reads or writes beyond what it uses: eight literals, then a word of a reference.
constexpr std::size_t Word = 16;
constexpr std::size_t Spare = 8 + Word;

/// Source and destination overlap when a pattern repeats, so the copy has to go forwards.
void CopyBackReference(std::uint8_t* out, std::size_t offset, std::size_t length) {
    const std::uint8_t* from = out - offset;
    if (offset >= Word) {
        std::memcpy(out, from, Word);
        for (std::size_t i = Word; i < length; i += Word)
            std::memcpy(out + i, from + i, Word);
    } else if (offset == 1) {
        std::memset(out, *from, length);
    } else {
        for (std::size_t i = 0; i < length; ++i)
            out[i] = from[i];
    }
}

} // namespace

bool LzntDecoder::LzntDecompressUnit(ByteView packed, MutableBytes plain) {
    chunk_.resize(ChunkBytes + Spare);
    unit_.resize(std::max(unit_.size(), plain.size() + ChunkBytes + Spare));
    damaged_ = false;
    cut_ = false;

    std::size_t done = 0;
    for (std::uint16_t header = packed.U16(0); header != 0 && done < plain.size(); header = packed.U16(0)) {
        if ((header & SignatureMask) != Signature) {
            cut_ = true;
            break;
        }
        const std::size_t length = (header & LengthMask) + 1U;
        // Only the last chunk is stored shorter than it unpacks. Elsewhere a turned bit has made a packed chunk of it,
        // or has moved the next header: neither its bytes nor where the next chunk begins can be trusted.
        const bool shortStored = (header & CompressedFlag) == 0 && length < ChunkBytes;
        if (shortStored && packed.U16(2 + length) != 0 && done + ChunkBytes < plain.size()) {
            cut_ = true;
            break;
        }
        const ByteView chunk = packed.Clipped(2, length);
        cut_ |= chunk.Size() < length;

        std::size_t produced = chunk.Size();
        // A chunk that fills all its room could not have shrunk, so it is kept as it is, whatever its flag says.
        if ((header & CompressedFlag) != 0 && length < ChunkBytes)
            produced = DecodeChunk(chunk, done);
        else
            std::ranges::copy(chunk.Span(), &unit_[done]);
        std::fill(&unit_[done + produced], &unit_[done + ChunkBytes], 0);
        done += ChunkBytes;
        packed = packed.From(2 + length);
    }
    unread_ = done < plain.size() ? packed : ByteView();
    done = std::min(done, plain.size());
    std::copy_n(unit_.begin(), done, plain.begin());
    std::ranges::fill(plain.subspan(done), 0);
    return !damaged_ && !cut_;
}

std::size_t LzntDecoder::DecodeChunk(ByteView chunk, std::size_t start) {
    std::ranges::copy(chunk.Span(), chunk_.begin());
    const std::uint8_t* in = chunk_.data();
    const std::uint8_t* const end = in + chunk.Size();
    std::uint8_t* const out = &unit_[start];

    std::size_t position = 0;
    // A set bit marks a token, a clear one a literal; the bit above the eight flags marks the end of their group.
    constexpr unsigned GroupEnd = 0x100;
    unsigned flags = 1;
    // The further into the chunk, the more of a token's bits go to the offset.
    unsigned lengthBits = 12;
    std::size_t reach = 16;
    while (in < end) {
        if (flags == 1)
            flags = *in++ | GroupEnd;

        const std::size_t literals = std::min<std::size_t>(std::countr_zero(flags), end - in);
        std::memcpy(out + position, in, 8);
        in += literals;
        position += literals;
        flags >>= literals;
        // Too much output, or half a token.
        if (position > ChunkBytes || (end - in == 1 && flags != 1)) {
            damaged_ = true;
            return std::min(position, ChunkBytes);
        }
        if (flags == 1 || in == end)
            continue;

        for (; position > reach; reach *= 2)
            --lengthBits;
        const unsigned token = in[0] | unsigned{in[1]} << 8;
        in += 2;
        flags >>= 1;
        const std::size_t offset = (token >> lengthBits) + 1;
        std::size_t length = (token & ((1U << lengthBits) - 1)) + 3;
        if (offset > position || length > ChunkBytes - position) {
            damaged_ = true;
            if (offset > start + position)
                continue;
            length = std::min(length, ChunkBytes - position);
        }
        CopyBackReference(out + position, offset, length);
        position += length;
    }
    return position;
}

} // namespace partiscope

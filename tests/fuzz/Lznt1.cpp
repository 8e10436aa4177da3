// The input is the size of the plain unit, less one, in two bytes, and then the packed unit.

#include "fs/ntfs/Lznt1.h"

#include "Target.h"

#include <bit>
#include <optional>

namespace partiscope {
namespace {

constexpr std::size_t ChunkBytes = 4096;

/// Byte by byte, with none of the real decoder's short cuts. Empty when the chunk is damaged.
std::optional<Bytes> NaiveChunk(ByteView chunk) {
    Bytes plain;
    for (std::size_t at = 0; at < chunk.Size();) {
        const unsigned flags = chunk.U8(at++);
        for (unsigned bit = 0; bit < 8 && at < chunk.Size(); ++bit) {
            if ((flags >> bit & 1) == 0) {
                plain.push_back(chunk.U8(at++));
                continue;
            }
            if (plain.empty() || plain.size() > ChunkBytes || !chunk.Has(at, 2))
                return std::nullopt;
            const std::size_t lengthBits = 16 - std::max<std::size_t>(4, std::bit_width(plain.size() - 1));
            const std::size_t offset = (chunk.U16(at) >> lengthBits) + 1;
            if (offset > plain.size())
                return std::nullopt;
            for (unsigned left = chunk.U16(at) % (1U << lengthBits) + 3; left > 0; --left)
                plain.push_back(plain[plain.size() - offset]);
            at += 2;
        }
    }
    return plain.size() <= ChunkBytes ? std::optional(plain) : std::nullopt;
}

std::optional<Bytes> NaiveUnit(ByteView packed, std::size_t size) {
    Bytes plain;
    while (packed.U16(0) != 0 && plain.size() < size) {
        const std::size_t length = packed.U16(0) % ChunkBytes + 1;
        const ByteView stored = packed.Sub(2, length);
        // A chunk of full length is stored, whatever its flag.
        const bool isPacked = packed.U16(0) >= 0x8000 && length < ChunkBytes;
        auto chunk = isPacked ? NaiveChunk(stored) : Bytes(stored.Span().begin(), stored.Span().end());
        if (!packed.Has(2, length) || !chunk || (packed.U16(0) >> 12 & 7) != 3)
            return std::nullopt;
        // A short stored chunk ends its unit: one with another chunk after it, short of the unit's end, is damage.
        const bool shortStored = packed.U16(0) < 0x8000 && length < ChunkBytes;
        if (shortStored && packed.U16(2 + length) != 0 && plain.size() + ChunkBytes < size)
            return std::nullopt;
        chunk->resize(ChunkBytes);
        plain.insert(plain.end(), chunk->begin(), chunk->end());
        packed = packed.From(2 + length);
    }
    plain.resize(size);
    return plain;
}

} // namespace
} // namespace partiscope

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace partiscope;
    const ByteView input(std::span(data, size));
    const ByteView packed = input.From(2);
    Bytes plain(input.U16(0) + std::size_t{1}, 0xAA);
    const bool sound = LzntDecoder().LzntDecompressUnit(packed, plain);

    const auto expected = NaiveUnit(packed, plain.size());
    Require(sound == expected.has_value(), "damage is reported, and nothing else is");
    Require(!sound || plain == *expected, "both decoders give the same bytes");
    return 0;
}

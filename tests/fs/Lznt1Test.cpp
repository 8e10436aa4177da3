/*
 * Runs one decoder over a table of hand-packed LZNT1 units and compares the bytes, the return
 * value and the cut flag with those each row expects. Small helpers build the rows too long to
 * spell out: one pads text to a chunk, one puts a header before data, one joins pieces. The
 * decoder is shared, so the order of rows matters: state left by one unit would fail a later row.
 */
#include "fs/ntfs/Lznt1.h"

#include "support/VolumeBench.h"

namespace partiscope {
namespace {

// Pads with NULs to 4096 bytes, the plain size of a full chunk; longer text would be cut.
std::string Chunk(std::string text) {
    text.resize(4096);
    return text;
}

// The header goes in low byte first. Its low 12 bits hold the chunk's whole length less 3: 0x3FFF
// gives 0xFFF, so 4095 + 3 = 4098, two header bytes and 4096 of data.
Bytes WithHeader(std::uint16_t header, std::string_view data) {
    Bytes packed(2 + data.size());
    packed[0] = static_cast<std::uint8_t>(header);
    packed[1] = static_cast<std::uint8_t>(header >> 8);
    std::ranges::copy(data, packed.begin() + 2);
    return packed;
}

Bytes Join(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// In the first row, flag byte 0x08 makes the fourth item a reference. Token 0x2004 then has offset
// 2 + 1 = 3 and length 4 + 3 = 7, so "abc" grows to ten bytes, the copy reading bytes it has just
// written.
TEST(Lznt1, DecodesUnits) {
    const struct {
        const char* Name;
        Bytes Packed;
        // Only the start of the output; the loop expects zeros after it.
        std::string Plain;
        // The expected return value. False does not imply Cut: a reference before the start is
        // unsound, yet cuts nothing off.
        bool Sound;
        /// Zeros stand for what could not be found.
        bool Cut = false;
    } rows[] = {
        {"a reference that overlaps itself", {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x04, 0x20}, "abcabcabca", true},
        {"a run that fills the chunk", {0x03, 0xB0, 0x02, 'a', 0xFC, 0x0F}, std::string(4096, 'a'), true},
        {"offsets get a fifth bit after 16 bytes",
         {0x06, 0xB0, 0x0C, 'x', 'a', 0x0C, 0x00, 0x00, 0x80},
         'x' + std::string(16, 'a') + "xaa",
         true},
        {"short chunks are padded, and the last may be stored",
         {0x01, 0xB0, 0x00, 'a', 0x01, 0x30, 'b', 'c'},
         Chunk("a") + "bc",
         true},
        {"a zero header ends the unit", {0x00, 0x30, 'a', 0, 0, 0x00, 0x30, 'b'}, "a", true},
        {"more chunks than fit",
         {0x01, 0xB0, 0x00, 'a', 0x01, 0xB0, 0x00, 'b', 0x01, 0xB0, 0x00, 'c'},
         Chunk("a") + 'b',
         true},
        {"stored chunks of their whole length", Join(WithHeader(0x3FFF, Chunk("xy")), {0x00, 0x30, 'z'}),
         Chunk("xy") + 'z', true},
        {"a short stored chunk that the unit ends in",
         Join(WithHeader(0x3FFF, Chunk("xy")), {0x00, 0x30, 'z', 1, 0xB0}), Chunk("xy") + 'z', true},
        // A packed chunk whose flag has turned, or a stored one whose length has: where the next chunk begins is not
        // known.
        {"a short stored chunk before another", {0x01, 0x30, 'a', 'b', 0x01, 0xB0, 0x00, 'c'}, "", false, true},
        {"a chunk cut off", {0xFF, 0xB0, 0x00, 'a', 'b'}, "ab", false, true},
        {"a reference cut in half", {0x02, 0xB0, 0x02, 'a', 0x00}, "a", false},
        {"a reference before the start", {0x04, 0xB0, 0x02, 'a', 0x00, 0x50, 'b'}, "ab", false},
        {"a run past the chunk's end", {0x03, 0xB0, 0x02, 'a', 0xFF, 0x0F}, std::string(4096, 'a'), false},
        {"a literal past the chunk's end", {0x04, 0xB0, 0x02, 'a', 0xFC, 0x0F, 'b'}, std::string(4096, 'a'), false},
        {"nothing", {}, "", true},
        {"a header without the signature", {0x05, 0x80, 0x08, 'a', 'b', 'c', 0x04, 0x20}, "", false, true},
        {"a header whose signature reads 7", {0x05, 0xF0, 0x08, 'a', 'b', 'c', 0x04, 0x20}, "", false, true},
        {"a later header without the signature", {0x01, 0xB0, 0x00, 'a', 0x00, 0x40, 'b'}, Chunk("a"), false, true},
        // Its flags and tokens would turn 4096 bytes into something else.
        {"a packed chunk that did not shrink", WithHeader(0xBFFF, Chunk("xyz\x0F")), Chunk("xyz\x0F"), true},
    };
    // One for all rows: nothing of a unit may show in the next.
    LzntDecoder decoder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // The 0xCC fill exposes bytes the decoder leaves unwritten. 8000 is less than two chunks,
        // so a second one has room for just 3904 bytes.
        Bytes plain(8000, 0xCC);
        EXPECT_EQ(decoder.LzntDecompressUnit(row.Packed, plain), row.Sound);
        EXPECT_EQ(decoder.Cut(), row.Cut);
        // Plain must not exceed 8000 bytes, or the unsigned subtraction wraps.
        EXPECT_TRUE(SameBytes(ByteView(plain).Text(), row.Plain + std::string(plain.size() - row.Plain.size(), '\0')));
    }
}

} // namespace
} // namespace partiscope

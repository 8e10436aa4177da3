// Mutates a sparse image without moving its bytes, since one inserted byte would spoil every record behind it.

#include "SparseImage.h"

#include <algorithm>
#include <random>

// Provided by libFuzzer: changes the bytes in place and returns the new size, at most `maxSize`.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace partiscope {
namespace {

// Works directly in the fuzzer's buffer. Mutate picks a record and one kind of change, and the
// count of records alone decides the size that is returned.
class Mutator {
public:
    // The division drops an incomplete last record, and the max keeps an input shorter than the
    // size field from wrapping: 2 bytes give 0 records.
    Mutator(MutableBytes room, std::size_t size, unsigned seed)
        : room_(room), records_((std::max(size, NumberBytes) - NumberBytes) / RecordBytes), random_(seed) {}

    /// Returns the new size.
    std::size_t Mutate() {
        // With no record to work on, libFuzzer's mutator may grow the input until it holds some.
        if (records_ == 0)
            return LLVMFuzzerMutate(room_.data(), Size(), room_.size());
        const MutableBytes record = AnyRecord();
        const MutableBytes sector = record.subspan(NumberBytes);
        // Cases 0 to 7 change the image's size, whole records or larger pieces; the other 24 of 32
        // draws change a single field.
        switch (Below(32)) {
        case 0: Scramble(room_.first(NumberBytes)); break;
        case 1: Scramble(record.first(NumberBytes)); break;
        // The content stays, so a second flip makes the sector readable again.
        case 2: Store(record.first(NumberBytes), ByteView(record).U32(0) ^ BadSectorFlag); break;
        // The last record fills the gap: of five, dropping number 2 moves number 4 there and
        // leaves four.
        case 3: Copy(Record(--records_), record); break;
        case 4: Repeat(record); break;
        case 5: Scramble(sector); break;
        case 6:
        case 7: Transplant(sector); break;
        default: ChangeField(sector);
        }
        return Size();
    }

private:
    std::size_t Below(std::size_t limit) { return random_() % limit; }
    std::size_t Size() const { return NumberBytes + records_ * RecordBytes; }
    MutableBytes Record(std::size_t index) { return room_.subspan(NumberBytes + index * RecordBytes, RecordBytes); }
    /// The first is the boot sector, on which everything else depends.
    MutableBytes AnyRecord() { return Record(Below(16) == 0 ? 0 : Below(records_)); }

    /// Most of a sector is padding, so a place that holds something is preferred.
    MutableBytes AnyPart(MutableBytes sector, std::size_t length) {
        // An empty part counts as all zeros, so the loop picks at least once. The fourth pick is
        // kept even if it is all zeros.
        MutableBytes part;
        for (int tries = 0; tries < 4 && std::ranges::count(part, 0) == std::ssize(part); ++tries)
            part = sector.subspan(Below(sector.size() - length + 1), length);
        return part;
    }

    // The size is also the maximum, so nothing grows into the bytes behind. A shorter result is
    // ignored, and the field keeps its width.
    static void Scramble(MutableBytes bytes) { LLVMFuzzerMutate(bytes.data(), bytes.size(), bytes.size()); }
    // Goes through a temporary, because Transplant may copy between overlapping places of one
    // sector.
    static void Copy(MutableBytes from, MutableBytes to) {
        std::ranges::copy(Bytes(from.begin(), from.end()), to.begin());
    }
    // Little-endian, cut to the field's width: 0x1234 becomes 34 12 in two bytes and 34 in one.
    static void Store(MutableBytes field, std::uint64_t value) {
        for (std::size_t i = 0; i < field.size(); ++i)
            field[i] = static_cast<std::uint8_t>(value >> 8 * i);
    }

    void ChangeField(MutableBytes sector) {
        const std::size_t width = std::size_t{1} << Below(4);
        const MutableBytes field = AnyPart(sector, width);
        switch (Below(6)) {
        case 0: Store(field, Below(80)); break;
        // A power of two or one less, where limits tend to lie: in two bytes, 0x8000 or 0x7FFF for
        // the highest bit.
        case 1: Store(field, (std::uint64_t{1} << Below(8 * width)) - Below(2)); break;
        // Moves the value by -8 to +8. It may wrap: 3 less 8 is stored in one byte as 0xFB.
        case 2: Store(field, ByteView(field).Unsigned(0, width) + Below(17) - 8); break;
        // The sixteen highest values, 0xFFF0 to 0xFFFF in two bytes, which include FAT16's
        // bad-cluster and end-of-chain marks.
        case 3: Store(field, ~std::uint64_t{Below(16)}); break;
        default: Scramble(field);
        }
    }

    /// Entries and attributes begin at multiples of eight.
    void Transplant(MutableBytes sector) {
        // From 8 to 256 bytes. In a sector of 512, a piece of 256 has 33 possible starts, 0 to
        // 256.
        const std::size_t length = std::size_t{8} << Below(6);
        const auto place = [&](MutableBytes in) { return in.subspan(8 * Below((in.size() - length) / 8 + 1), length); };
        const MutableBytes from = place(AnyRecord().subspan(NumberBytes));
        Copy(from, place(sector));
    }

    /// Puts a copy of the record behind some other sector.
    void Repeat(MutableBytes record) {
        if (Size() + RecordBytes > room_.size())
            return;
        // Drawn before the count goes up, so the slot not yet filled cannot be chosen. If the next
        // sector already has a record, this later one overrides it when read.
        const std::uint64_t number = ByteView(AnyRecord()).U32(0) + 1;
        const MutableBytes added = Record(records_++);
        Copy(record, added);
        Store(added.first(NumberBytes), number);
    }

    MutableBytes room_;
    std::size_t records_;
    std::minstd_rand random_;
};

} // namespace
} // namespace partiscope

// libFuzzer calls this in place of its own mutations; `data` has room for `maxSize` bytes.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    return partiscope::Mutator({data, maxSize}, size, seed).Mutate();
}

/*
 * Turns the partition tables of a disk into a flat list of entries and guesses the sector size
 * that an image's table counts in. A walk starts at sector 0 and goes depth first: a link to an
 * extended record is followed when its slot is met, so logical partitions stand before those of
 * later MBR slots. A record that cannot be read or lacks the signature ends only its own branch,
 * and what was found before stays in the list. The guess tries two sizes on the MBR's slots alone
 * and compares what lies at the places they point to.
 */
#include "disk/PartitionWalk.h"

#include "disk/BootSector.h"
#include "foundation/Format.h"
#include "foundation/Report.h"

#include <array>

namespace partiscope {
namespace {

constexpr std::uint16_t Signature = 0xAA55;
constexpr std::size_t SignatureOffset = 510;
/// It also ends a chain that loops.
constexpr int MaxRecordsInChain = 32;

struct Slot {
    ByteView Fields;

    bool Active() const { return Fields.U8(0) != 0; }
    std::uint8_t Type() const { return Fields.U8(4); }
    // Widened to 64 bits so that adding a base sector or multiplying by the sector size does not
    // wrap at 32 bits.
    std::uint64_t Start() const { return Fields.U32(8); }
    std::uint64_t Count() const { return Fields.U32(12); }
    ChsAddress Chs(std::size_t at) const {
        const std::uint32_t sectorByte = Fields.U8(at + 1);
        // The top two bits of the sector byte are bits 8 and 9 of the cylinder. The bytes FE FF FF
        // give cylinder 0x300 | 0xFF = 1023, head 254 and sector 63.
        return {Fields.U8(at + 2) | (sectorByte & 0xC0) << 2, Fields.U8(at),
                static_cast<std::uint8_t>(sectorByte & 0x3F)};
    }
};

std::array<Slot, 4> SlotsOf(ByteView sector) {
    // Four slots of 16 bytes from 446 on end at 510, where the signature begins. If the sector is
    // too short, a slot is an empty view, reads as type 0 and is passed over.
    return {{{sector.Sub(446, 16)}, {sector.Sub(462, 16)}, {sector.Sub(478, 16)}, {sector.Sub(494, 16)}}};
}

class Walker {
public:
    Walker(host::Source& disk, const TPartitionEntry& pattern) : disk_(disk), pattern_(pattern) {}

    tPartArray Walk() {
        ParsePartitionSector(0, nullptr);
        // Moves the list out, so a walker is good for one walk.
        return std::move(partitions_);
    }

private:
    /// The extended boot records behind one link of the MBR.
    struct Chain {
        /// Every link in the chain counts from its first record.
        std::uint64_t First;
        // Starts at 1 for the record that the MBR links to. All calls for one chain share this
        // count, so it limits the records in total, even if one record holds several links.
        int Records = 1;
    };

    /// `chain` is null for the MBR.
    void ParsePartitionSector(std::uint64_t number, Chain* chain) {
        const auto sector = ReadBootSector(disk_, number * pattern_.BytesPerSector);
        if (!sector) {
            ReportError(rmPTable, ErrorCode::Read, sector.Error(), rlError,
                        FormatText("Disk: %d  Sector: %d  Size: %d", pattern_.DiskID, number, StandardSector));
            return;
        }
        if (const std::uint16_t magic = ByteView(*sector).U16(SignatureOffset); magic != Signature) {
            ReportError(rmPTable, ErrorCode::BlockSignature, {}, rlError, FormatText("Magic: %x", magic));
            return;
        }
        for (const Slot& slot : SlotsOf(*sector)) {
            if (IsExtendedType(slot.Type()))
                FollowLink(slot, chain);
            else if (slot.Type() != 0)
                Add(slot, number, chain != nullptr);
        }
    }

    void FollowLink(const Slot& link, Chain* chain) {
        if (chain == nullptr) {
            Chain own{link.Start()};
            ParsePartitionSector(own.First, &own);
        } else if (++chain->Records <= MaxRecordsInChain) {
            // With a first record at 1000, a link that says 5000 leads to sector 6000, whichever
            // record holds it.
            ParsePartitionSector(chain->First + link.Start(), chain);
        } else {
            ReportError(rmPTable, ErrorCode::TooManyPartitions, {}, rlError);
        }
    }

    void Add(const Slot& slot, std::uint64_t holder, bool logical) {
        TPartitionEntry& entry = partitions_.emplace_back(pattern_);
        // Unlike a link, a partition counts from the record that holds it: start 63 in the record
        // at sector 6000 gives 6063. For the MBR the holder is 0.
        entry.StartSector = holder + slot.Start();
        entry.SectorCount = slot.Count();
        entry.Type = slot.Type();
        entry.Active = slot.Active();
        entry.Logical = logical;
        entry.StartCHS = slot.Chs(1);
        entry.EndCHS = slot.Chs(5);
    }

    host::Source& disk_;
    const TPartitionEntry& pattern_;
    tPartArray partitions_;
};

/// A point for each slot that leads to what it announces, and another where a boot sector states this sector size.
int EvidenceFor(std::uint32_t sectorSize, host::Source& image, ByteView mbr) {
    int points = 0;
    for (const Slot& slot : SlotsOf(mbr)) {
        // A start of 0 would lead back to the MBR itself and prove nothing.
        if (slot.Type() == 0 || slot.Start() == 0)
            continue;
        // A start of 2048 means byte 1,048,576 with sectors of 512 bytes but 8,388,608 with 4096,
        // so a wrong size usually lands on something else. A failed read leaves no bytes, hence no
        // signature.
        const Bytes target = ReadBootSector(image, slot.Start() * sectorSize).ValueOr({});
        const bool volume = BeginsVolume(target, slot.Count() * sectorSize);
        if (IsExtendedType(slot.Type()))
            points += !volume && ByteView(target).U16(SignatureOffset) == Signature ? 1 : 0;
        else if (volume)
            points += FatParameters(target).BytesPerSector == sectorSize ? 2 : 1;
    }
    return points;
}

} // namespace

tPartArray WalkPartitions(host::Source& disk, const TPartitionEntry& pattern) {
    return Walker(disk, pattern).Walk();
}

std::uint32_t GuessSectorSize(host::Source& image) {
    constexpr std::uint32_t LargeSector = 4096;
    const Bytes mbr = ReadBootSector(image, 0).ValueOr({});
    // A tie, also one of no evidence at all, goes to the standard size.
    return EvidenceFor(LargeSector, image, mbr) > EvidenceFor(StandardSector, image, mbr) ? LargeSector
                                                                                          : StandardSector;
}

} // namespace partiscope

#include "disk/PartitionWalk.h"

#include "disk/BootSector.h"
#include "foundation/Format.h"
#include "foundation/Report.h"

#include <array>

namespace partiscope {
namespace {

constexpr std::uint16_t Signature = 0xAA55;
constexpr std::size_t SignatureOffset = 510;
/// The MBR and 32 extended boot records; it also ends a chain that loops.
constexpr int MaxPartitionSectors = 33;

struct Slot {
    ByteView Fields;

    bool Active() const { return Fields.U8(0) != 0; }
    std::uint8_t Type() const { return Fields.U8(4); }
    std::uint64_t Start() const { return Fields.U32(8); }
    std::uint64_t Count() const { return Fields.U32(12); }
    ChsAddress Chs(std::size_t at) const {
        const std::uint32_t sectorByte = Fields.U8(at + 1);
        return {Fields.U8(at + 2) | (sectorByte & 0xC0) << 2, Fields.U8(at),
                static_cast<std::uint8_t>(sectorByte & 0x3F)};
    }
};

std::array<Slot, 4> SlotsOf(ByteView sector) {
    return {{{sector.Sub(446, 16)}, {sector.Sub(462, 16)}, {sector.Sub(478, 16)}, {sector.Sub(494, 16)}}};
}

class Walker {
public:
    Walker(host::Source& disk, const TPartitionEntry& pattern) : disk_(disk), pattern_(pattern) {}

    tPartArray Walk() {
        ParsePartitionSector(0);
        return std::move(partitions_);
    }

private:
    void ParsePartitionSector(std::uint64_t number) {
        ++sectorsRead_;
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
                FollowLink(slot, number);
            else if (slot.Type() != 0)
                Add(slot, number);
        }
    }

    void FollowLink(const Slot& link, std::uint64_t holder) {
        if (sectorsRead_ >= MaxPartitionSectors) {
            ReportError(rmPTable, ErrorCode::TooManyPartitions, {}, rlError);
            return;
        }
        // Every link in the chain counts from the first extended boot record.
        if (sectorsRead_ <= 2)
            extendedBase_ = holder;
        ParsePartitionSector(extendedBase_ + link.Start());
    }

    void Add(const Slot& slot, std::uint64_t holder) {
        TPartitionEntry& entry = partitions_.emplace_back(pattern_);
        entry.StartSector = holder + slot.Start();
        entry.SectorCount = slot.Count();
        entry.Type = slot.Type();
        entry.Active = slot.Active();
        entry.StartCHS = slot.Chs(1);
        entry.EndCHS = slot.Chs(5);
    }

    host::Source& disk_;
    const TPartitionEntry& pattern_;
    tPartArray partitions_;
    int sectorsRead_ = 0;
    std::uint64_t extendedBase_ = 0;
};

bool AnySlotLeadsSomewhere(host::Source& image, ByteView mbr, std::uint32_t sectorSize) {
    return std::ranges::any_of(SlotsOf(mbr), [&](const Slot& slot) {
        const Bytes target = ReadBootSector(image, slot.Start() * sectorSize).ValueOr({});
        const bool plausible = IsExtendedType(slot.Type()) || FatParameters(target).BytesPerSector >= sectorSize;
        return slot.Type() != 0 && slot.Start() != 0 && plausible && ByteView(target).U16(SignatureOffset) == Signature;
    });
}

} // namespace

tPartArray WalkPartitions(host::Source& disk, const TPartitionEntry& pattern) {
    return Walker(disk, pattern).Walk();
}

std::uint32_t GuessSectorSize(host::Source& image) {
    constexpr std::uint32_t LargeSector = 4096;
    const Bytes mbr = ReadBootSector(image, 0).ValueOr({});
    const bool large =
        !AnySlotLeadsSomewhere(image, mbr, StandardSector) && AnySlotLeadsSomewhere(image, mbr, LargeSector);
    return large ? LargeSector : StandardSector;
}

} // namespace partiscope

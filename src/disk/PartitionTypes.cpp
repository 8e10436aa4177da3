/*
 * Sorts partition type bytes into classes by fixed lists and maps them to names and file system
 * kinds and back. The functions keep no state and may be called in any order. The classes overlap
 * on purpose: 0x17 is both hidden and NTFS, so one test does not rule out another.
 */
#include "disk/PartitionTypes.h"

#include "foundation/Format.h"
#include "foundation/Texts.h"

#include <algorithm>

namespace partiscope {
namespace {

bool IsOneOf(int type, std::initializer_list<int> types) {
    return std::ranges::find(types, type) != types.end();
}

} // namespace

std::string PartitionTypeName(int type) {
    switch (type) {
    case 0x00: return "empty";
    case 0x01: return "FAT 12";
    case 0x02: return "Xenix root";
    case 0x03: return "Xenix /usr";
    case 0x04: return "FAT 16";
    case 0x06: return "PARTITION_HUGE";
    case 0x07: return "NTFS";
    case 0x0B:
    case 0x0C: return "FAT 32";
    case 0x0E: return "FAT 16 lba";
    case 0x11: return "Hidden FAT 12";
    case 0x14: return "Hidden FAT 16 (<32)";
    case 0x16: return "Hidden FAT 16";
    case 0x17: return "Hidden NTFS, HPFS";
    case 0x1B: return "Hidden FAT32";
    case 0x1C: return "Hidden FAT32 LBA";
    case 0x1E: return "Hidden FAT16 LBA";
    case 0x42: return "Dynamic Disk";
    case 0x63: return "Unix File System";
    case 0x82: return "Linux Swap";
    case 0x83: return "Linux native";
    case 0x86: return "FAT16 volume set";
    case 0x87: return "NTFS volume set";
    case 0x8B: return "FAT32 volume set";
    case 0x8C: return "FAT32 LBA volume set";
    case 0xC2: return "Hidden Linux swap";
    case 0xC3: return "Hidden Linux native";
    case 0xFD: return "Linux raid";
    // A type without a case, such as 0xA5, still gets a text, built from its number.
    default: return FormatText(LngText(Msg::UnknownFileSystem), type);
    }
}

bool IsNTFSType(int type) {
    return IsOneOf(type, {0x07, 0x17, 0x87});
}

bool IsHiddenType(int type) {
    return IsOneOf(type, {0x11, 0x14, 0x16, 0x17, 0x1B, 0x1C, 0x1E});
}

bool IsExtendedType(int type) {
    return IsOneOf(type, {0x05, 0x0F, 0x85});
}

bool IsFatPartitionType(int type) {
    // The large types count as FAT through the first test, so a new one belongs only in the other
    // list: 0x0B is found there and not here.
    return IsLargeFatPartitionType(type) || IsOneOf(type, {0x01, 0x04, 0x0E, 0x11, 0x14, 0x16, 0x1E, 0x86});
}

bool IsLargeFatPartitionType(int type) {
    return IsOneOf(type, {0x06, 0x0B, 0x0C, 0x1B, 0x1C, 0x8B, 0x8C});
}

bool HasReader(int type) {
    return IsFatPartitionType(type) || IsNTFSType(type);
}

TFsKind FileSystemKindOfType(int type) {
    if (IsFatPartitionType(type))
        return fkFat;
    if (IsNTFSType(type))
        return fkNtfs;
    // The parameter is an int so that -1 stays apart from 0xFF; narrowed to a byte, "no partition"
    // would come out as a bad block table.
    return type == 0xFF ? fkBadBlockTable : fkUnknown;
}

std::uint8_t TypeOfFileSystemKind(TFsKind kind) {
    // No inverse of `FileSystemKindOfType`: fkFat32 gives 0x0B, which leads back only to the
    // general fkFat, and fkFat itself gives 0.
    switch (kind) {
    case fkFat12: return 0x01;
    case fkFat16: return 0x04;
    case fkFat32: return 0x0B;
    case fkNtfs: return 0x07;
    default: return 0;
    }
}

} // namespace partiscope

#pragma once

#include <cstdint>
#include <string>

// A type is the byte of a partition entry; -1, for "no partition", belongs to no class.

namespace partiscope {

enum TFsKind : std::uint8_t { fkUnknown, fkFat, fkFat12, fkFat16, fkFat32, fkNtfs, fkBadBlockTable };

constexpr std::uint8_t HugeFatType = 0x06;
constexpr std::uint8_t DynamicDiskType = 0x42;

std::string PartitionTypeName(int type);

bool IsNTFSType(int type);
bool IsHiddenType(int type);
bool IsExtendedType(int type);
bool IsFatPartitionType(int type);
bool IsLargeFatPartitionType(int type);
bool HasReader(int type);

TFsKind FileSystemKindOfType(int type);
/// The usual type of a partition whose boot sector is of this kind; 0 for none.
std::uint8_t TypeOfFileSystemKind(TFsKind kind);

} // namespace partiscope

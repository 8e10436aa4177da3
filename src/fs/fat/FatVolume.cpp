#include "fs/fat/FatVolume.h"

#include "foundation/Format.h"
#include "fs/fat/FatDirectory.h"
#include "fs/fat/FatFile.h"

namespace partiscope {

bool FatAdvSearchEnabled = true;

namespace {

/// The format's own limits.
constexpr std::uint64_t MaxFatBytes = std::uint64_t{4} << 28;
constexpr std::size_t MaxFolderBytes = 65536 * FatEntryBytes;

constexpr std::size_t MaxFoldersOfCluster = 4;
constexpr int MaxLostFolderCandidates = 512;
constexpr std::uint32_t MaxLostFolderClusters = 100;

void LogLine(std::string_view text) {
    ReportError(rmFAT, ErrorCode::None, {}, rlDebug, text);
}

bool BeginsWithDots(ByteView folder) {
    return folder.U8(0) == '.' && folder.U8(FatEntryBytes) == '.';
}

bool HasEndMarker(ByteView cluster) {
    for (std::size_t at = 0; at < cluster.Size(); at += FatEntryBytes) {
        if (cluster.U8(at) == 0)
            return true;
    }
    return false;
}

} // namespace

TFAT::TFAT(Drives& drives, const TPartitionEntry& entry) : FileSystem(drives, entry, rmFAT, ErrorCode::NotFoundFat) {
    FatAdvSearchEnabled = true;
}

bool TFAT::Mount() {
    if (!CheckOpen())
        return false;
    const auto sector = ReadFirstSector();
    if (!sector) {
        ReportError(rmFAT, ErrorCode::Read, sector.Error(), rlError,
                    FormatText("Sector: %D  Size  %d", 0, StandardSector));
        return false;
    }
    const FatParameters boot(*sector);
    if (const char* fault = boot.LayoutFault(Disk().ReadableBytes())) {
        ReportError(rmFAT, ErrorCode::WrongPartition, {}, rlError, fault);
        return false;
    }
    Disk().SetGeometry(boot.BytesPerSector, boot.SectorsPerCluster);
    boot_ = boot;
    return true;
}

bool TFAT::LoadFatCopy(std::uint8_t copy) {
    if (!boot_ || copy >= boot_->FatCount) {
        ReportError(rmFAT, ErrorCode::NoFatCopy, {}, rlError, FormatText("No Fat Copy %d", copy));
        return false;
    }
    const std::uint64_t fatBytes = std::uint64_t{boot_->SectorsPerFat} * boot_->BytesPerSector;
    const std::uint64_t start = std::uint64_t{boot_->ReservedSectors} * boot_->BytesPerSector + copy * fatBytes;
    Bytes table(std::min(fatBytes, MaxFatBytes));
    // In blocks, so that one bad sector does not have the whole table read again sector by sector.
    for (std::size_t done = 0; done < table.size(); done += FileReader::MinBlockSize) {
        const auto block = std::span(table).subspan(done, std::min(FileReader::MinBlockSize, table.size() - done));
        if (const auto error = Disk().ReadBytes(block, start + done))
            ReportError(rmFAT, ErrorCode::Read, error, rlError);
    }
    LogLine(FormatText("Fat size: %d bytes", fatBytes));
    fat_ = FatTable(std::move(table), boot_->FatType(), boot_->CountOfClusters());
    return true;
}

FatClusters TFAT::Clusters() {
    return {Disk(), fat_, boot_->FirstDataSector() * boot_->BytesPerSector};
}

TFsFileHandle TFAT::OpenFile(TFatReadMode mode, const EntryRef& file, std::uint64_t size) {
    const auto first = static_cast<std::uint32_t>(file.FileId);
    if (mode == frmChain && !file.Deleted) {
        if (const auto cluster = fat_.FindBreak(first, Clusters().ClustersFor(size)))
            Clusters().ReportDamage(*cluster);
    }
    return std::make_unique<TFatFile>(Clusters(), mode, first, size);
}

TFsDirHandle TFAT::FindFirstByRef(TFsFindData& rec, const EntryRef& folder) {
    const ErrorWatch damage;
    std::optional<FolderData> data;
    if (folder.FileId == RootDirId())
        data = ReadRoot();
    else
        data = folder.Deleted ? ReadDeletedFolder(folder.FileId) : ReadLiveFolder(folder.FileId);
    if (!data)
        return nullptr;
    if (damage.SawError())
        data->Entries = SectorsWithEntries(data->Entries);

    rec = OwnRecord();
    rec.FileId = data->Start;
    rec.ParentId = data->DirId;
    return std::make_unique<TFatDirHandle>(Clusters(), boot_->FatType() == fkFat32, std::move(data->Entries),
                                           data->DirId, data->Deleted);
}

std::optional<TFAT::FolderData> TFAT::ReadRoot() {
    if (boot_->FatType() == fkFat32)
        return FolderData{ReadFolderChain(boot_->RootCluster), boot_->RootCluster, RootDirId()};

    const std::uint64_t sector = boot_->FirstDataSector() - boot_->RootDirSectors();
    Bytes entries(std::size_t{boot_->RootDirSectors()} * boot_->BytesPerSector);
    if (const auto error = Disk().ReadSectors(entries, sector); error || entries.empty()) {
        ReportError(rmFAT, ErrorCode::Read, error, rlError);
        return std::nullopt;
    }
    return FolderData{std::move(entries), static_cast<std::int64_t>(sector), RootDirId()};
}

TFAT::FolderData TFAT::ReadLiveFolder(std::int64_t dirId) {
    Bytes entries = ReadFolderChain(static_cast<std::uint32_t>(dirId));
    if (!BeginsWithDots(entries))
        ReportError(rmFAT, ErrorCode::None, {}, rlError, "Invalid dir");
    return {std::move(entries), dirId, dirId};
}

TFAT::FolderData TFAT::ReadDeletedFolder(std::int64_t dirId) {
    const auto cluster = static_cast<std::uint32_t>(dirId);
    if (IsDirectoryCluster(cluster))
        return fat_.IsClusterFree(cluster) ? FolderData{ReadFreedClusters(cluster, 1), dirId, dirId, true}
                                           : ReadLiveFolder(dirId);
    LogLine("Invalid dir");
    const auto found = FatAdvSearchEnabled ? FindLostFolder(cluster) : std::nullopt;
    if (!found)
        return {{}, dirId, dirId, true};
    LogLine(FormatText("Length:%d", fat_.ChainLength(*found, MaxLostFolderClusters)));
    LogLine(FormatText("Found valid dir at:%d", *found));
    return {ReadFreedClusters(*found, MaxLostFolderClusters), *found, *found, true};
}

Bytes TFAT::ReadFolderChain(std::uint32_t first) {
    const std::size_t clusterBytes = GetClusterSize();
    const auto limit = static_cast<std::uint32_t>(UnitsFor(MaxFolderBytes, clusterBytes));
    std::uint32_t length = fat_.ChainLength(first, limit);
    std::uint32_t last = first;
    for (std::uint32_t i = 1; i < length; ++i) {
        if (ClaimForFolder(fat_.GetFatEntry(last), first))
            last = fat_.GetFatEntry(last);
        else
            length = i;
    }

    Bytes entries(length * clusterBytes);
    entries.resize(TFatFile(Clusters(), frmChain, first, entries.size()).ReadFile(entries));
    if (length == 0 || !fat_.IsEndOfChain(fat_.GetFatEntry(last)))
        Clusters().ReportDamage(last);
    return entries;
}

/// Of a few cross-linked folders any may be the true owner, so each gets the cluster. Without a limit, thousands could
/// share one long chain, and a walk would list it, and hold it in memory, once for each.
bool TFAT::ClaimForFolder(std::uint32_t cluster, std::uint32_t folder) {
    std::vector<std::uint32_t>& folders = foldersOfCluster_[cluster];
    if (std::ranges::find(folders, folder) != folders.end())
        return true;
    if (folders.size() == MaxFoldersOfCluster)
        return false;
    folders.push_back(folder);
    return true;
}

bool TFAT::IsDirectoryCluster(std::uint32_t cluster) {
    Bytes start(2 * FatEntryBytes);
    return fat_.IsDataCluster(cluster) && !Disk().ReadBytes(start, Clusters().OffsetOf(cluster)) &&
           BeginsWithDots(start);
}

/// Some systems clear the high word of the cluster number when they delete an entry.
std::optional<std::uint32_t> TFAT::FindLostFolder(std::uint32_t cluster) {
    constexpr std::uint64_t HighWordStep = 0x10000;
    LogLine("Use Adv Search");
    int candidates = 0;
    for (std::uint64_t number = cluster + HighWordStep;
         number < fat_.GetFatEntryCount() && candidates < MaxLostFolderCandidates; number += HighWordStep) {
        const auto candidate = static_cast<std::uint32_t>(number);
        if (!fat_.IsClusterFree(candidate))
            continue;
        if (IsDirectoryCluster(candidate))
            return candidate;
        ++candidates;
    }
    return std::nullopt;
}

/// Deleting has cleared the chain, so the clusters are taken in a row, up to the one with the folder's end.
Bytes TFAT::ReadFreedClusters(std::uint32_t first, std::uint32_t limit) {
    Bytes entries;
    Bytes cluster(GetClusterSize());
    for (std::uint32_t number = first; number - first < limit; ++number) {
        if (!fat_.IsDataCluster(number) || Disk().ReadBytes(cluster, Clusters().OffsetOf(number)))
            break;
        entries.insert(entries.end(), cluster.begin(), cluster.end());
        if (HasEndMarker(cluster))
            break;
    }
    return entries;
}

} // namespace partiscope

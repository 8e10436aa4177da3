#include "fs/fat/FatVolume.h"

#include "foundation/Format.h"

namespace partiscope {

bool FatAdvSearchEnabled = true;

namespace {

/// The format's own limits.
constexpr std::uint64_t MaxFatBytes = std::uint64_t{4} << 28;
constexpr std::size_t MaxFolderBytes = 65536 * FatEntryBytes;

constexpr std::size_t MaxFoldersOfCluster = 4;
constexpr int MaxLostFolderCandidates = 512;
constexpr std::uint32_t MaxLostFolderClusters = 100;
/// Of the clusters that no entry claims, so many are read to see whether they are empty folders.
constexpr std::size_t MaxLooseFolders = 64;
/// Of the folders where names may be missing, so many are named.
constexpr std::size_t MaxFoldersNamed = 100;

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
    // Where only one copy is kept up to date, the first is the one in use.
    if (copy == 0 && boot_->ActiveFat < boot_->FatCount)
        copy = static_cast<std::uint8_t>(boot_->ActiveFat);
    fat_ = ReadFatCopy(copy);
    fatCopy_ = copy;
    check_.reset();
    return true;
}

/// Block by block, so that the other copy is never held whole. A block that cannot be read tells nothing.
void TFAT::CompareFatCopy(std::uint8_t copy, FatCheck& check) {
    const std::uint64_t fatBytes = FatCopyBytes();
    const std::uint64_t start = FatCopyStart(copy);
    Bytes block(FileReader::MinBlockSize);
    for (std::uint64_t done = 0; done < std::min(fatBytes, MaxFatBytes); done += block.size()) {
        const auto piece = std::span(block).first(std::min<std::uint64_t>(block.size(), fatBytes - done));
        const ErrorWatch damage;
        if (!Disk().ReadBytes(piece, start + done) && !damage.SawError())
            fat_.Compare(piece, done, [&](std::uint32_t cluster) { check.MarkDisagreement(cluster); });
    }
}

std::uint64_t TFAT::FatCopyBytes() const {
    return std::uint64_t{boot_->SectorsPerFat} * boot_->BytesPerSector;
}

std::uint64_t TFAT::FatCopyStart(std::uint8_t copy) const {
    return std::uint64_t{boot_->ReservedSectors} * boot_->BytesPerSector + copy * FatCopyBytes();
}

FatTable TFAT::ReadFatCopy(std::uint8_t copy) {
    const std::uint64_t fatBytes = FatCopyBytes();
    const std::uint64_t start = FatCopyStart(copy);
    Bytes table(std::min(fatBytes, MaxFatBytes));
    // In blocks, so that one bad sector does not have the whole table read again sector by sector.
    for (std::size_t done = 0; done < table.size(); done += FileReader::MinBlockSize) {
        const auto block = std::span(table).subspan(done, std::min(FileReader::MinBlockSize, table.size() - done));
        if (const auto error = Disk().ReadBytes(block, start + done))
            ReportError(rmFAT, ErrorCode::Read, error, rlError);
    }
    LogLine(FormatText("Fat size: %d bytes", fatBytes));
    return {std::move(table), boot_->FatType(), boot_->CountOfClusters()};
}

FatClusters TFAT::Clusters() {
    return {Disk(), fat_, boot_->FirstDataSector() * boot_->BytesPerSector};
}

std::uint32_t TFAT::FolderClusterLimit() const {
    return static_cast<std::uint32_t>(UnitsFor(MaxFolderBytes, GetClusterSize()));
}

void TFAT::CheckVolume(bool wholeRoot) {
    if (!check_) {
        check_ = RunCheck();
        unclaimed_.reset();
    }
    if (!wholeRoot)
        return;
    if (const std::string root = check_->RootFault(); !root.empty())
        ReportError(rmFAT, ErrorCode::None, {}, rlError, root);
    if (!unclaimed_)
        unclaimed_ = UnclaimedText();
    if (!unclaimed_->empty())
        ReportError(rmFAT, ErrorCode::None, {}, rlError, *unclaimed_);
}

std::string TFAT::UnclaimedText() {
    FatCheck::Unclaimed unclaimed = check_->FindUnclaimed(MaxLooseFolders);
    // An empty folder whose entry is gone, as an interrupted rename or move can leave, has lost no file.
    for (const std::uint32_t cluster : unclaimed.Single)
        unclaimed.Clusters -= IsEmptyFolder(cluster) ? 1 : 0;
    if (unclaimed.Clusters == 0)
        return {};
    // Nothing tells in which folder the names were.
    std::string folders;
    for (const std::string& folder : check_->FolderPaths(MaxFoldersNamed))
        folders.append(folders.empty() ? "" : ", ").append(folder);
    if (check_->FolderCount() > MaxFoldersNamed)
        folders.append(FormatText(" and %d more", check_->FolderCount() - MaxFoldersNamed));
    return FormatText("Names are missing: %d clusters (%s) are in use, but no file or folder claims them. The names "
                      "were in one of these folders: %s",
                      unclaimed.Clusters, FormatSize(static_cast<std::int64_t>(unclaimed.Clusters * GetClusterSize())),
                      folders);
}

bool TFAT::IsEmptyFolder(std::uint32_t cluster) {
    Bytes data(GetClusterSize());
    return !Disk().ReadBytes(data, Clusters().OffsetOf(cluster)) && BeginsWithDots(data) && HoldsOnlyItsDots(data);
}

/// Walks the live folders as a file-system checker does. What it meets there is reported when a job meets it.
std::unique_ptr<FatCheck> TFAT::RunCheck() {
    const QuietReports quiet;
    auto check = std::make_unique<FatCheck>(fat_, GetClusterSize(), FolderClusterLimit());
    if (boot_->FatType() == fkFat32)
        check->ClaimRoot(boot_->RootCluster);
    std::vector<std::pair<EntryRef, std::uint32_t>> pending{{EntryRef{RootDirId()}, FatCheck::Root}};
    while (!pending.empty()) {
        const auto [ref, number] = pending.back();
        pending.pop_back();
        TFsFindData entry;
        const auto folder = OpenFolder(entry, ref);
        check->BeginFolder(number);
        while (folder && folder->FindNext(entry)) {
            if (folder->LiesBehindEnd())
                check->MarkEntriesBehindEnd();
            const bool label = entry.HasLabelBit();
            if (entry.IsDeleted() || entry.IsDots() || (label && entry.FileId == 0))
                continue;
            const auto walk = check->Add({.Place = entry.Place,
                                          .Name = label ? std::string() : entry.FileName,
                                          .ShortName = label ? std::string() : std::string(folder->ShortNameBytes()),
                                          .First = static_cast<std::uint32_t>(entry.FileId),
                                          .Size = entry.Size,
                                          .IsFolder = entry.IsFolder(),
                                          .LostLongName = folder->LostLongName()});
            if (walk)
                pending.emplace_back(entry.Ref(), *walk);
        }
    }
    if (boot_->MirroredFats)
        CompareFatCopy(fatCopy_ == 0 ? 1 : 0, *check);
    check->Finish();
    return check;
}

TFsFileHandle TFAT::OpenFile(TFatReadMode mode, const EntryRef& file, std::uint64_t size) {
    const auto first = static_cast<std::uint32_t>(file.FileId);
    const std::uint32_t needed = Clusters().ClustersFor(size);
    if (mode == frmChain && !file.Deleted)
        return std::make_unique<TFatFile>(Clusters(), OpenLiveFile(file, needed), size);

    // Deleting a file clears its chain, so all that is left to go by is that files tend to lie in one piece, in
    // clusters that no live file has taken since.
    CheckVolume(false);
    const auto taken = [&](std::uint32_t cluster) { return mode == frmChain && check_->IsClaimed(cluster); };
    ClusterRuns runs =
        mode == frmFreeClusters ? FreeRuns(fat_, first, needed) : ConsecutiveRuns(fat_, first, needed, taken);
    // Nothing is promised of a file read other than by its chain, so what it lacks is no error.
    if (const std::uint32_t found = ClustersIn(runs); found < needed) {
        const std::uint32_t next = runs.empty() ? first : runs.back().First + runs.back().Count;
        const std::string why = mode == frmFreeClusters    ? std::string("there are no more free clusters")
                                : fat_.IsDataCluster(next) ? FormatText("cluster %d belongs to another file", next)
                                                           : FormatText("cluster %d is not on the volume", next);
        ReportError(rmFAT, ErrorCode::None, {}, rlWarning,
                    FormatText("Only %d of the %d clusters of the file can be had: %s", found, needed, why));
    }
    return std::make_unique<TFatFile>(Clusters(), std::move(runs), size);
}

ClusterRuns TFAT::OpenLiveFile(const EntryRef& file, std::uint32_t needed) {
    CheckVolume(false);
    ReportFault(file, needed);
    return ChainRuns(fat_, static_cast<std::uint32_t>(file.FileId), needed);
}

/// What the check found of a live entry. One that the walk never met, in a folder that it could not read, is judged by
/// its chain alone, which a folder's listing tells of itself.
void TFAT::ReportFault(const EntryRef& entry, std::optional<std::uint32_t> needed) {
    std::optional<std::string> fault = check_->FaultOf(entry.Place);
    if (!fault && !check_->Complete())
        fault = FatCheck::UncheckedText;
    else if (!fault && needed)
        fault = FitChain(fat_, static_cast<std::uint32_t>(entry.FileId), needed, *needed).Text(needed);
    if (fault && !fault->empty())
        ReportError(rmFAT, ErrorCode::None, {}, rlError,
                    fault->front() == '\\' ? *fault : (needed ? "File is damaged: " : "Folder is damaged: ") + *fault);
}

TFsDirHandle TFAT::FindFirstByRef(TFsFindData& rec, const EntryRef& folder) {
    auto handle = OpenFolder(rec, folder);
    if (handle && check_ && !folder.Deleted && folder.FileId != RootDirId())
        ReportFault(folder, std::nullopt);
    return handle;
}

std::unique_ptr<TFatDirHandle> TFAT::OpenFolder(TFsFindData& rec, const EntryRef& folder) {
    const ErrorWatch damage;
    std::optional<FolderData> data;
    if (folder.FileId == RootDirId())
        data = ReadRoot();
    else
        data = folder.Deleted ? ReadDeletedFolder(folder.FileId) : ReadLiveFolder(folder.FileId);
    if (!data)
        return nullptr;
    if (damage.SawError())
        KeepSectorsWithEntries(data->Entries);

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
    FolderBytes root;
    root.Append(entries, sector * boot_->BytesPerSector);
    return FolderData{std::move(root), static_cast<std::int64_t>(sector), RootDirId()};
}

TFAT::FolderData TFAT::ReadLiveFolder(std::int64_t dirId) {
    FolderBytes entries = ReadFolderChain(static_cast<std::uint32_t>(dirId));
    if (!BeginsWithDots(entries.Data))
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

FolderBytes TFAT::ReadFolderChain(std::uint32_t first) {
    const ChainFit fit = FitChain(fat_, first, std::nullopt, FolderClusterLimit());
    std::uint32_t length = fit.Length;
    std::uint32_t last = first;
    for (std::uint32_t i = 1; i < length; ++i) {
        if (ClaimForFolder(fat_.GetFatEntry(last), first))
            last = fat_.GetFatEntry(last);
        else
            length = i;
    }
    if (fit.Fault != ChainFit::Fits)
        ReportError(rmFAT, ErrorCode::None, {}, rlError, "Folder is damaged: " + fit.Text(std::nullopt));
    else if (length < fit.Length)
        ReportError(
            rmFAT, ErrorCode::None, {}, rlError,
            FormatText("Folder is damaged: cluster %d of its chain belongs to other folders", fat_.GetFatEntry(last)));
    return ReadRuns(ChainRuns(fat_, first, length));
}

FolderBytes TFAT::ReadRuns(const ClusterRuns& runs) {
    const std::size_t clusterBytes = GetClusterSize();
    Bytes data(std::size_t{ClustersIn(runs)} * clusterBytes);
    data.resize(TFatFile(Clusters(), runs, data.size()).ReadFile(data));
    FolderBytes folder;
    std::size_t at = 0;
    for (const ClusterRun& run : runs) {
        const std::size_t bytes = std::min(std::size_t{run.Count} * clusterBytes, data.size() - at);
        folder.Append(ByteView(data).Sub(at, bytes), Clusters().OffsetOf(run.First));
        at += bytes;
    }
    return folder;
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
FolderBytes TFAT::ReadFreedClusters(std::uint32_t first, std::uint32_t limit) {
    FolderBytes entries;
    Bytes cluster(GetClusterSize());
    for (std::uint32_t number = first; number - first < limit; ++number) {
        if (!fat_.IsDataCluster(number) || Disk().ReadBytes(cluster, Clusters().OffsetOf(number)))
            break;
        entries.Append(cluster, Clusters().OffsetOf(number));
        if (HasEndMarker(cluster))
            break;
    }
    return entries;
}

} // namespace partiscope

#include "fs/fat/FatVolume.h"

#include "foundation/Format.h"

#include <unordered_map>

namespace partiscope {

bool FatAdvSearchEnabled = true;

namespace {

/// The format's own limits.
constexpr std::uint64_t MaxFatBytes = std::uint64_t{4} << 28;
constexpr std::size_t MaxFolderBytes = 65536 * FatEntryBytes;

/// What the check keeps of the folders it read for the job's own walk; past it, folders are read again. The root of a
/// card with 20,000 folders takes some 3 MB. Folders whose reading found damage are kept whatever this says, so that
/// no bad sector is tried twice for one job.
constexpr std::size_t MaxKeptFolderBytes = std::size_t{64} << 20;
/// Of a few cross-linked folders any may be the true owner, so each gets the clusters that they share. Without a limit,
/// thousands could share one long chain, and a job would read it, and hold it, once for each.
constexpr std::uint8_t MaxFoldersOfCluster = 16;
constexpr int MaxLostFolderCandidates = 512;
constexpr std::uint32_t MaxLostFolderClusters = 100;
/// Of the clusters that no entry claims, so many are read to see whether they are empty folders.
constexpr std::size_t MaxLooseFolders = 64;
/// Of the folders where names may be missing, so many are named.
constexpr std::size_t MaxFoldersNamed = 100;

/// A fault of the folder being read, which its listing tells of where the check did not, by the folder's path where
/// whoever reads it knows that.
void AddFolderFault(Findings& found, FatFault fault, Findings::Kind kind = Findings::Damage) {
    const FatFault faults[] = {std::move(fault)};
    const std::string& path = found.Subject();
    const std::string text = DamageText({.Path = path, .IsFolder = true}, faults);
    if (path.empty())
        found.Add(kind, rmFAT, ErrorCode::None, {}, text);
    else
        found.AddNaming(kind, rmFAT, text);
}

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
    if (const auto fault = boot.LayoutFault(Disk().ReadableBytes())) {
        ReportError(rmFAT, ErrorCode::WrongPartition, {}, rlError, LngText(*fault));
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
    return true;
}

/// Block by block, so that the other copy is never held whole: the check keeps its links where they differ. A block
/// that cannot be read tells nothing of where the copies disagree, but leaves no chain of the other copy to be
/// followed.
void TFAT::CompareFatCopy(std::uint8_t copy, FatCheck& check, const CheckProgress& progress, std::size_t folders) {
    const std::uint64_t fatBytes = FatCopyBytes();
    const std::uint64_t start = FatCopyStart(copy);
    Bytes block(FileReader::MinBlockSize);
    for (std::uint64_t done = 0; done < std::min(fatBytes, MaxFatBytes); done += block.size()) {
        if (progress)
            progress(folders);
        const auto piece = std::span(block).first(std::min<std::uint64_t>(block.size(), fatBytes - done));
        Findings found = Findings::Held();
        if (!Disk().ReadBytes(piece, start + done, found) && found.Empty()) {
            fat_.Compare(piece, done,
                         [&](std::uint32_t cluster, std::uint32_t theirs) { check.MarkDisagreement(cluster, theirs); });
        } else {
            check.LoseOtherCopy();
            LogLine(
                FormatText("Copy %d of the FAT is not compared from byte %d on, since it cannot be read", copy, done));
        }
    }
}

std::uint64_t TFAT::FatCopyBytes() const {
    return std::uint64_t{boot_->SectorsPerFat} * boot_->BytesPerSector;
}

std::uint64_t TFAT::FatCopyStart(std::uint8_t copy) const {
    return std::uint64_t{boot_->ReservedSectors} * boot_->BytesPerSector + copy * FatCopyBytes();
}

/// With zeros for sectors that cannot be read, which have been reported.
FatTable TFAT::ReadFatCopy(std::uint8_t copy) {
    const std::uint64_t fatBytes = FatCopyBytes();
    const std::uint64_t start = FatCopyStart(copy);
    Bytes table(std::min(fatBytes, MaxFatBytes));
    // A part of the table that cannot be read may hold the links of any file, so every job is told of it.
    Findings& found = MountFindings();
    // In blocks, so that one bad sector does not have the whole table read again sector by sector.
    for (std::size_t done = 0; done < table.size(); done += FileReader::MinBlockSize) {
        const auto block = std::span(table).subspan(done, std::min(FileReader::MinBlockSize, table.size() - done));
        if (const auto error = Disk().ReadBytes(block, start + done, found))
            found.Add(Findings::Unread, rmFAT, ErrorCode::Read, error);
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

/// What one job's look at the volume found, and the folders that it read for the job's own walk. It refers to the
/// table that was loaded when it was made.
class TFAT::JobCheck final : public VolumeCheck {
public:
    JobCheck(const FatTable& fat, std::uint32_t clusterBytes, std::uint32_t folderLimit)
        : Check(fat, clusterBytes, folderLimit) {}

    /// Reads a folder's chain as the check read it.
    ChainCut Cut() const {
        return [this](std::uint32_t first, std::uint32_t length) {
            const auto cut = Cuts.find(first);
            return cut != Cuts.end() ? cut->second : length;
        };
    }
    const KeptFolder* Find(std::int64_t dirId) const {
        const auto kept = Kept.find(dirId);
        return kept != Kept.end() ? &kept->second : nullptr;
    }
    void Keep(std::int64_t dirId, KeptFolder folder) {
        const std::size_t bytes = folder.Data ? folder.Data->Entries.Data.size() : 0;
        if (KeptBytes + bytes > MaxKeptFolderBytes && folder.Found.Empty())
            return;
        KeptBytes += bytes;
        Kept.insert_or_assign(dirId, std::move(folder));
    }

    FatCheck Check;
    /// By directory id.
    std::unordered_map<std::int64_t, KeptFolder> Kept;
    std::size_t KeptBytes = 0;
    /// Where the check cut the chains of folders that share clusters with too many others, by first cluster.
    std::unordered_map<std::uint32_t, std::uint32_t> Cuts;
};

const TFAT::JobCheck* TFAT::OwnCheck(const VolumeCheck* check) {
    return dynamic_cast<const JobCheck*>(check);
}

std::unique_ptr<VolumeCheck> TFAT::RunCheck(const CheckProgress& progress) {
    return WalkVolume(progress, true);
}

void TFAT::JudgeWholeRoot(const VolumeCheck& check, Findings& found) {
    const JobCheck* job = OwnCheck(&check);
    if (job == nullptr)
        return;
    const FatCheck::Verdict root = job->Check.RootVerdict();
    if (!root.Damage.empty())
        found.Add(Findings::Damage, rmFAT, ErrorCode::None, {}, DamageText(root.Who, root.Damage));
    if (const std::string unclaimed = UnclaimedText(job->Check); !unclaimed.empty())
        found.Add(Findings::Damage, rmFAT, ErrorCode::None, {}, unclaimed);
}

void TFAT::JudgeEntry(const TFsFindData& entry, Findings& found, const VolumeCheck& check) {
    // A folder's verdict comes with its listing.
    const JobCheck* job = OwnCheck(&check);
    if (job != nullptr && !entry.IsDeleted() && !entry.IsFolder() && !entry.IsDots())
        ReportVerdict(entry.Ref(), Clusters().ClustersFor(entry.Size), job->Check, found);
}

std::string TFAT::UnclaimedText(const FatCheck& check) {
    FatCheck::Unclaimed unclaimed = check.FindUnclaimed(MaxLooseFolders);
    // An empty folder whose entry is gone, as an interrupted rename or move can leave, has lost no file.
    for (const std::uint32_t cluster : unclaimed.Single)
        unclaimed.Clusters -= IsEmptyFolder(cluster) ? 1 : 0;
    if (unclaimed.Clusters == 0 && unclaimed.Disputed == 0)
        return {};
    // Nothing tells in which folder the names were.
    std::string folders;
    for (const std::string& folder : check.FolderPaths(MaxFoldersNamed))
        folders.append(folders.empty() ? "" : ", ").append(folder);
    if (check.FolderCount() > MaxFoldersNamed)
        folders.append(FormatText(LngText(Msg::AndMore), check.FolderCount() - MaxFoldersNamed));
    const auto size = [&](std::uint64_t clusters) {
        return FormatSize(static_cast<std::int64_t>(clusters * GetClusterSize()));
    };
    if (unclaimed.Clusters == 0)
        return FormatText(LngText(Msg::NamesMayBeMissing), unclaimed.Disputed, size(unclaimed.Disputed), folders);
    return FormatText(LngText(Msg::NamesAreMissing), unclaimed.Clusters, size(unclaimed.Clusters), folders);
}

/// One that cannot be read is no empty folder, which is all that this tells.
bool TFAT::IsEmptyFolder(std::uint32_t cluster) {
    Bytes data(GetClusterSize());
    Findings found = Findings::Held();
    return !Disk().ReadBytes(data, Clusters().OffsetOf(cluster), found) && found.Empty() && BeginsWithDots(data) &&
           HoldsOnlyItsDots(data);
}

/// Walks the live folders by the rule of every job's walk. What it meets there is told when a job meets it.
std::unique_ptr<TFAT::JobCheck> TFAT::WalkVolume(const CheckProgress& progress, bool keep) {
    auto job = std::make_unique<JobCheck>(fat_, GetClusterSize(), FolderClusterLimit());
    FatCheck& check = job->Check;
    // Of a few cross-linked folders any may be the true owner, so each gets the clusters that they share, up to a
    // bound on how many folders have had each cluster in their chain.
    std::unordered_map<std::uint32_t, std::uint8_t> folderClaims;
    const ChainCut cut = [&](std::uint32_t first, std::uint32_t length) {
        std::uint32_t cluster = first;
        for (std::uint32_t i = 0; i < length; ++i, cluster = fat_.GetFatEntry(cluster)) {
            if (std::uint8_t& claims = folderClaims[cluster]; claims < MaxFoldersOfCluster)
                ++claims;
            else
                return job->Cuts[first] = i;
        }
        return length;
    };
    if (boot_->FatType() == fkFat32)
        check.ClaimRoot(boot_->RootCluster);
    std::vector<std::pair<EntryRef, std::uint32_t>> pending{{EntryRef{RootDirId()}, FatCheck::Root}};
    std::size_t folders = 0;
    while (!pending.empty()) {
        if (progress)
            progress(folders);
        ++folders;
        const auto [ref, number] = pending.back();
        pending.pop_back();
        KeptFolder kept{.Found = Findings::Held(check.PathOfFolder(number))};
        kept.Data = ReadFolder(ref, kept.Found, cut);
        check.BeginFolder(number);
        if (kept.Data)
            CheckFolder(*kept.Data, check, pending);
        if (keep)
            job->Keep(ref.FileId, std::move(kept));
    }
    if (boot_->MirroredFats)
        CompareFatCopy(fatCopy_ == 0 ? 1 : 0, check, progress, folders);
    check.Finish();
    return job;
}

/// Hands the check the live entries of one folder, and those behind its end, and adds the folders to walk to `pending`.
void TFAT::CheckFolder(const FolderData& data, FatCheck& check,
                       std::vector<std::pair<EntryRef, std::uint32_t>>& pending) {
    TFsFindData entry;
    TFatDirHandle folder(Clusters(), boot_->FatType() == fkFat32, data.Entries, data.DirId, false);
    while (folder.FindNext(entry)) {
        const bool behindEnd = folder.LiesBehindEnd();
        if (behindEnd)
            check.MarkEntriesBehindEnd();
        if (folder.OddAttributes())
            check.MarkFolderFault({.What = FatFault::OddAttributes, .Name = entry.FileName});
        const bool label = entry.HasLabelBit();
        // A label has no long name, so pieces before one were another entry's, as where a bit of an attribute has
        // made a piece look like a label.
        if (label && folder.LostLongName())
            check.MarkFolderFault({.What = FatFault::GoneName, .Name = folder.LostName()});
        // A label has no attribute but its own and the archive bit. A turned bit can make one of a piece of a long
        // name.
        if (label && !entry.IsDeleted() && !behindEnd && (entry.Attributes & 0xFF & ~(faVolumeId | faArchive)) != 0)
            check.MarkFolderFault({.What = FatFault::OddLabel, .Name = entry.FileName});
        // An entry behind the end stands in for no name. Its folder's end may have come too soon, or a sector written
        // to the wrong place may have put it here, while its own folder has lost it.
        if (entry.IsDeleted() || entry.IsDots() || (label && entry.FileId == 0))
            continue;
        const auto walk = check.Add({.Place = entry.Place,
                                     .Name = entry.FileName,
                                     .ShortName = std::string(folder.ShortNameBytes()),
                                     .First = static_cast<std::uint32_t>(entry.FileId),
                                     .Size = entry.Size,
                                     .IsFolder = entry.IsFolder(),
                                     .IsLabel = label,
                                     .LostLongName = folder.LostLongName(),
                                     .LostName = folder.LostName(),
                                     .OddSequence = folder.OddSequence(),
                                     .ForbiddenName = folder.ForbiddenName(),
                                     .LeadsToRoot = entry.IsFolder() && LeadsToRoot(entry.Ref())});
        if (walk)
            pending.emplace_back(entry.Ref(), *walk);
    }
    if (folder.OddPieces() > 0)
        check.MarkFolderFault({.What = FatFault::OddPieces});
    for (const std::string& name : folder.OrphanedNames())
        check.MarkFolderFault({.What = FatFault::GoneName, .Name = name});
}

TFsFileHandle TFAT::OpenFile(TFatReadMode mode, const EntryRef& file, std::uint64_t size, Findings& found,
                             const VolumeCheck* check) {
    const auto first = static_cast<std::uint32_t>(file.FileId);
    const std::uint32_t needed = Clusters().ClustersFor(size);
    // A job has checked the volume inside its stop; any other caller waits for a look of its own here.
    std::unique_ptr<JobCheck> own;
    const JobCheck* job = OwnCheck(check);
    if (job == nullptr)
        job = (own = WalkVolume({}, false)).get();
    if (mode == frmChain && !file.Deleted)
        return std::make_unique<TFatFile>(Clusters(), PlanLiveFile(file, needed, job->Check, found), size, found);

    // Deleting a file clears its chain, so all that is left to go by is that files tend to lie in one piece, in
    // clusters that no live file has taken since.
    const auto taken = [&](std::uint32_t cluster) { return mode == frmChain && job->Check.IsClaimed(cluster); };
    ClusterRuns runs =
        mode == frmFreeClusters ? FreeRuns(fat_, first, needed) : ConsecutiveRuns(fat_, first, needed, taken);
    // Nothing is promised of a file read other than by its chain, so what it lacks is no error.
    if (const std::uint32_t got = ClustersIn(runs); got < needed) {
        const std::uint32_t next = runs.empty() ? first : runs.back().First + runs.back().Count;
        const std::string why = mode == frmFreeClusters    ? LngText(Msg::NoMoreFreeClusters)
                                : fat_.IsDataCluster(next) ? FormatText(LngText(Msg::ClusterOfAnotherFile), next)
                                                           : FormatText(LngText(Msg::ClusterNotOnVolume), next);
        found.Add(Findings::Doubt, rmFAT, ErrorCode::None, {},
                  FormatText(LngText(Msg::OnlyClustersCanBeHad), got, needed, why));
    }
    return std::make_unique<TFatFile>(Clusters(), std::move(runs), size, found);
}

/// A saved file never holds more of its chain than the check gives it, and no more past its chain than the check gave
/// it to read on with where its chain meets a free cluster, which no other file reads: so the live files of a save take
/// no more than the volume holds, whatever their entries say. Where the copies of the table disagree, the chain is the
/// one that fits the file.
ClusterRuns TFAT::PlanLiveFile(const EntryRef& file, std::uint32_t needed, const FatCheck& check, Findings& found) {
    const auto first = static_cast<std::uint32_t>(file.FileId);
    const FatCheck::Verdict verdict = ReportVerdict(file, needed, check, found);
    const FatLinks* links = verdict.Links;
    ChainFit fit = FitChain(fat_, first, needed, needed, links);
    if (links != nullptr && fit.Fault != ChainFit::Fits) {
        links = nullptr;
        fit = FitChain(fat_, first, needed, needed);
    }
    ClusterRuns runs = ChainRuns(fat_, first, std::min(fit.Length, verdict.ChainCount), links);
    if (links == nullptr && verdict.ReadOnCount > 0) {
        for (const ClusterRun& run : ChainRuns(fat_, verdict.ReadOnFirst, verdict.ReadOnCount))
            runs.push_back(run);
    }
    return runs;
}

/// What the check found of a live entry, told as bytes not read where it keeps some of them back. The check knows the
/// path of what it met.
FatCheck::Verdict TFAT::ReportVerdict(const EntryRef& entry, std::optional<std::uint32_t> needed, const FatCheck& check,
                                      Findings& found) {
    const std::optional<FatCheck::Verdict> met = check.VerdictOf(entry.Place);
    FatCheck::Verdict verdict = met ? *met : check.UnmetVerdict(static_cast<std::uint32_t>(entry.FileId), needed);
    const Findings::Kind kind = verdict.Withheld ? Findings::Unread : Findings::Damage;
    const std::string damage = DamageText(verdict.Who, verdict.Damage);
    if (!damage.empty() && !verdict.Who.Path.empty())
        found.AddNaming(kind, rmFAT, damage);
    else if (!damage.empty())
        found.Add(kind, rmFAT, ErrorCode::None, {}, damage);
    if (!verdict.Doubt.empty())
        found.Add(Findings::Doubt, rmFAT, ErrorCode::None, {}, DoubtText(verdict.Who, verdict.Doubt));
    return verdict;
}

TFsDirHandle TFAT::FindFirstByRef(TFsFindData& rec, const EntryRef& folder, Findings& found, const VolumeCheck* check) {
    if (LeadsToRoot(folder)) {
        AddFolderFault(found, {.What = FatFault::LeadsToRoot});
        return nullptr;
    }
    const JobCheck* job = OwnCheck(check);
    const KeptFolder* kept = job != nullptr && !folder.Deleted ? job->Find(folder.FileId) : nullptr;
    std::optional<FolderData> data;
    if (kept != nullptr) {
        kept->Found.PassTo(found);
        data = kept->Data;
    } else {
        data = ReadFolder(folder, found, job != nullptr ? job->Cut() : ChainCut());
    }
    if (!data)
        return nullptr;
    if (job != nullptr && !folder.Deleted && folder.FileId != RootDirId())
        ReportVerdict(folder, std::nullopt, job->Check, found);
    return MakeHandle(rec, std::move(*data));
}

bool TFAT::LeadsToRoot(const EntryRef& folder) const {
    const bool rootCluster = boot_->FatType() == fkFat32 && folder.FileId == boot_->RootCluster;
    // The root itself is known by its id alone.
    return folder.Place != 0 && !folder.Deleted && (folder.FileId == RootDirId() || rootCluster);
}

std::unique_ptr<TFatDirHandle> TFAT::MakeHandle(TFsFindData& rec, FolderData data) {
    rec = OwnRecord();
    rec.FileId = data.Start;
    rec.ParentId = data.DirId;
    return std::make_unique<TFatDirHandle>(Clusters(), boot_->FatType() == fkFat32, std::move(data.Entries), data.DirId,
                                           data.Deleted);
}

std::optional<TFAT::FolderData> TFAT::ReadFolder(const EntryRef& folder, Findings& found, const ChainCut& cut) {
    Findings own = Findings::Within(found);
    std::optional<FolderData> data;
    if (folder.FileId == RootDirId() && folder.Place == 0)
        data = ReadRoot(own, cut);
    else
        data = folder.Deleted ? ReadDeletedFolder(folder, own, cut) : ReadLiveFolder(folder, own, cut);
    if (!data)
        return std::nullopt;
    // Zeros where sectors could not be read would pass for the folder's end, and so would zeros in place of the first
    // sector of a subfolder, which always holds the folder's own two entries.
    const bool dropEmpty =
        own.Saw(Findings::Unread) || (data->DirId != RootDirId() && !BeginsWithDots(data->Entries.Data));
    if (const std::size_t foreign = KeepSectorsWithEntries(data->Entries, dropEmpty); foreign > 0)
        AddFolderFault(own, {.What = FatFault::ForeignSectors, .Count = static_cast<std::uint32_t>(foreign)},
                       data->Deleted ? Findings::Doubt : Findings::Damage);
    return data;
}

std::optional<TFAT::FolderData> TFAT::ReadRoot(Findings& found, const ChainCut& cut) {
    if (boot_->FatType() == fkFat32)
        return FolderData{ReadFolderChain(boot_->RootCluster, found, cut), boot_->RootCluster, RootDirId()};

    const std::uint64_t sector = boot_->FirstDataSector() - boot_->RootDirSectors();
    Bytes entries(std::size_t{boot_->RootDirSectors()} * boot_->BytesPerSector);
    if (const auto error = Disk().ReadSectors(entries, sector, found); error || entries.empty()) {
        found.Add(Findings::Unread, rmFAT, ErrorCode::Read, error);
        return std::nullopt;
    }
    FolderBytes root;
    root.Append(entries, sector * boot_->BytesPerSector);
    return FolderData{std::move(root), static_cast<std::int64_t>(sector), RootDirId()};
}

/// A folder begins with its own two entries, which say where it lies and where the folder above it does: a sound
/// folder written to the wrong place betrays itself by them.
TFAT::FolderData TFAT::ReadLiveFolder(const EntryRef& folder, Findings& found, const ChainCut& cut) {
    const std::int64_t dirId = folder.FileId;
    FolderBytes entries = ReadFolderChain(static_cast<std::uint32_t>(dirId), found, cut);
    const ByteView view(entries.Data);
    if (!BeginsWithDots(view)) {
        AddFolderFault(found, {.What = FatFault::NoOwnEntries});
    } else if (!folder.Deleted) {
        // A deleted entry that leads to a live folder is what a rename or a move leaves, and names another place.
        const bool wide = boot_->FatType() == fkFat32;
        const auto clusterAt = [&](std::size_t entry) {
            const std::uint32_t high = wide ? view.U16(entry + 20) : 0;
            return std::int64_t{high} << 16 | view.U16(entry + 26);
        };
        const std::int64_t self = clusterAt(0);
        const std::int64_t parent = clusterAt(FatEntryBytes);
        // A folder in the root names the root 0, though some systems give the FAT32 root's cluster.
        const bool parentFits = folder.Folder == NoDirId || parent == folder.Folder ||
                                (folder.Folder == RootDirId() && wide && parent == boot_->RootCluster);
        if (self != dirId)
            AddFolderFault(found, {.What = FatFault::OwnEntryElsewhere,
                                   .Cluster = static_cast<std::uint32_t>(self),
                                   .Count = static_cast<std::uint32_t>(dirId)});
        if (!parentFits)
            AddFolderFault(found, {.What = FatFault::ParentEntryElsewhere,
                                   .Cluster = static_cast<std::uint32_t>(parent),
                                   .Count = static_cast<std::uint32_t>(folder.Folder)});
    }
    return {std::move(entries), dirId, dirId};
}

TFAT::FolderData TFAT::ReadDeletedFolder(const EntryRef& folder, Findings& found, const ChainCut& cut) {
    const std::int64_t dirId = folder.FileId;
    const auto cluster = static_cast<std::uint32_t>(dirId);
    if (IsDirectoryCluster(cluster))
        return fat_.IsClusterFree(cluster) ? FolderData{ReadFreedClusters(cluster, 1, found), dirId, dirId, true}
                                           : ReadLiveFolder(folder, found, cut);
    LogLine("Invalid dir");
    const auto lost = FatAdvSearchEnabled ? FindLostFolder(cluster) : std::nullopt;
    if (!lost)
        return {{}, dirId, dirId, true};
    LogLine(FormatText("Length:%d", fat_.ChainLength(*lost, MaxLostFolderClusters)));
    LogLine(FormatText("Found valid dir at:%d", *lost));
    return {ReadFreedClusters(*lost, MaxLostFolderClusters, found), *lost, *lost, true};
}

/// Along the chain as far as it fits, whatever other folders it runs into: what a listing shows depends on nothing
/// that was opened before.
FolderBytes TFAT::ReadFolderChain(std::uint32_t first, Findings& found, const ChainCut& cut) {
    const ChainFit fit = FitChain(fat_, first, std::nullopt, FolderClusterLimit());
    if (fit.Fault != ChainFit::Fits)
        AddFolderFault(found, *ChainFault(fit, std::nullopt));
    const std::uint32_t length = cut ? cut(first, fit.Length) : fit.Length;
    if (length < fit.Length) {
        std::uint32_t cluster = first;
        for (std::uint32_t i = 0; i < length; ++i)
            cluster = fat_.GetFatEntry(cluster);
        AddFolderFault(found, {.What = FatFault::SharedByMany, .Cluster = cluster, .Count = MaxFoldersOfCluster});
    }
    return ReadRuns(ChainRuns(fat_, first, length), found);
}

FolderBytes TFAT::ReadRuns(const ClusterRuns& runs, Findings& found) {
    const std::size_t clusterBytes = GetClusterSize();
    Bytes data(std::size_t{ClustersIn(runs)} * clusterBytes);
    data.resize(TFatFile(Clusters(), runs, data.size(), found).ReadFile(data));
    FolderBytes folder;
    std::size_t at = 0;
    for (const ClusterRun& run : runs) {
        const std::size_t bytes = std::min(std::size_t{run.Count} * clusterBytes, data.size() - at);
        folder.Append(ByteView(data).Sub(at, bytes), Clusters().OffsetOf(run.First));
        at += bytes;
    }
    return folder;
}

/// A probe: one that cannot be read is no folder.
bool TFAT::IsDirectoryCluster(std::uint32_t cluster) {
    Bytes start(2 * FatEntryBytes);
    Findings found = Findings::Held();
    return fat_.IsDataCluster(cluster) && !Disk().ReadBytes(start, Clusters().OffsetOf(cluster), found) &&
           found.Empty() && BeginsWithDots(start);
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
FolderBytes TFAT::ReadFreedClusters(std::uint32_t first, std::uint32_t limit, Findings& found) {
    FolderBytes entries;
    Bytes cluster(GetClusterSize());
    for (std::uint32_t number = first; number - first < limit; ++number) {
        if (!fat_.IsDataCluster(number) || Disk().ReadBytes(cluster, Clusters().OffsetOf(number), found))
            break;
        entries.Append(cluster, Clusters().OffsetOf(number));
        if (HasEndMarker(cluster))
            break;
    }
    return entries;
}

} // namespace partiscope

#include "ui/jobs/SaveJob.h"

#include "foundation/Format.h"

#include <cmath>
#include <set>

namespace partiscope {
namespace {

std::string SizeText(std::uint64_t size) {
    return FormatSize(static_cast<std::int64_t>(size));
}

int PartitionOf(const TFsFindData& entry, int listed) {
    return entry.IsSearchHit() ? entry.PartIndex : listed;
}

/// Tells the copy from that of a real entry of the label's name.
std::string LabelFileName(const TFsFindData& label) {
    return std::string(label.BareName()) + " (volume label)";
}

} // namespace

LabelKind KindOfLabel(const TNerovate& volumes, int partition, const TFsFindData& entry) {
    // NTFS keeps its label elsewhere, and gives the bit no meaning.
    if (!entry.HasLabelBit() || volumes.GetVolumeKind(partition) == fkNtfs)
        return LabelKind::NoLabel;
    return entry.FileId != 0 ? LabelKind::HoldsData : LabelKind::Empty;
}

std::vector<std::string> GiveHostNames(const TNerovate& volumes, const std::vector<TFsFindData>& entries, int partition,
                                       std::size_t nameLimit) {
    FileNamer namer(nameLimit);
    std::vector<std::string> names;
    std::map<std::string, bool> isFolder;
    const auto give = [&](const TFsFindData& entry, std::string_view name) {
        const auto claim = [&](const std::string& candidate) {
            const auto [holder, isNew] = isFolder.try_emplace(candidate, entry.IsFolder());
            if (isNew)
                names.push_back(candidate);
            return isNew || (holder->second && entry.IsFolder()) ? std::error_code()
                                                                 : std::make_error_code(std::errc::file_exists);
        };
        static_cast<void>(namer.MakeUniqueFileName(0, name, claim));
    };
    // In the order of the save.
    std::vector<const TFsFindData*> labels;
    for (const TFsFindData& entry : entries) {
        const LabelKind label = KindOfLabel(volumes, PartitionOf(entry, partition), entry);
        if (label == LabelKind::NoLabel)
            give(entry, entry.BareName());
        else if (label == LabelKind::HoldsData)
            labels.push_back(&entry);
    }
    for (const TFsFindData* label : labels)
        give(*label, LabelFileName(*label));
    return names;
}

SaveJob::SaveJob(TNerovate& volumes, host::Files& files, TSaveParams params, TProgressCallback progress)
    : volumes_(volumes), files_(files), params_(std::move(params)),
      stop_(volumes.Disks(), [this, show = std::move(progress)] { return show(percent_, progressText_); }),
      hostFolder_(std::filesystem::path(params_.OutDir) / "") {}

bool SaveJob::SaveSelected(const std::vector<TFsFindData>& entries, int partition) {
    auto cursor = files_.OpenFolder(params_.OutDir);
    if (!cursor) {
        ReportError(rmNone, ErrorCode::CreateFolder, cursor.Error(), rlError, params_.OutDir);
        return false;
    }
    cursor_ = std::move(*cursor);
    namer_.emplace(cursor_->NameLimit());
    labels_.assign(1, {});

    const ErrorWatch errors;
    const bool finished = stop_.Run([&] {
        FolderWalk listed(volumes_, partition);
        stop_.Pause();
        if (TakesInRoot(entries, partition))
            volumes_.CheckVolume(partition, true);
        for (const TFsFindData& entry : entries) {
            if (entry.IsSearchHit()) {
                // One hit can lie inside another, which a shared walk would take for a cross-link.
                FolderWalk own(volumes_, entry.PartIndex);
                SaveTree(own, entry.PartIndex, entry);
            } else if (!entry.IsDots()) {
                SaveTree(listed, partition, entry);
            }
        }
        SaveLabels();
    });
    if (!finished)
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, LngText(Msg::SaveAborted));
    return finished && !errors.SawError();
}

bool SaveJob::TakesInRoot(const std::vector<TFsFindData>& entries, int partition) {
    // Only a FAT volume can tell of names that are missing, and only FAT entries have a place to tell them apart.
    if (volumes_.GetVolumeKind(partition) != fkFat)
        return false;
    std::set<std::uint64_t> chosen;
    for (const TFsFindData& entry : entries) {
        if (!entry.IsSearchHit() && entry.Folder.IsRoot())
            chosen.insert(entry.Place);
    }
    // The listing has been reported on when it was shown.
    const QuietReports quiet;
    TFsFindData entry;
    const TFsDirHandle root = volumes_.FindFirst(partition, FolderPath(), entry);
    while (root && root->FindNext(entry)) {
        if (!entry.IsDeleted() && !entry.IsDots() && !entry.HasLabelBit() && !chosen.contains(entry.Place))
            return false;
    }
    return root != nullptr;
}

void SaveJob::SaveTree(FolderWalk& walk, int partition, const TFsFindData& top) {
    if (cursor_)
        SaveEntry(walk, partition, top);
    for (TFsFindData entry; cursor_ && !walk.Done();) {
        if (walk.Next(entry))
            SaveEntry(walk, partition, entry);
        else
            LeaveHostFolder();
    }
}

void SaveJob::SaveEntry(FolderWalk& walk, int partition, const TFsFindData& entry) {
    StartEntry();
    const LabelKind label = KindOfLabel(volumes_, partition, entry);
    if (label == LabelKind::HoldsData)
        labels_.back().push_back({partition, entry});
    else if (label == LabelKind::Empty)
        LogDebug("Volume label, not saved: " + entry.PathText());
    else if (entry.IsFolder())
        SaveDir(walk, entry);
    else
        SaveFile(partition, entry, entry.BareName());
}

void SaveJob::StartEntry() {
    percent_ = 0;
    progressText_ = hostFolder_;
    stop_.Pause();
}

void SaveJob::SaveLabels() {
    for (const auto& [partition, label] : std::exchange(labels_.back(), {})) {
        StartEntry();
        if (!cursor_)
            return;
        const std::string copy = SaveFile(partition, label, LabelFileName(label));
        ReportError(rmNone, ErrorCode::None, {}, rlWarning,
                    FormatText("Volume label %s owns clusters from %d on%s", label.PathText(), label.FileId,
                               copy.empty() ? "" : ", saved as " + copy));
    }
}

void SaveJob::SaveDir(FolderWalk& walk, const TFsFindData& entry) {
    if (!EnterHostFolder(entry.BareName()))
        return;
    bool entered = false;
    Guarded("SaveDir: ", [&] { entered = walk.Enter(entry); });
    if (!entered)
        LeaveHostFolder();
}

bool SaveJob::EnterHostFolder(std::string_view name) {
    if (!params_.SaveDirs)
        return true;
    const auto made = namer_->MakeUniqueFileName(
        cursor_->Id(), name, [&](const std::string& candidate) { return cursor_->Enter(candidate); });
    if (made) {
        hostFolder_.append(*made).append("/");
        labels_.emplace_back();
    } else {
        ReportError(rmNone, ErrorCode::CreateFolder, made.Error(), rlError, hostFolder_ + std::string(name));
    }
    return static_cast<bool>(made);
}

void SaveJob::LeaveHostFolder() {
    if (!params_.SaveDirs)
        return;
    SaveLabels();
    labels_.pop_back();
    hostFolder_.resize(hostFolder_.rfind('/', hostFolder_.size() - 2) + 1);
    if (const auto error = cursor_->Leave()) {
        ReportError(rmNone, ErrorCode::SaveFile, error, rlError, hostFolder_);
        cursor_.reset();
    }
}

/// The readers' reports know only sectors and records; this one tells which file, and which copy, they have spoilt.
std::string SaveJob::SaveFile(int partition, const TFsFindData& entry, std::string_view hostName) {
    const ErrorWatch damage;
    std::error_code error;
    std::string copy;
    const bool finished = stop_.Run([&] { Guarded("", [&] { error = CopyFile(partition, entry, hostName, copy); }); });
    const std::string names = entry.PathText() + (copy.empty() ? "" : " -> ") + copy;
    if (error || damage.SawError())
        ReportError(rmNone, ErrorCode::SaveFile, error, rlError, names);
    else if (damage.SawWarning() && entry.IsDeleted())
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, "Deleted file saved as far as it goes: " + names);
    // The copy keeps its name, so this is all that tells it from a whole one.
    if (!finished && !copy.empty())
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, "Stopped before the end of " + names);
    return copy;
}

std::error_code SaveJob::CopyFile(int partition, const TFsFindData& entry, std::string_view hostName,
                                  std::string& copy) {
    const std::string_view name = entry.BareName();
    const TFsFileHandle source = volumes_.OpenFile(partition, frmChain, entry);
    if (!source) {
        ReportError(rmNone, ErrorCode::NoData, {}, rlError, name);
        return {};
    }
    const std::uint64_t size = source->GetFileSize();
    if (size != entry.Size)
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, FormatText("Real size of %s  -  %s", name, SizeText(size)));
    if (const std::uint64_t free = cursor_->FreeBytes().ValueOr(0); free < size) {
        ReportError(rmNone, ErrorCode::NoSpace, {}, rlError,
                    FormatText(LngText(Msg::FreeUpSpace), SizeText(size - free), hostFolder_, name));
        return std::make_error_code(std::errc::no_space_on_device);
    }

    std::unique_ptr<host::OutputFile> target;
    const auto made = namer_->MakeUniqueFileName(cursor_->Id(), hostName, [&](const std::string& candidate) {
        auto file = cursor_->CreateFile(candidate);
        if (file)
            target = std::move(*file);
        return file.Error();
    });
    if (!made)
        return made.Error();
    copy = hostFolder_ + *made;
    progressText_ = FormatText(LngText(Msg::Saving), copy);
    return CopyBlocks(*source, *target);
}

std::error_code SaveJob::CopyBlocks(FileReader& source, host::OutputFile& target) {
    const auto size = static_cast<double>(source.GetFileSize());
    const MutableBytes buffer = PageAligned(buffer_, source.GetReadBlockSize());
    for (std::uint64_t written = 0; !source.IsEof();) {
        const std::size_t count = source.ReadFile(buffer);
        if (count == 0)
            break;
        if (const auto error = target.Write(buffer.first(count)))
            return error;
        written += count;
        percent_ = static_cast<int>(std::nearbyint(100 * static_cast<double>(written) / size));
        stop_.Pause();
    }
    return target.Close();
}

} // namespace partiscope

/*
 * Copies the chosen files and folders from volumes into a host folder. SaveSelected opens the
 * output folder and walks each entry's tree. SaveEntry sends folders to SaveDir and files to
 * SaveFile, and puts labels that hold data aside until their folder ends. The walk and the host
 * side must move in step: cursor_, hostFolder_ and labels_ grow together in EnterHostFolder and
 * shrink together in LeaveHostFolder. File data runs through CopyFile and CopyBlocks, while
 * SaveFile closes the copy and reports how it went.
 */
#include "ui/jobs/SaveJob.h"

#include "foundation/Format.h"
#include "ui/jobs/FileVerdict.h"

#include <cmath>
#include <set>

namespace partiscope {
namespace {

std::string SizeText(std::uint64_t size) {
    return FormatSize(static_cast<std::int64_t>(size));
}

// Makes the same choice as SaveSelected, which walks a search hit on its own partition. Otherwise
// a label would be judged by the file system of the wrong volume.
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
    // The namer runs as in a save, but a map stands in for the host folder and answers whether a
    // candidate is taken.
    FileNamer namer(nameLimit);
    std::vector<std::string> names;
    std::map<std::string, bool> isFolder;
    const auto give = [&](const TFsFindData& entry, std::string_view name) {
        const auto claim = [&](const std::string& candidate) {
            // try_emplace leaves an existing entry as it was, so holder still tells whether the
            // first taker of the name was a folder.
            const auto [holder, isNew] = isFolder.try_emplace(candidate, entry.IsFolder());
            if (isNew)
                names.push_back(candidate);
            // Two files called A.TXT clash, so the second gets file_exists and the namer has to
            // find another name. Two folders called SUB are both accepted, but only the first adds
            // to names. A file and a folder of one name clash as well.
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

// hostFolder_ reads params_, not the argument that was moved from, and so relies on params_ being
// declared before it. Joining with an empty path adds the trailing slash that LeaveHostFolder
// counts on: "/out" becomes "/out/". The callbacks use members that are built later, so neither
// may be called before the constructor is done.
SaveJob::SaveJob(TNerovate& volumes, host::Files& files, TSaveParams params, TProgressCallback progress)
    : volumes_(volumes), files_(files), params_(std::move(params)),
      stop_(volumes.Disks(), [this, show = std::move(progress)] { return show(percent_, progressText_); }),
      checks_(volumes, found_,
              [this](std::size_t folders) {
                  percent_ = 0;
                  progressText_ = CheckingText(folders);
                  stop_.Pause();
              }),
      hostFolder_(std::filesystem::path(params_.OutDir) / "") {}

bool SaveJob::SaveSelected(const std::vector<TFsFindData>& entries, int partition) {
    auto cursor = files_.OpenFolder(params_.OutDir);
    if (!cursor) {
        ReportError(rmNone, ErrorCode::CreateFolder, cursor.Error(), rlError, params_.OutDir);
        return false;
    }
    cursor_ = std::move(*cursor);
    namer_.emplace(cursor_->NameLimit());
    // One empty list stands for the output folder itself, so labels_.back() is valid at every
    // depth.
    labels_.assign(1, {});

    const bool finished = stop_.Run([&] {
        FolderWalk listed(volumes_, partition, found_, checks_);
        listed.Check();
        if (TakesInRoot(entries, partition))
            checks_.TakeInRoot(partition);
        for (const TFsFindData& entry : entries) {
            if (entry.IsSearchHit()) {
                // One hit can lie inside another, which a shared walk would take for a cross-link.
                FolderWalk own(volumes_, entry.PartIndex, found_, checks_);
                own.Check();
                SaveTree(own, entry.PartIndex, entry);
            } else if (!entry.IsDots()) {
                SaveTree(listed, partition, entry);
            }
        }
        // LeaveHostFolder saves the labels of the folders below, so those of the output folder are
        // left for here. Without SaveDirs no host folder is entered, and all labels wait in this
        // one list.
        SaveLabels();
    });
    if (!finished)
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, LngText(Msg::SaveAborted));
    // Running to the end is not enough: found_ tells of bad reads, and failed_ of host errors and
    // of files whose verdict was bad.
    return finished && !found_.Spoilt() && !failed_;
}

void SaveJob::Fail(ErrorCode code, std::error_code error, std::string_view text) {
    failed_ = true;
    ReportError(rmNone, code, error, rlError, text);
}

bool SaveJob::TakesInRoot(const std::vector<TFsFindData>& entries, int partition) {
    // Only a FAT volume can tell of names that are missing, and only FAT entries have a place to tell them apart.
    if (volumes_.GetVolumeKind(partition) != fkFat)
        return false;
    // The places of the chosen root entries. If 3 and 5 are chosen and the root also has a live
    // entry at 9, the loop below answers false on reaching 9.
    std::set<std::uint64_t> chosen;
    for (const TFsFindData& entry : entries) {
        if (!entry.IsSearchHit() && entry.Folder.IsRoot())
            chosen.insert(entry.Place);
    }
    // The listing has been reported on when it was shown.
    Findings quiet = Findings::Held();
    TFsFindData entry;
    const TFsDirHandle root = volumes_.FindFirst(partition, FolderPath(), entry, quiet, checks_.Of(partition));
    while (root && root->FindNext(entry)) {
        if (!entry.IsDeleted() && !entry.IsDots() && !entry.HasLabelBit() && !chosen.contains(entry.Place))
            return false;
    }
    // A root that could not be opened skips the loop too, and must not pass for one that was
    // chosen whole.
    return root != nullptr;
}

void SaveJob::SaveTree(FolderWalk& walk, int partition, const TFsFindData& top) {
    if (cursor_)
        SaveEntry(walk, partition, top);
    // SaveEntry may enter a folder, which gives the loop more to take. When Next returns false,
    // one folder has ended and the host side goes up one level. For a folder SUB that holds A, the
    // loop saves A, leaves SUB and is done. cursor_ is tested on each round because
    // LeaveHostFolder can drop it.
    for (TFsFindData entry; cursor_ && !walk.Done();) {
        if (walk.Next(entry))
            SaveEntry(walk, partition, entry);
        else
            LeaveHostFolder();
    }
}

void SaveJob::SaveEntry(FolderWalk& walk, int partition, const TFsFindData& entry) {
    StartEntry();
    // Asked before IsFolder, so that a label is taken neither for a folder nor for an ordinary
    // file. The partition is stored with it because SaveLabels has no walk to learn it from.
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
    // Both values are set before Pause, since that calls the progress callback, which shows them.
    percent_ = 0;
    progressText_ = hostFolder_;
    stop_.Pause();
}

void SaveJob::SaveLabels() {
    // The list is taken out and an empty one left in its place before the first label is saved, so
    // none can be saved twice.
    for (const auto& [partition, label] : std::exchange(labels_.back(), {})) {
        StartEntry();
        // SaveSelected comes here for the output folder's labels even after the cursor was
        // dropped, and CopyFile would use it without a test.
        if (!cursor_)
            return;
        const std::string copy = SaveFile(partition, label, LabelFileName(label));
        ReportError(rmNone, ErrorCode::None, {}, rlWarning,
                    FormatText(LngText(copy.empty() ? Msg::LabelOwnsClusters : Msg::LabelSavedAs), label.PathText(),
                               label.FileId, copy));
    }
}

// The host folder is entered before the volume's. If the host refuses, the walk stays outside and
// the whole subtree is skipped. If the walk does not enter, the host folder is left again, so that
// both stand at the same depth.
void SaveJob::SaveDir(FolderWalk& walk, const TFsFindData& entry) {
    if (!EnterHostFolder(entry.BareName()))
        return;
    bool entered = false;
    // entered stays false when Enter throws as well as when it declines, so both cases leave the
    // host folder.
    Guarded("SaveDir: ", [&] { entered = walk.Enter(entry); });
    if (!entered)
        LeaveHostFolder();
}

bool SaveJob::EnterHostFolder(std::string_view name) {
    // Answering true lets the walk go into the folder although the host side stays where it is.
    if (!params_.SaveDirs)
        return true;
    const auto made = namer_->MakeUniqueFileName(
        cursor_->Id(), name, [&](const std::string& candidate) { return cursor_->Enter(candidate); });
    if (made) {
        hostFolder_.append(*made).append("/");
        labels_.emplace_back();
    } else {
        Fail(ErrorCode::CreateFolder, made.Error(), hostFolder_ + std::string(name));
    }
    return static_cast<bool>(made);
}

void SaveJob::LeaveHostFolder() {
    if (!params_.SaveDirs)
        return;
    // The labels belong in the folder that is about to be left, so they are saved while the cursor
    // still stands in it.
    SaveLabels();
    labels_.pop_back();
    // Cuts off the last folder. In "/out/SUB/" the search starts at the B, before the trailing
    // slash, finds the slash at 4 and keeps 5 characters: "/out/".
    hostFolder_.resize(hostFolder_.rfind('/', hostFolder_.size() - 2) + 1);
    if (const auto error = cursor_->Leave()) {
        Fail(ErrorCode::SaveFile, error, hostFolder_);
        cursor_.reset();
    }
}

/// The readers' findings know only sectors and records; this tells which file, and which copy, they have spoilt. Each
/// copy is closed before its line is written, stopped or not.
std::string SaveJob::SaveFile(int partition, const TFsFindData& entry, std::string_view hostName) {
    // Findings for this file alone, so that its verdict does not depend on what earlier files met.
    Findings found = Findings::Within(found_);
    std::error_code error;
    Copy copy;
    bool threw = false;
    // The inner Run catches a stop here, so that the copy can still be closed and reported. The
    // stop is not lost: StopCheck remembers it, the next Pause throws again, and the outer Run
    // returns false.
    const bool finished =
        stop_.Run([&] { threw = !Guarded("", [&] { error = CopyFile(partition, entry, hostName, found, copy); }); });
    // Closing can fail after every write went well, so its error counts, but an earlier one from
    // CopyFile is kept.
    if (copy.Target) {
        if (const auto closed = copy.Target->Close(); !error)
            error = closed;
    }
    const std::string names = entry.PathText() + (copy.Name.empty() ? "" : " -> ") + copy.Name;
    // The order matters. After an exception or a stop, Opened and Short tell only how far the copy
    // had come, so they are looked at last.
    const Reading reading = threw          ? Reading::Failed
                            : !finished    ? Reading::Stopped
                            : !copy.Opened ? Reading::Failed
                            : copy.Short   ? Reading::Short
                                           : Reading::Whole;
    const FileVerdict verdict = JudgeFile(found, reading, entry.IsDeleted());
    if (error || verdict == FileVerdict::NotAll) {
        Fail(ErrorCode::SaveFile, error, names);
    } else if (verdict == FileVerdict::MayNotBeRight) {
        failed_ = true;
        ReportError(rmNone, ErrorCode::None, {}, rlError, FormatText(LngText(Msg::SavedButMayNotBeRight), names));
    } else if (verdict == FileVerdict::AsFarAsItGoes) {
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, FormatText(LngText(Msg::DeletedSavedAsFarAsItGoes), names));
    }
    // The copy keeps its name, so this is all that tells it from a whole one.
    if (!finished && copy.Target && copy.Written < copy.Size)
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, FormatText(LngText(Msg::StoppedBeforeEnd), names));
    return copy.Name;
}

std::error_code SaveJob::CopyFile(int partition, const TFsFindData& entry, std::string_view hostName, Findings& found,
                                  Copy& copy) {
    const std::string_view name = entry.BareName();
    const TFsFileHandle source = volumes_.OpenFile(partition, frmChain, entry, found, checks_.Of(partition));
    if (!source) {
        ReportError(rmNone, ErrorCode::NoData, {}, rlError, name);
        // No host error, since the fault lies with the volume. Opened is still false, from which
        // SaveFile concludes that the reading failed.
        return {};
    }
    copy.Opened = true;
    const std::uint64_t size = source->GetFileSize();
    if (size != entry.Size)
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, FormatText("Real size of %s  -  %s", name, SizeText(size)));
    // Checked before the file is created, so that a lack of space leaves no empty copy behind.
    // Free space that cannot be learned counts as 0, which lets only empty files through.
    if (const std::uint64_t free = cursor_->FreeBytes().ValueOr(0); free < size) {
        ReportError(rmNone, ErrorCode::NoSpace, {}, rlError,
                    FormatText(LngText(Msg::FreeUpSpace), SizeText(size - free), hostFolder_, name));
        return std::make_error_code(std::errc::no_space_on_device);
    }

    const auto made = namer_->MakeUniqueFileName(cursor_->Id(), hostName, [&](const std::string& candidate) {
        auto file = cursor_->CreateFile(candidate);
        if (file)
            copy.Target = std::move(*file);
        return file.Error();
    });
    if (!made)
        return made.Error();
    // Set only once the file exists, so an empty Name tells SaveFile and SaveLabels that no copy
    // was made.
    copy.Name = hostFolder_ + *made;
    copy.Size = size;
    progressText_ = FormatText(LngText(Msg::Saving), copy.Name);
    return CopyBlocks(*source, copy);
}

std::error_code SaveJob::CopyBlocks(FileReader& source, Copy& copy) {
    const auto size = static_cast<double>(copy.Size);
    const MutableBytes buffer = PageAligned(buffer_, source.GetReadBlockSize());
    while (!source.IsEof()) {
        const std::size_t count = source.ReadFile(buffer);
        // Nothing read before the end means that the source can give no more. Going on could loop
        // for ever, so the copy is marked short and what was written is kept.
        if (count == 0) {
            copy.Short = true;
            break;
        }
        if (const auto error = copy.Target->Write(buffer.first(count)))
            return error;
        copy.Written += count;
        // With 4096 of 16384 bytes written this gives 25.
        percent_ = static_cast<int>(std::nearbyint(100 * static_cast<double>(copy.Written) / size));
        // Not after the last block, so that a stop does not cut a copy that is whole.
        if (!source.IsEof())
            stop_.Pause();
    }
    return {};
}

} // namespace partiscope

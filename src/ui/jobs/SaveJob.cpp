#include "ui/jobs/SaveJob.h"

#include "foundation/Format.h"

#include <cmath>

namespace partiscope {
namespace {

std::string SizeText(std::uint64_t size) {
    return FormatSize(static_cast<std::int64_t>(size));
}

} // namespace

std::vector<std::string> GiveHostNames(std::vector<TFsFindData>& entries, std::size_t nameLimit) {
    FileNamer namer(nameLimit);
    std::vector<std::string> names;
    std::map<std::string, bool> isFolder;
    for (TFsFindData& entry : entries) {
        const auto claim = [&](const std::string& name) {
            const auto [holder, isNew] = isFolder.try_emplace(name, entry.IsFolder());
            if (isNew)
                names.push_back(name);
            return isNew || (holder->second && entry.IsFolder()) ? std::error_code()
                                                                 : std::make_error_code(std::errc::file_exists);
        };
        entry.FileName = *namer.MakeUniqueFileName(0, entry.BareName(), claim);
        entry.NameOffset = 0;
    }
    return names;
}

SaveJob::SaveJob(TNerovate& volumes, host::Files& files, TSaveParams params, TProgressCallback progress)
    : volumes_(volumes), files_(files), params_(std::move(params)), progress_(std::move(progress)),
      hostFolder_(std::filesystem::path(params_.OutDir) / "") {}

bool SaveJob::SaveSelected(const std::vector<TFsFindData>& entries, int partition) {
    auto cursor = files_.OpenFolder(params_.OutDir);
    if (!cursor) {
        ReportError(rmNone, ErrorCode::CreateFolder, cursor.Error(), rlError, params_.OutDir);
        return false;
    }
    cursor_ = std::move(*cursor);
    namer_.emplace(cursor_->NameLimit());

    FolderWalk listed(volumes_, partition);
    for (const TFsFindData& entry : entries) {
        if (entry.IsSearchHit()) {
            // One hit can lie inside another, which a shared walk would take for a cross-link.
            FolderWalk own(volumes_, entry.PartIndex);
            SaveTree(own, entry.PartIndex, entry);
        } else if (!entry.IsDots()) {
            SaveTree(listed, partition, entry);
        }
        if (stopped_)
            break;
    }
    return !stopped_ && !errors_.SawError();
}

void SaveJob::SaveTree(FolderWalk& walk, int partition, const TFsFindData& top) {
    SaveEntry(walk, partition, top);
    for (TFsFindData entry; !walk.Done() && !stopped_;) {
        if (walk.Next(entry))
            SaveEntry(walk, partition, entry);
        else
            LeaveHostFolder();
    }
}

void SaveJob::SaveEntry(FolderWalk& walk, int partition, const TFsFindData& entry) {
    Progress(0, hostFolder_);
    if (stopped_)
        return;
    if (entry.IsFolder())
        Guarded("SaveDir: ", [&] { SaveDir(walk, entry); });
    else if (!Guarded("", [&] { SaveFile(partition, entry); }))
        ReportError(rmNone, ErrorCode::SaveFile, {}, rlError, entry.FileName);
}

void SaveJob::SaveDir(FolderWalk& walk, const TFsFindData& entry) {
    if (EnterHostFolder(entry.BareName()) && !walk.Enter(entry))
        LeaveHostFolder();
}

bool SaveJob::EnterHostFolder(std::string_view name) {
    if (!params_.SaveDirs)
        return true;
    const auto made = namer_->MakeUniqueFileName(
        cursor_->Id(), name, [&](const std::string& candidate) { return cursor_->Enter(candidate); });
    if (made)
        hostFolder_.append(*made).append("/");
    else
        ReportError(rmNone, ErrorCode::CreateFolder, made.Error(), rlError, hostFolder_ + std::string(name));
    return static_cast<bool>(made);
}

void SaveJob::LeaveHostFolder() {
    if (!params_.SaveDirs)
        return;
    hostFolder_.resize(hostFolder_.rfind('/', hostFolder_.size() - 2) + 1);
    if (const auto error = cursor_->Leave()) {
        // There is no telling where further files would land.
        ReportError(rmNone, ErrorCode::SaveFile, error, rlError, hostFolder_);
        stopped_ = true;
    }
}

void SaveJob::SaveFile(int partition, const TFsFindData& entry) {
    const std::string_view name = entry.BareName();
    const TFsFileHandle source = volumes_.OpenFile(partition, frmChain, entry.FileId, entry.Size);
    if (!source) {
        ReportError(rmNone, ErrorCode::NoData, {}, rlError, name);
        return;
    }
    const std::uint64_t size = source->GetFileSize();
    if (size != entry.Size)
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, FormatText("Real size of %s  -  %s", name, SizeText(size)));
    if (const std::uint64_t free = cursor_->FreeBytes().ValueOr(0); free < size) {
        ReportError(rmNone, ErrorCode::NoSpace, {}, rlError,
                    FormatText(LngText(Msg::FreeUpSpace), SizeText(size - free), hostFolder_, name));
        return;
    }

    std::unique_ptr<host::OutputFile> target;
    const auto made = namer_->MakeUniqueFileName(cursor_->Id(), name, [&](const std::string& candidate) {
        auto file = cursor_->CreateFile(candidate);
        if (file)
            target = std::move(*file);
        return file.Error();
    });
    if (made)
        Copy(*source, *target, hostFolder_ + *made);
    else
        ReportError(rmNone, ErrorCode::SaveFile, made.Error(), rlError, hostFolder_ + std::string(name));
}

void SaveJob::Copy(FileReader& source, host::OutputFile& target, const std::string& path) {
    const std::string text = FormatText(LngText(Msg::Saving), path);
    const auto size = static_cast<double>(source.GetFileSize());
    buffer_.resize(source.GetReadBlockSize());

    ErrorWatch damage;
    std::error_code error;
    for (std::uint64_t written = 0; !source.IsEof() && !error && !stopped_;) {
        const std::size_t count = source.ReadFile(buffer_);
        if (count == 0)
            break;
        error = target.Write(std::span(buffer_).first(count));
        written += count;
        const double percent = std::nearbyint(100 * static_cast<double>(written) / size);
        damage.Excluding([&] { Progress(static_cast<int>(percent), text); });
    }
    if (const auto closeError = target.Close(); !error)
        error = closeError;
    // The reader's own reports know sectors and records; this one tells which copy they have spoilt.
    if (error || damage.SawError() || (!source.IsEof() && !stopped_))
        ReportError(rmNone, ErrorCode::SaveFile, error, rlError, path);
}

void SaveJob::Progress(int percent, const std::string& text) {
    errors_.Excluding([&] { stopped_ = !progress_(percent, text); });
    if (stopped_)
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, LngText(Msg::SaveAborted));
}

} // namespace partiscope

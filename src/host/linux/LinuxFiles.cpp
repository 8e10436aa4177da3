/*
 * Creates, fills and deletes files and folders through descriptors, and reports failures as error
 * codes. A folder cursor walks down and up a tree relative to the folder it holds open, so
 * renaming a parent does not lead it astray, and the files it creates are handed out as writers of
 * their own. The temporary folder is made at the first request and deleted with the object.
 */
#include "host/linux/LinuxFiles.h"

#include "host/linux/Posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <vector>

namespace partiscope::host {
namespace {

namespace fs = std::filesystem;

// `O_PATH` suffices for looking up names below a folder and does not require the right to list it.
constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr mode_t FileMode = 0666;
constexpr mode_t FolderMode = 0777;

Result<std::uint64_t> FreeBytesAt(const Descriptor& folder) {
    struct statvfs status {};
    if (::fstatvfs(folder.Get(), &status) != 0)
        return LastError();
    // Some network and memory file systems give no size at all.
    if (status.f_blocks == 0)
        return std::numeric_limits<std::uint64_t>::max();
    // Counts the blocks open to ordinary users, without the reserve for root: 1000 blocks of 4096
    // bytes give 4096000.
    return std::uint64_t{status.f_bavail} * status.f_frsize;
}

class LinuxOutputFile final : public OutputFile {
public:
    explicit LinuxOutputFile(Descriptor fd) : fd_(std::move(fd)) {}

    std::error_code Write(std::span<const std::uint8_t> bytes) override {
        // The system may take fewer bytes than offered. If 4 of 10 are written, the next round
        // offers the other 6; an interrupted call is repeated with the same bytes.
        while (!bytes.empty()) {
            const ssize_t count = ::write(fd_.Get(), bytes.data(), bytes.size());
            if (count > 0)
                bytes = bytes.subspan(static_cast<std::size_t>(count));
            else if (count == 0)
                return std::make_error_code(std::errc::no_space_on_device);
            else if (errno != EINTR)
                return LastError();
        }
        return {};
    }

    // Some file systems report a failed write only on closing, so the result is passed on.
    std::error_code Close() override { return fd_.Close(); }

private:
    Descriptor fd_;
};

/// Holds one descriptor however deep it stands, and goes up through "..".
class LinuxFolderCursor final : public FolderCursor {
public:
    // Makes `folder` the current one and notes its identity. The members change only after the
    // checks, so a failed step down leaves the cursor where it was.
    std::error_code MoveDownTo(Descriptor folder) {
        struct stat status {};
        if (!folder || ::fstat(folder.Get(), &status) != 0)
            return LastError();
        if (trail_.empty()) {
            // Some file systems count characters and announce several times the limit.
            const long limit = ::fpathconf(folder.Get(), _PC_NAME_MAX);
            nameLimit_ = static_cast<std::size_t>(limit > 0 ? std::min<long>(limit, NAME_MAX) : NAME_MAX);
        }
        trail_.emplace_back(status.st_dev, status.st_ino);
        folder_ = std::move(folder);
        return {};
    }

    CreatedFile CreateFile(const std::string& name) override {
        // `O_EXCL` makes an existing name an error, even if it is a link, so nothing gets
        // overwritten.
        Descriptor fd(::openat(folder_.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FileMode));
        if (!fd)
            return LastError();
        return std::make_unique<LinuxOutputFile>(std::move(fd));
    }

    std::error_code Enter(const std::string& name) override {
        // A folder that is already there is entered as if it were new.
        if (::mkdirat(folder_.Get(), name.c_str(), FolderMode) != 0 && errno != EEXIST)
            return LastError();
        const auto error = MoveDownTo(Descriptor(::openat(folder_.Get(), name.c_str(), FolderFlags | O_NOFOLLOW)));
        // `O_NOFOLLOW` keeps the cursor from leaving the tree through a link. Either error means
        // that something other than a folder has the name, which callers see as `file_exists`.
        const bool taken = error == std::errc::not_a_directory || error == std::errc::too_many_symbolic_link_levels;
        return taken ? std::make_error_code(std::errc::file_exists) : error;
    }

    // Valid only after an `Enter`, as the trail must hold two entries. From A, B, C it drops C,
    // remembers B and drops that too, because `MoveDownTo` adds whatever ".." turns out to be. The
    // result must be B again.
    std::error_code Leave() override {
        trail_.pop_back();
        const Identity expected = trail_.back();
        trail_.pop_back();
        if (const auto error = MoveDownTo(Descriptor(::openat(folder_.Get(), "..", FolderFlags))))
            return error;
        // Somebody has moved the folder away meanwhile.
        return trail_.back() == expected ? std::error_code() : std::error_code(ESTALE, std::generic_category());
    }

    std::uint64_t Id() const override { return trail_.back().second; }
    Result<std::uint64_t> FreeBytes() const override { return FreeBytesAt(folder_); }
    std::size_t NameLimit() const override { return nameLimit_; }

private:
    using Identity = std::pair<dev_t, ino_t>;

    Descriptor folder_;
    std::vector<Identity> trail_;
    std::size_t nameLimit_ = NAME_MAX;
};

} // namespace

LinuxFiles::LinuxFiles() {
    // A limit on the size of files is to fail the write, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

LinuxFiles::~LinuxFiles() {
    if (!tempFolder_.empty())
        LinuxFiles::DeleteTree(tempFolder_);
}

PathKind LinuxFiles::KindOf(const fs::path& path) {
    struct stat status {};
    // Links are followed, and every failure counts as missing, so a link to nowhere and a path
    // behind a locked folder look alike.
    if (::stat(path.c_str(), &status) != 0)
        return PathKind::Missing;
    if (S_ISDIR(status.st_mode))
        return PathKind::Folder;
    return S_ISREG(status.st_mode) ? PathKind::File : PathKind::Other;
}

Result<std::uint64_t> LinuxFiles::FreeBytes(const fs::path& folder) {
    const Descriptor fd(::open(folder.c_str(), FolderFlags));
    if (!fd)
        return LastError();
    return FreeBytesAt(fd);
}

std::error_code LinuxFiles::CreateFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return error;
}

Result<std::unique_ptr<FolderCursor>> LinuxFiles::OpenFolder(const fs::path& folder) {
    auto cursor = std::make_unique<LinuxFolderCursor>();
    if (const auto error = cursor->MoveDownTo(Descriptor(::open(folder.c_str(), FolderFlags))))
        return error;
    return cursor;
}

CreatedFile LinuxFiles::ReplaceFile(const fs::path& path) {
    // Keeps devices and pipes from being written to. A folder passes this test but cannot be
    // opened for writing below.
    if (KindOf(path) == PathKind::Other)
        return std::errc::operation_not_permitted;
    // ftruncate fails on anything but a regular file, should the name have changed hands since the look above.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, FileMode));
    if (!fd || ::ftruncate(fd.Get(), 0) != 0)
        return LastError();
    return std::make_unique<LinuxOutputFile>(std::move(fd));
}

std::error_code LinuxFiles::DeleteTree(const fs::path& path) {
    std::error_code error;
    // Nothing removed and no error means that the path did not exist, which `remove_all` itself
    // does not treat as a failure.
    if (fs::remove_all(path, error) == 0 && !error)
        return std::make_error_code(std::errc::no_such_file_or_directory);
    return error;
}

Result<fs::path> LinuxFiles::GetTempFolder() {
    // True at the first call, when the path is empty, and also if somebody has deleted the folder
    // since.
    if (KindOf(tempFolder_) != PathKind::Folder) {
        std::error_code error;
        std::string pattern = fs::temp_directory_path(error) / "partiscope-XXXXXX";
        if (error)
            return error;
        // Replaces the X's in the string itself, so the name is kept only after success. The new
        // folder is open to its owner alone.
        if (::mkdtemp(pattern.data()) == nullptr)
            return LastError();
        tempFolder_ = pattern;
    }
    return tempFolder_;
}

} // namespace partiscope::host

/*
 * Reads a stretch of a regular file or block device by position, without a file pointer. Opening
 * checks the kind of file, finds the size and tries to bypass the page cache for devices. `ReadAt`
 * cuts each request to the stretch and then reads either straight into the caller's buffer or, for
 * such a device, through an aligned buffer. That buffer belongs to the source, so reads on one
 * source must not overlap in time.
 */
#include "host/linux/LinuxSource.h"

#include "host/linux/Posix.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace partiscope::host {
namespace {

// Repeats short and interrupted reads until the buffer is full or the data ends. A count below the
// buffer's size therefore means the end, while an error discards what was read before it.
Result<std::size_t> ReadFully(int fd, std::uint64_t offset, std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t count = ::pread(fd, &buffer[done], buffer.size() - done, static_cast<off_t>(offset + done));
        if (count == 0)
            break;
        if (count > 0)
            done += static_cast<std::size_t>(count);
        else if (errno != EINTR)
            return LastError();
    }
    return done;
}

class LinuxSource final : public Source {
public:
    /// `directSector` is the alignment that an O_DIRECT descriptor demands, 0 for an ordinary one.
    LinuxSource(Descriptor fd, std::uint64_t start, std::uint64_t size, std::size_t directSector)
        : fd_(std::move(fd)), start_(start), size_(size), directSector_(directSector) {}

    Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        if (offset >= size_)
            return std::size_t{0};
        // Of a stretch of 1000 bytes, a request for 50 at 990 gets 10. The test above keeps the
        // subtraction from wrapping.
        buffer = buffer.first(std::min<std::uint64_t>(buffer.size(), size_ - offset));
        return directSector_ != 0 ? ReadDirect(start_ + offset, buffer) : ReadFully(fd_.Get(), start_ + offset, buffer);
    }

    std::uint64_t Size() const override { return size_; }

private:
    Result<std::size_t> ReadDirect(std::uint64_t offset, std::span<std::uint8_t> buffer) {
        // Widens the request to whole sectors. With sectors of 512, 100 bytes at 1000 have a lead
        // of 488 and a length of 1024, read from 512.
        const std::size_t lead = offset % directSector_;
        const std::size_t length = (lead + buffer.size() + directSector_ - 1) / directSector_ * directSector_;
        // One sector more than needed leaves room to move the start up to an aligned address. The
        // buffer never shrinks, so later reads of the same size allocate nothing.
        bounce_.resize(std::max(bounce_.size(), length + directSector_));
        void* start = bounce_.data();
        std::size_t room = bounce_.size();
        auto* aligned = static_cast<std::uint8_t*>(std::align(directSector_, length, start, room));

        const auto count = ReadFully(fd_.Get(), offset - lead, {aligned, length});
        if (!count)
            return count;
        // The lead does not count as data for the caller. If only 500 bytes came after a lead of
        // 488, 12 are wanted; if 300 came, none.
        const std::size_t wanted = std::min(buffer.size(), *count - std::min(*count, lead));
        std::copy_n(aligned + lead, wanted, buffer.begin());
        return wanted;
    }

    Descriptor fd_;
    std::uint64_t start_;
    std::uint64_t size_;
    std::size_t directSector_;
    std::vector<std::uint8_t> bounce_;
};

// An empty code lets the file pass. Folders get an error of their own, everything else is "not a
// block device".
std::error_code Refusal(const struct stat& status) {
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))
        return {};
    return {S_ISDIR(status.st_mode) ? EISDIR : ENOTBLK, std::generic_category()};
}

} // namespace

OpenedSource OpenLinuxSource(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length) {
    // Look before opening: merely opening a pipe or a character device has effects.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return LastError();
    if (const auto refusal = Refusal(status))
        return refusal;

    // Another file may have taken the name since the look above, so the checks are repeated on the
    // descriptor. The flags keep the open from waiting or from gaining a controlling terminal.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd || ::fstat(fd.Get(), &status) != 0)
        return LastError();
    if (const auto refusal = Refusal(status))
        return refusal;

    auto size = static_cast<std::uint64_t>(status.st_size);
    // Stays 0 for a regular file and returns to 0 if the device refuses `O_DIRECT`, which makes
    // `ReadAt` use ordinary reads.
    int directSector = 0;
    if (S_ISBLK(status.st_mode)) {
        if (::ioctl(fd.Get(), BLKGETSIZE64, &size) != 0 || ::ioctl(fd.Get(), BLKSSZGET, &directSector) != 0)
            return LastError();
        // The page cache would lose a whole page to one bad sector, read ahead into damage that nobody asked for,
        // and keep old data of a mounted volume.
        if (::fcntl(fd.Get(), F_SETFL, O_DIRECT) != 0)
            directSector = 0;
    }
    // The inner minimum keeps an offset past the end from wrapping: 1200 in 1000 bytes leaves 0.
    // At offset 900 a length of 200 is cut to 100.
    size = std::min(length, size - std::min(size, offset));
    return std::make_unique<LinuxSource>(std::move(fd), offset, size, static_cast<std::size_t>(directSector));
}

} // namespace partiscope::host

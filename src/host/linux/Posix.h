/*
 * Turns errno into an error code and closes file descriptors by scope; LastError must run before
 * another call changes errno.
 */
#pragma once

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace partiscope::host {

inline std::error_code LastError() {
    return {errno, std::generic_category()};
}

/// Owns a file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // The old descriptor goes to `other`, whose destructor closes it.
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() { Close(); }

    explicit operator bool() const { return fd_ >= 0; }
    int Get() const { return fd_; }

    std::error_code Close() {
        // `fd_` is cleared before the close, so a second Close succeeds and does nothing.
        return fd_ < 0 || ::close(std::exchange(fd_, -1)) == 0 ? std::error_code() : LastError();
    }

private:
    int fd_;
};

} // namespace partiscope::host

#pragma once

#include "host/Result.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace partiscope {

/// Replaces control characters, U+00A6 and the ASCII characters in `forbidden` by "_".
std::string ReplaceForbidden(std::string_view name, std::string_view forbidden);

/// A name that a volume gives, made one name of a path on the volume: each backslash, which parts those names, becomes
/// "_". Inside a name one stands for a character of its own, as the second byte of a character of two bytes does in the
/// code pages of East Asia. A reader gives its names so, and `FileNamer` starts from it, so that a job's lines name a
/// file as it is saved.
std::string PathComponent(std::string name);

/// From the last dot on; empty without one.
std::string_view FileExtension(std::string_view name);

/// The only way from a name on a volume to a name on the host.
class FileNamer {
public:
    /// Takes a name for the caller, or fails with `file_exists` to be offered the next.
    using Claim = std::function<std::error_code(const std::string& name)>;

    /// `limit` is the longest name that the host takes, in bytes.
    explicit FileNamer(std::size_t limit) : limit_(limit) {}

    /// Cleans `name` into one harmless path component, and numbers it as "name[1].ext" while it is taken.
    /// `folder` is any number that tells the folders apart. A folder's numbered name is offered again for its
    /// namesakes, which are merged into it.
    host::Result<std::string> MakeUniqueFileName(std::uint64_t folder, std::string_view name, const Claim& claim);

private:
    std::string Fitted(std::string_view name, std::string_view number) const;

    std::size_t limit_;
    /// Where the numbering of a taken name goes on, so that ten thousand namesakes do not each start from 1.
    std::map<std::pair<std::uint64_t, std::string>, std::uint64_t> lastNumber_;
};

} // namespace partiscope

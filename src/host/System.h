#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace partiscope::host {

/// The running program and the operating system around it.
class System {
public:
    virtual ~System() = default;

    /// Whether disks are reached through device paths (the NT family) or through a sector driver (the 9x family).
    virtual bool IsWinNT() const = 0;

    virtual std::filesystem::path ProgramPath() const = 0;
    std::filesystem::path ProgramFolder() const { return ProgramPath().parent_path(); }
    virtual void SetCurrentFolder(const std::filesystem::path& folder) = 0;
    /// What a path that the user has typed means: "~" is the home folder, and a relative path counts from the folder
    /// that the program was started in. An empty one stays empty.
    virtual std::filesystem::path FullPath(const std::string& typed) const = 0;

    /// Returns the program's exit code, or -1 when it cannot be started. An empty `folder` is the caller's own.
    virtual int RunAndWait(const std::string& program, const std::string& argument,
                           const std::filesystem::path& folder) = 0;

    /// `key` is a path with backslashes, such as `SOFTWARE\Maker\Product\`.
    [[nodiscard]] virtual std::error_code WriteRegistryValue(const std::string& key, const std::string& name,
                                                             const std::string& value) = 0;
};

/// Empty for a number that the system does not know.
std::string SystemErrorText(std::error_code error);

} // namespace partiscope::host

/*
 * Declares the Linux side of the System interface: program and full paths, the current folder,
 * child programs and registry values all go through one object.
 */
#pragma once

#include "host/System.h"

namespace partiscope::host {

class LinuxSystem : public System {
public:
    LinuxSystem();

    // A constant, not a query: code that branches on it takes the NT path on Linux too.
    bool IsWinNT() const override { return true; }
    std::filesystem::path ProgramPath() const override;
    void SetCurrentFolder(const std::filesystem::path& folder) override;
    std::filesystem::path FullPath(const std::string& typed) const override;
    int RunAndWait(const std::string& program, const std::string& argument,
                   const std::filesystem::path& folder) override;
    std::error_code WriteRegistryValue(const std::string& key, const std::string& name,
                                       const std::string& value) override;

private:
    std::filesystem::path startFolder_;
};

} // namespace partiscope::host

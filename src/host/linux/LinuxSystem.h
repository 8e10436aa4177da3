#pragma once

#include "host/System.h"

namespace partiscope::host {

class LinuxSystem : public System {
public:
    bool IsWinNT() const override { return true; }
    std::filesystem::path ProgramPath() const override;
    void SetCurrentFolder(const std::filesystem::path& folder) override;
    int RunAndWait(const std::string& program, const std::string& argument,
                   const std::filesystem::path& folder) override;
    std::error_code WriteRegistryValue(const std::string& key, const std::string& name,
                                       const std::string& value) override;
};

} // namespace partiscope::host

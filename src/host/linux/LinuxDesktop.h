#pragma once

#include "host/Desktop.h"
#include "host/Disks.h"

struct ca_context;

namespace partiscope::host {

class LinuxDesktop final : public Desktop {
public:
    explicit LinuxDesktop(Disks& disks);

    void PlaySound(const std::filesystem::path& file) override;
    void Beep() override;
    std::vector<std::string> RecycledItems() override;

private:
    void Play(const char* property, const char* value);
    void ReadTrash(const std::filesystem::path& trash, const std::filesystem::path& base,
                   std::vector<std::string>& items);

    Disks& disks_;
    /// Empty on a machine that cannot play sounds.
    std::unique_ptr<ca_context, int (*)(ca_context*)> sound_;
    bool soundTried_ = false;
};

} // namespace partiscope::host

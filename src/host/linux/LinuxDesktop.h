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
    Result<std::unique_ptr<FileOffer>> OfferFiles(const std::vector<std::filesystem::path>& files) override;

private:
    /// A trash as it was when it was last looked at.
    struct Trash {
        std::filesystem::path InfoFolder;
        /// What the paths in it count from, and the letter of that folder, if it is a root.
        std::filesystem::path Base;
        char Letter = 0;
        std::filesystem::file_time_type Changed;

        bool operator==(const Trash&) const = default;
    };

    void Play(const char* property, const char* value);
    std::vector<Trash> FindTrashes() const;
    std::vector<std::string> ReadItems() const;

    Disks& disks_;
    /// Empty on a machine that cannot play sounds.
    std::unique_ptr<ca_context, int (*)(ca_context*)> sound_;
    bool soundTried_ = false;
    /// Each item is a file to read, so they are kept for as long as no trash changes.
    std::vector<Trash> trashes_;
    std::vector<std::string> items_;
};

} // namespace partiscope::host

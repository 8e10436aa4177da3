// Runs the window's own listing, search, save and imaging code on one image, without the window. The status is the
// job's own verdict: lines reported by anything else are shown, but decide nothing.

#include "foundation/Format.h"
#include "host/linux/LinuxDisks.h"
#include "host/linux/LinuxFiles.h"
#include "host/linux/LinuxSystem.h"
#include "ui/jobs/SaveJob.h"
#include "ui/jobs/SearchJob.h"

#include <iostream>

namespace partiscope {
namespace {

constexpr const char* Usage = "usage: partiscope-probe list  IMAGE N\n"
                              "       partiscope-probe find  IMAGE N MASK [TEXT]\n"
                              "       partiscope-probe save  IMAGE N FOLDER\n"
                              "       partiscope-probe image IMAGE FILE\n";

/// Never looks for the machine's disks.
class ImagesOnly final : public host::LinuxDisks {
    void Rescan() override {}
};

/// Relative paths among the arguments keep their meaning.
class StayingSystem final : public host::LinuxSystem {
    void SetCurrentFolder(const std::filesystem::path& /*folder*/) override {}
};

/// Gathers lines and writes them to standard output in blocks.
class Lines {
public:
    ~Lines() { Flush(); }

    Lines& Path(std::string_view volumePath) {
        const std::size_t start = text_.size();
        text_ += volumePath;
        std::replace(text_.begin() + static_cast<std::ptrdiff_t>(start), text_.end(), '\\', '/');
        return *this;
    }
    Lines& Field(std::string_view field) {
        (text_ += '\t') += field;
        return *this;
    }
    void End() {
        text_ += '\n';
        if (text_.size() > 0x10000)
            Flush();
    }

private:
    void Flush() {
        std::cout << text_;
        text_.clear();
    }

    std::string text_;
};

class Probe {
public:
    bool Mount(const std::string& image) { return volumes_.Table().AddImage(image); }

    /// Counts from 1 the entries that there is a reader for.
    bool Open(std::string_view number) {
        std::int64_t left = ParseInteger(number).value_or(0);
        for (int index = 0; index < volumes_.Table().Count(); ++index) {
            if (HasReader(volumes_.Table().GetPartitionType(index)) && --left == 0) {
                partition_ = index;
                return volumes_.OpenVolume(index, false) != nullptr;
            }
        }
        ReportError(rmNone, ErrorCode::WrongPartition, {}, rlError, number);
        return false;
    }

    /// True when every folder was read whole.
    bool List() {
        const ListingFilter filter = Filter();
        Findings found;
        // A listing, which has no check of the whole volume.
        JobChecks none(volumes_, found, {});
        FolderWalk walk(volumes_, partition_, found, none);
        TFsFindData entry;
        if (!walk.Begin(FolderPath(), entry))
            return false;
        for (Lines lines; !walk.Done();) {
            if (!walk.Next(entry) || !filter.Shows(entry))
                continue;
            const std::string flags = std::string(entry.IsFolder() ? "d" : "") + (entry.IsDeleted() ? "x" : "");
            lines.Path(std::string_view(walk.Path()).substr(1))
                .Path(entry.FileName)
                .Field(std::to_string(entry.Size))
                .Field(flags)
                .End();
            if (entry.IsFolder())
                walk.Enter(entry);
        }
        return !found.Spoilt();
    }

    /// True when the search went to its end and found nothing spoilt.
    bool Find(const std::string& mask, const std::string& text) {
        Lines lines;
        const auto print = [&](const TFsFindData& hit) {
            if (hit.IsSearchHit())
                lines.Path(hit.FileName).End();
        };
        const TSearchCriteria criteria{.Flags = text.empty() ? 0U : sfText, .Mask = mask, .Text = text};
        SearchJob search(volumes_, partition_, criteria, {print});
        return search.Scan(FolderPath(), rules_) && !search.Spoilt();
    }

    /// True when the window would say "Saving done", which it then says too.
    bool Save(const std::string& folder) {
        Findings found;
        FolderEntries root(volumes_, partition_, FolderPath(), found);
        const TDirListEx entries = ListFolder(root, Filter());
        if (const auto error = files_.CreateFolders(folder)) {
            ReportError(rmNone, ErrorCode::CreateFolder, error, rlError, folder);
            return false;
        }
        const bool done = SaveJob(volumes_, files_, {.OutDir = folder, .SaveDirs = true}, volumes_.OnProgress)
                              .SaveSelected({entries.begin(), entries.end()}, partition_);
        if (done)
            std::cout << LngText(Msg::SavingDone) << '\n';
        // The window shows what the listing of the root has lost before anything is picked from it.
        return done && !root.Spoilt();
    }

    bool Image(const std::string& file) {
        const TPartitionEntry& first = volumes_.Table().Items().front();
        const bool isDisk = first.Kind != ekVolumeImage;
        return volumes_.CreateImage({isDisk ? first.DiskID : 0, isDisk, std::filesystem::absolute(file)});
    }

private:
    ListingFilter Filter() const { return {rules_, volumes_.GetVolumeKind(partition_)}; }

    StayingSystem system_;
    ImagesOnly disks_;
    host::LinuxFiles files_;
    Drives drives_{system_, disks_};
    TNerovate volumes_{drives_, files_, false};
    ListingRules rules_{.ShowNTFSSystemFiles = false};
    int partition_ = NoPartition;
};

bool Run(const std::vector<std::string>& words) {
    const auto is = [&](std::string_view verb, std::size_t count) { return words.size() == count && words[0] == verb; };
    Probe probe;
    const auto open = [&] { return probe.Mount(words[1]) && probe.Open(words[2]); };
    if (is("list", 3))
        return open() && probe.List();
    if (is("find", 4) || is("find", 5))
        return open() && probe.Find(words[3], words.size() == 5 ? words[4] : "");
    if (is("save", 4))
        return open() && probe.Save(words[3]);
    if (is("image", 3))
        return probe.Mount(words[1]) && probe.Image(words[2]);
    std::cerr << Usage;
    return false;
}

} // namespace
} // namespace partiscope

int main(int argc, char** argv) {
    using namespace partiscope;
    SetReportHandler([](const std::string& line, TReportLevel level) {
        if (level != rlDebug)
            std::cerr << line + '\n';
    });
    bool done = false;
    Guarded("", [&] { done = Run({argv + 1, argv + argc}); });
    return done && std::cout.flush() ? 0 : 1;
}

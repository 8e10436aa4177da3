#pragma once

#include "fs/VolumeManager.h"
#include "support/ReportRecorder.h"
#include "support/ScriptedHost.h"
#include "support/Volumes.h"

#include <gmock/gmock.h>

namespace partiscope {

/// These name the first difference instead of printing megabytes.
testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected);
testing::AssertionResult SameFiles(const FileTree& actual, const FileTree& expected);

/// A fixture with the volume manager on a scripted host. Paths have "/" between the names and none in front.
class VolumeBench : public testing::Test {
protected:
    /// Where `Open` puts the volume on its disk.
    static constexpr std::size_t VolumeStart = PartitionGap * 512;

    /// Makes the volume the only partition of drive 0, forgets earlier reports and opens it.
    bool Open(Bytes volume);
    ScriptedMedium& Disk() { return *host.Disks.Media.at(0); }

    /// Without "." and "..".
    std::vector<TFsFindData> List(std::string folder = {});
    std::vector<std::string> Names(const std::string& folder = {});
    /// Throws when there is none.
    TFsFindData Entry(const std::string& path);
    /// As much as the reader delivers.
    std::string Read(const TFsFindData& entry, TFatReadMode mode = frmChain);
    std::string Read(const std::string& path, TFatReadMode mode = frmChain) { return Read(Entry(path), mode); }
    /// All files below a folder but the "$" files of NTFS, by their path from there.
    FileTree ReadAll(const std::string& folder = {});

    ReportRecorder reports;
    /// What the bench's own reads found; each line also goes to `reports`.
    Findings found;
    TempFolder temp;
    ScriptedHost host;
    Drives drives{host.System, host.Disks};
    TNerovate volumes{drives, host.Files, true};

    /// As a job does before it opens anything. The bench's listings and reads use the check from then on.
    void Check(bool wholeRoot) {
        check = volumes.CheckVolume(0, found, {});
        if (wholeRoot)
            volumes.JudgeWholeRoot(0, *check, found);
    }
    std::unique_ptr<VolumeCheck> check;
};

} // namespace partiscope

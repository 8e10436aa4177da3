/*
 * Puts a volume on the scripted drive 0, opens it through the volume manager and reads its folders
 * and files back for comparison. `Open` comes first; `List` then resolves a folder, and `Names`,
 * `Entry` and `ReadAll` build on it. `SameFiles` can compare the tree from `ReadAll` with the
 * expected one. Listings and reads share `found` and `check`, which stays null until `Check` has
 * run.
 */
#include "support/VolumeBench.h"

#include "disk/BootSector.h"
#include "ui/jobs/FolderEntries.h"

namespace partiscope {

testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
    if (actual == expected)
        return testing::AssertionSuccess();
    // If one text is the beginning of the other, they part where the shorter one ends: offset 3
    // for "abc" and "abcd".
    return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; they part at offset "
                                       << std::ranges::mismatch(actual, expected).in1 - actual.begin();
}

testing::AssertionResult SameFiles(const FileTree& actual, const FileTree& expected) {
    for (const auto& [path, content] : actual) {
        if (!expected.contains(path))
            return testing::AssertionFailure() << "Unexpected: " << path;
        if (auto same = SameBytes(content, expected.at(path)); !same)
            return same << " in " << path;
    }
    for (const auto& [path, content] : expected) {
        if (!actual.contains(path))
            return testing::AssertionFailure() << "Missing: " << path;
    }
    return testing::AssertionSuccess();
}

bool VolumeBench::Open(Bytes volume) {
    std::vector<PartitionPlan> plan(1);
    // Braces evaluate from left to right, so the volume is inspected before it is moved away.
    plan[0] = {TypeOfFileSystemKind(HasNtfsName(volume) ? fkNtfs : fkFat32), std::move(volume)};
    host.Disks.AddDrive(0, MakeDisk(plan));
    volumes.RescanDisks();
    // Cleared after the rescan, so that the reports hold what the opening itself causes.
    reports.Clear();
    return volumes.OpenVolume(0, false) != nullptr;
}

std::vector<TFsFindData> VolumeBench::List(std::string folder) {
    std::ranges::replace(folder, '/', '\\');
    std::vector<TFsFindData> entries;
    if (const auto path = volumes.ResolvePath(0, '\\' + folder)) {
        FolderEntries listed(volumes, 0, *path, found, check.get());
        for (TFsFindData entry; listed.Next(entry);)
            entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> VolumeBench::Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const TFsFindData& entry : List(folder))
        names.push_back(entry.FileName);
    return names;
}

TFsFindData VolumeBench::Entry(const std::string& path) {
    // For a name without a folder, `rfind` gives `npos`, which plus 1 wraps to 0 and leaves the
    // folder empty.
    const std::size_t name = path.rfind('/') + 1;
    for (const TFsFindData& entry : List(path.substr(0, name))) {
        if (entry.FileName == path.substr(name))
            return entry;
    }
    throw std::runtime_error("Not listed: " + path);
}

std::string VolumeBench::Read(const TFsFindData& entry, TFatReadMode mode) {
    std::string content;
    if (const TFsFileHandle file = volumes.OpenFile(0, mode, entry, found, check.get())) {
        // Not zeros, which would hide a reader that leaves a hole unwritten.
        Bytes block(file->GetReadBlockSize(), 0xCC);
        // The count starts at 1 to enter the loop; a later 0 ends it even if the reader does not
        // report its end.
        for (std::size_t count = 1; count != 0 && !file->IsEof();) {
            count = file->ReadFile(block);
            content += ByteView(block).Sub(0, count).Text();
        }
    }
    return content;
}

FileTree VolumeBench::ReadAll(const std::string& folder) {
    FileTree files;
    for (const TFsFindData& entry : List(folder)) {
        if (entry.FileName.starts_with('$'))
            continue;
        if (!entry.IsFolder()) {
            EXPECT_TRUE(files.emplace(entry.FileName, Read(entry)).second) << "Listed twice: " << entry.FileName;
            continue;
        }
        // Joining as paths puts no separator in front when `folder` is empty. Folders without
        // files leave no trace in the result.
        for (auto& [path, content] : ReadAll(std::filesystem::path(folder) / entry.FileName))
            files[entry.FileName + '/' + path] = std::move(content);
    }
    return files;
}

} // namespace partiscope

/*
 * Tests the Linux side of the host layer against real files, processes and descriptors: running
 * programs, stored settings, typed paths, disk images and the desktop's trash. Several tests set
 * environment variables or change the current folder, which belong to the whole process. Only the
 * trash test uses scripted disks, to decide which folders have a drive letter.
 */
#include "host/linux/LinuxSystem.h"

#include "host/linux/LinuxDesktop.h"
#include "host/linux/LinuxSource.h"
#include "support/ScriptedHost.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

namespace partiscope {
namespace {

namespace fs = std::filesystem;

TEST(HostSystem, RunsAProgramInAFolderWithoutAShell) {
    const TempFolder temp;
    // The script leaves its first argument in the current folder and exits with 3, so one run
    // shows the argument, the folder and the exit code.
    fs::permissions(WriteText(temp / "tool", "#!/bin/sh\nprintf %s \"$1\" >given\nexit 3\n"), fs::perms::owner_all);
    host::LinuxSystem system;

    EXPECT_EQ(system.RunAndWait("tool", "two words; $HOME", temp.Path()), 3);
    // A shell would have split the text at the space and the semicolon and expanded the variable.
    EXPECT_EQ(ReadText(temp / "given"), "two words; $HOME");
    EXPECT_EQ(system.RunAndWait("missing", "", temp.Path()), -1);
}

TEST(HostSystem, KeepsRegistryValuesInTheConfigurationFolder) {
    const TempFolder temp;
    ::setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
    host::LinuxSystem system;

    // The result is an error, so false means success. The leading SOFTWARE is not part of the path
    // on disk.
    EXPECT_FALSE(system.WriteRegistryValue(R"(SOFTWARE\Maker\Product\)", "Path", "/opt"));
    EXPECT_EQ(ReadTree(temp.Path()), (FileTree{{"Maker/Product/Path", "/opt\n"}}));
    // `Path` is a file by now, so no folder of that name can be made.
    EXPECT_TRUE(system.WriteRegistryValue(R"(SOFTWARE\Maker\Product\Path\)", "Below a file", ""));
}

TEST(HostSystem, TypedPathsCountFromHomeOrFromWhereTheProgramWasStarted) {
    ::setenv("HOME", "/home/ann", 1);
    const fs::path start = fs::current_path();
    host::LinuxSystem system;
    // Moves away after the system was created, so relative paths must count from the folder
    // remembered at the start.
    system.SetCurrentFolder("/");
    // Only a lone ~ or one before a slash means home: `~rec` is an ordinary name. Empty text stays
    // empty.
    const std::pair<const char*, fs::path> rows[] = {
        {"~/rec", "/home/ann/rec"}, {"~", "/home/ann"}, {"~rec", start / "~rec"},
        {"a/b", start / "a/b"},     {"/a", "/a"},       {"", ""}};
    for (const auto& [typed, full] : rows)
        EXPECT_EQ(system.FullPath(typed), full);
    // Later tests in this process would otherwise run in the root folder.
    system.SetCurrentFolder(start);
}

TEST(HostSource, AStretchEndsWhereItWasToldTo) {
    const TempFolder temp;
    const auto source = host::OpenLinuxSource(WriteText(temp / "image", "0123456789"), 2, 5);
    Bytes buffer(4, '-');

    EXPECT_EQ((*source)->Size(), 5U);
    // The stretch is "23456", so two of the four bytes asked for are left at 3, and the rest of
    // the buffer is untouched.
    EXPECT_EQ(*(*source)->ReadAt(3, buffer), 2U);
    EXPECT_EQ(*(*source)->ReadAt(6, buffer), 0U);
    EXPECT_EQ(ByteView(buffer).Text(), "56--");
}

// The image may be written to by its owner, and root may write to any file, so only the descriptor itself can show that
// nothing could have been written through it.
TEST(HostSource, IsOpenedForReadingOnly) {
    const TempFolder temp;
    const fs::path image = WriteText(temp / "image", "0123456789");
    const auto source = host::OpenLinuxSource(image);
    ASSERT_TRUE(source);

    std::vector<int> modes;
    for (const auto& link : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor may be closed before its link is read; the path is then empty and matches
        // nothing.
        std::error_code gone;
        if (fs::read_symlink(link, gone) == image)
            modes.push_back(::fcntl(std::stoi(link.path().filename()), F_GETFL) & O_ACCMODE);
    }
    EXPECT_THAT(modes, testing::ElementsAre(O_RDONLY));
}

TEST(HostDesktop, ListsTheTrashOfLetteredVolumesOnly) {
    const TempFolder temp;
    const std::string user = std::to_string(::getuid());
    const auto trash = [&](const std::string& file, const std::string& path) {
        WriteText(temp / file, "[Trash Info]\nPath=" + path + "\nDeletionDate=2004-03-15T00:00:00\n");
    };
    // %20 and %C3%A6 are decoded to a space and æ, while %zz and the cut-off %2 are no valid
    // escapes and stay as they are.
    trash("c/.Trash-" + user + "/info/1.trashinfo", "docs/a%20%C3%A6%zz%2");
    trash("c/.Trash-" + user + "/info/2.other", "no information file");
    trash("c/.Trash/" + user + "/info/3.trashinfo", "shared%21");
    // Paths in the home trash are absolute, so the letter comes from the folder they lie in: below
    // `c` it is C:, and the next item has none.
    trash("home/Trash/info/4.trashinfo", temp / "c/from home");
    trash("home/Trash/info/5.trashinfo", temp / "on no letter");
    ::setenv("XDG_DATA_HOME", (temp / "home").c_str(), 1);
    ScriptedDisks disks;
    disks.AddLetter('C', 1, "", temp / "c");
    disks.AddLetter('D', 2);

    host::LinuxDesktop desktop(disks);
    const auto items = testing::UnorderedElementsAre(R"(C:\docs\a æ%zz%2)", R"(C:\shared!)", R"(C:\from home)");
    EXPECT_THAT(desktop.RecycledItems(), items);

    // The items are read again only when one comes or goes.
    trash("home/Trash/info/4.trashinfo", temp / "c/rewritten");
    // Rewriting a file does not change its folder's time, so the old name is still listed.
    EXPECT_THAT(desktop.RecycledItems(), items);
    fs::remove(temp / "home/Trash/info/4.trashinfo");
    // Set a second ahead, so the change shows even if the file system's clock is too coarse to
    // tell the removal from the earlier writes.
    fs::last_write_time(temp / "home/Trash/info", fs::file_time_type::clock::now() + std::chrono::seconds(1));
    EXPECT_EQ(desktop.RecycledItems().size(), 2U);
}

} // namespace
} // namespace partiscope

/*
 * Tests the Linux file functions on real folders with symbolic links in them. Each test of the
 * fixture works in `out`, whose links lead to `outside`, and the fixture's destructor checks that
 * nothing there was touched.
 */
#include "host/linux/LinuxFiles.h"

#include "support/HostFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace partiscope {
namespace {

namespace fs = std::filesystem;

class HostFiles : public testing::Test {
protected:
    HostFiles() {
        WriteText(temp / "outside/precious", "precious");
        WriteText(temp / "out/file", "old");
        fs::create_symlink(temp / "outside", temp / "out/folder link");
        fs::create_symlink(temp / "outside/precious", temp / "out/file link");
        fs::create_symlink(temp / "outside/new", temp / "out/dangling link");
    }
    // Runs before `temp` is destroyed. A file created through the dangling link would show up here
    // as `new`.
    ~HostFiles() override { EXPECT_EQ(ReadTree(temp / "outside"), (FileTree{{"precious", "precious"}})); }

    TempFolder temp;
    host::LinuxFiles files;
};

TEST_F(HostFiles, TheCursorTakesAnyLinkOrFileForATakenName) {
    const auto cursor = files.OpenFolder(temp / "out");
    for (const char* name : {"file", "folder link", "file link", "dangling link"}) {
        EXPECT_EQ((*cursor)->CreateFile(name).Error(), std::errc::file_exists) << name;
        // A link to a folder is refused as well, since entering it would put later files outside.
        EXPECT_EQ((*cursor)->Enter(name), std::errc::file_exists) << name;
    }
    EXPECT_EQ(ReadText(temp / "out/file"), "old");
}

TEST_F(HostFiles, TheCursorNoticesThatItsFolderWasMovedAway) {
    const auto cursor = files.OpenFolder(temp / "out");
    ASSERT_FALSE((*cursor)->Enter("inner"));
    EXPECT_FALSE((*cursor)->Leave());
    // A real folder that already exists may be entered again, unlike a link.
    ASSERT_FALSE((*cursor)->Enter("inner"));
    // The parent of the open folder is now `outside`, so simply going up would leave the cursor in
    // the wrong place.
    fs::rename(temp / "out/inner", temp / "outside/inner");
    EXPECT_TRUE((*cursor)->Leave());
}

TEST_F(HostFiles, DeleteTreeRemovesLinksButNotWhatTheyPointTo) {
    EXPECT_FALSE(files.DeleteTree(temp / "out/folder link"));
    // The call above removed the link itself, so it is made anew for the deletion of the whole
    // folder.
    fs::create_symlink(temp / "outside", temp / "out/folder link");
    EXPECT_FALSE(files.DeleteTree(temp / "out"));
    EXPECT_FALSE(fs::exists(temp / "out"));
    EXPECT_EQ(files.DeleteTree(temp / "out"), std::errc::no_such_file_or_directory);
}

TEST_F(HostFiles, ReplaceFileEmptiesAFileAndRefusesAllElse) {
    EXPECT_TRUE(files.ReplaceFile(temp / "out/file"));
    EXPECT_EQ(ReadText(temp / "out/file"), "");

    // Opening a pipe for writing normally waits for a reader, so an attempt to do so could hang
    // the test.
    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);
    for (const fs::path& path : {temp / "pipe", temp / "out", fs::path("/dev/null")})
        EXPECT_FALSE(files.ReplaceFile(path)) << path;
}

TEST(HostTempFolder, IsPrivateAndGoesWithItsOwner) {
    fs::path folder;
    {
        host::LinuxFiles files;
        folder = *files.GetTempFolder();
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
        EXPECT_EQ(*files.GetTempFolder(), folder);
        WriteText(folder / "inner/file", "text");
    }
    // The destructor of `files` removes the folder even though it is not empty.
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
} // namespace partiscope

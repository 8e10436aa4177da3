/*
 * Checks how names are made fit for a folder and told apart from those already there. `Take` plays
 * the file system: its callback claims a name in `taken`, or answers `file_exists`, upon which
 * `FileNamer` tries another.
 */
#include "foundation/FileNames.h"

#include <gtest/gtest.h>

#include <set>

namespace partiscope {
namespace {

class FileNames : public testing::Test {
protected:
    std::string Take(std::string_view name, std::uint64_t folder = 0) {
        return *namer.MakeUniqueFileName(folder, name, [&](const std::string& candidate) {
            return taken.emplace(folder, candidate).second ? std::error_code()
                                                           : std::make_error_code(std::errc::file_exists);
        });
    }

    // The limit counts bytes of UTF-8, and the extension and any number count towards it.
    FileNamer namer{20};
    std::set<std::pair<std::uint64_t, std::string>> taken;
};

// The broken bar ends in byte 0xA6, as do Ц and æ, so it must be replaced as a character. In the
// long name seven ж make 1 + 14 + 4 = 19 bytes, and an eighth would make 21.
TEST_F(FileNames, BecomeOneHarmlessComponent) {
    const struct {
        const char* Name;
        std::string Given;
        const char* Clean;
    } rows[] = {
        {"separators", "../..\\a", ".._.._a"},
        {"the folder above", "..", "__"},
        {"this folder", ".", "_"},
        {"no name", "", "_"},
        {"control characters", std::string("a\0b\nc", 5), "a_b_c"},
        {"a broken bar, but not its byte inside other characters", "¦Цæ", "_Цæ"},
        {"too long, cut between characters", "aжжжжжжжжжжжж.txt", "aжжжжжжж.txt"},
        {"too long an extension", "a.bbbbbbbbbbbbbbbbbbbbbbbb", "a.bbbbbbbbbbbbbbbbbb"},
    };
    for (const auto& row : rows) {
        // Two rows give "_", and the second would otherwise be numbered.
        taken.clear();
        EXPECT_EQ(Take(row.Given), row.Clean) << row.Name;
    }
}

TEST_F(FileNames, NamesakesAreNumberedInEachFolderWithinTheLimit) {
    EXPECT_EQ(Take("a.b.txt"), "a.b.txt");
    EXPECT_EQ(Take("a.b.txt"), "a.b[1].txt");
    EXPECT_EQ(Take("a.b.txt"), "a.b[2].txt");
    EXPECT_EQ(Take("a.b.txt", 1), "a.b.txt");
    EXPECT_EQ(Take("a.b.txt", 1), "a.b[1].txt");

    Take("0123456789abcdef.txt");
    // Cut to 20 bytes, this name equals the one before it. The stem then gives up three more
    // characters to make room for "[1]".
    EXPECT_EQ(Take("0123456789abcdefg.txt"), "0123456789abc[1].txt");
}

TEST_F(FileNames, AnyOtherFailureEndsTheSearch) {
    const auto denied = std::make_error_code(std::errc::permission_denied);
    // Only `file_exists` leads to another try. A callback that refuses every name would otherwise
    // keep the search going.
    EXPECT_EQ(namer.MakeUniqueFileName(0, "a", [&](const std::string&) { return denied; }).Error(), denied);
}

} // namespace
} // namespace partiscope

/*
 * Checks the matching of names against lists of masks, and the search for a text in raw bytes
 * without regard to case. Both run from tables or single calls, and Find builds a new TextFinder
 * for each search, so none leaves a state to the next.
 */
#include "foundation/Masks.h"
#include "foundation/TextFinder.h"

#include <gtest/gtest.h>

namespace partiscope {
namespace {

std::optional<std::size_t> Find(std::string_view pattern, std::string_view text) {
    return TextFinder(pattern).FindTextNoCase(Bytes(text.begin(), text.end()));
}

TEST(Masks, MatchNames) {
    const struct {
        const char *Name, *File, *Masks;
        bool Matches;
    } rows[] = {
        {"a star may stand for nothing", "ba", "*a*", true},
        {"two stars", "name.txt", "**", true},
        {"a star gives back what it took", "a.txt.txt", "*.txt", true},
        {"the whole name must match", "a.txt2", "*.txt", false},
        {"a question mark is one character, not one byte", "ж.c", "?.c", true},
        {"a question mark needs a character", "a", "a?", false},
        {"but not after a star", "a", "a*?", true},
        {"case in any script", "ЦЕНЫ.TXT", "цены.*", true},
        {"any mask of a list", "a.b", "*.a;;*.b", true},
        {"no mask", "a", ";", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MatchesMaskList(row.File, row.Masks), row.Matches) << row.Name;
}

// 255 letters can be shared out among 100 stars in far too many ways for a matcher that tries each
// one, and no b ever ends the attempt.
TEST(Masks, ManyStarsDoNotTakeExponentialTime) {
    std::string mask;
    for (int i = 0; i < 100; ++i)
        mask += "*a";
    EXPECT_FALSE(MatchesMaskList(std::string(255, 'a'), mask + "*b"));
}

TEST(TextSearch, FindsTheTextAtEveryPosition) {
    const std::pair<std::string, std::string> rows[] = {{"q", "Q"}, {"NeEdLe", "nEEDle"}, {"Цены æ", "цЕНЫ Æ"}};
    for (const auto& [pattern, stored] : rows) {
        for (std::size_t at = 0; at + stored.size() <= 400; ++at)
            ASSERT_EQ(Find(pattern, std::string(400, '\0').replace(at, stored.size(), stored)), at) << pattern;
    }
}

TEST(TextSearch, IsNotFooledByNearMisses) {
    // The pieces at 0 and 1 are both "aaa" and fail on their last letter; the match at 2 overlaps
    // them, so a failed piece must not be skipped whole.
    EXPECT_EQ(Find("aab", "aaaab"), 2U);
    EXPECT_EQ(Find("needle", "a needl"), std::nullopt);
    EXPECT_EQ(Find("needle", "nee"), std::nullopt);
    // [ is 0x5B and { is 0x7B, which differ by 0x20 like a capital and its small letter.
    EXPECT_EQ(Find("[a]", "{a}"), std::nullopt);
    // One byte of each form of the letter.
    EXPECT_EQ(Find("р", "\xD0\x80\xD1\xA0"), std::nullopt);
}

} // namespace
} // namespace partiscope

/*
 * Sorts small hand-made lists and compares the resulting order of names with a string. Sorted
 * fills a list, sorts it with two fixed type names and joins the names with spaces, so a test
 * needs just entries, rules and the expected text. No volume or real file type is involved.
 */
#include "ui/jobs/DirList.h"

#include <gmock/gmock.h>

namespace partiscope {
namespace {

class TwoTypes final : public host::FileTypes {
public:
    // Archive sorts before Document, so by type B.zip leads and the other two are left to their
    // names.
    const std::string& GetShellTypeName(std::string_view name) override {
        return name.ends_with(".zip") ? archive_ : document_;
    }
    int GetIconIndexForName(std::string_view /*name*/) override { return 0; }
    int FolderIconIndex() const override { return 0; }

private:
    std::string archive_ = "Archive";
    std::string document_ = "Document";
};

std::string Sorted(const std::vector<TFsFindData>& entries, const std::vector<TMySortDirRules>& rules) {
    TDirListEx list;
    for (const TFsFindData& entry : entries)
        list.Add(entry);
    TwoTypes types;
    list.Sort(rules, types);
    std::string names;
    for (const TFsFindData& entry : list)
        names += (names.empty() ? "" : " ") + entry.FileName;
    return names;
}

TEST(DirList, SortsByEachRuleBehindTheFolders) {
    // B.zip has a size of 2^32: cut to 32 bits it would be 0 and sort before c.doc, not last.
    const std::vector<TFsFindData> entries{
        {.FileName = "c.doc", .Size = 1, .CreationTime = 3, .LastAccessTime = 2, .LastWriteTime = 1, .Damage = 50},
        {.FileName = "zoo", .Attributes = faDirectory},
        {.FileName = "B.zip", .Size = 1ULL << 32, .CreationTime = 1, .LastAccessTime = 1, .LastWriteTime = 3},
        {.FileName = "..", .Attributes = faDirectory},
        {.FileName = "ä.txt", .Size = 2, .CreationTime = 2, .LastAccessTime = 3, .LastWriteTime = 2, .Damage = 9},
    };
    const struct {
        const char* Name;
        std::vector<TMySortDirRules> Rules;
        std::string Files;
    } rows[] = {
        {"name", {sdrByName}, "ä.txt B.zip c.doc"},
        {"name, inverted", {sdrByName, sdrInvert}, "c.doc B.zip ä.txt"},
        {"extension", {sdrByExt}, "c.doc ä.txt B.zip"},
        {"type, then name", {sdrByType}, "B.zip ä.txt c.doc"},
        {"size", {sdrBySize}, "c.doc ä.txt B.zip"},
        {"size, descending", {sdrBySizeDescending}, "B.zip ä.txt c.doc"},
        {"created", {sdrByDateCreate}, "B.zip ä.txt c.doc"},
        {"changed", {sdrByDateChanged}, "c.doc ä.txt B.zip"},
        {"accessed", {sdrByDateAccessed}, "B.zip c.doc ä.txt"},
        {"damage", {sdrByDamage}, "B.zip ä.txt c.doc"},
    };
    // The folders keep their place and order in the inverted and descending rows too.
    for (const auto& row : rows)
        EXPECT_EQ(Sorted(entries, row.Rules), ".. zoo " + row.Files) << row.Name;
}

TEST(DirList, EqualValuesFallThroughToTheNextRule) {
    // The entries differ in name alone, so the one rule given decides nothing and the name has to.
    for (const TMySortDirRules rule : {sdrByDamage, sdrByIndex, sdrByParentIndex, sdrByDateChanged})
        EXPECT_EQ(Sorted({{.FileName = "b"}, {.FileName = "c"}, {.FileName = "a"}}, {rule}), "a b c") << +rule;
}

TEST(DirList, OnlyTheLevelUpItselfGoesFirst) {
    // The file ..more sorts by its size, 2 behind 1, while .. leads although its size is the
    // largest.
    EXPECT_EQ(Sorted({{.FileName = "..more", .Size = 2}, {.FileName = "a", .Size = 1}, {.FileName = "..", .Size = 3}},
                     {sdrBySize}),
              ".. a ..more");
}

} // namespace
} // namespace partiscope

/*
 * Checks that the settings file keeps what is written to it, that a write leaves the rest of the
 * file byte for byte as it was, and that a language file replaces built-in texts. Each test has a
 * temporary folder of its own, which the fixture makes the settings folder before the test body
 * runs. Many tests write twk.ini directly, go through the ini functions and compare the raw text
 * afterwards, since reading back alone would not show a disturbed neighbour.
 */
#include "foundation/Settings.h"

#include "foundation/Language.h"
#include "foundation/Texts.h"
#include "support/HostFiles.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>

namespace partiscope {
namespace {

class Settings : public testing::Test {
protected:
    Settings() { SetSettingsFolder(folder.Path()); }
    // Loaded texts are shared by the whole program, so a test that loads a language must not leave
    // it to the next.
    ~Settings() override { ResetTexts(); }

    TempFolder folder;
};

TEST_F(Settings, ValuesComeBackUnchanged) {
    for (const char* value : {R"(C:\docs\t, *.a;*.b)", "; no comment", "a=b", "  blanks ", "\"quoted\"", "Цены", ""}) {
        WriteIniString("main", "key", value);
        // Section and key are asked for in another case than they were written in. The empty value
        // must come back empty, not as the fallback.
        EXPECT_EQ(ReadIniString("MAIN", "Key", "fallback"), value);
    }
}

TEST_F(Settings, AWriteKeepsTheOtherKeysAndAddsNone) {
    WriteText(folder / "twk.ini", "[main]\r\nold=1\r\n[other]\r\npath=C:\\new\r\n");
    // Written as it stands, the line break would make a second line "old=lines", which would then
    // compete with old=1. It is stored as a blank.
    WriteIniString("main", "new", "two\nold=lines");

    EXPECT_EQ(ReadIniString("main", "old"), "1");
    EXPECT_EQ(ReadIniString("other", "path"), "C:\\new");
    EXPECT_EQ(ReadIniString("main", "new"), "two old=lines");
}

TEST_F(Settings, AWriteChangesOnlyTheValueThatItSets) {
    const struct {
        const char* Name;
        std::string Before;
        const char* Key;
        std::string After;
    } rows[] = {
        {"lines that are no keys, blanks and CRLF", "[main]\r\nno equals sign\r\n; note\r\n  key = old \r\nz=1\r\n",
         "key", "[main]\r\nno equals sign\r\n; note\r\n  key = new \r\nz=1\r\n"},
        {"the key that counts of a section that comes twice", "[main]\nkey=1\n[other]\nkey=1\n[MAIN]\nKEY=2\n", "key",
         "[main]\nkey=1\n[other]\nkey=1\n[MAIN]\nKEY=new\n"},
        {"a new key", "\xEF\xBB\xBF[main]\r\na=1\r\n[broken\r\n\r\n[other]\r\nb=2", "key",
         "\xEF\xBB\xBF[main]\r\na=1\r\nkey=new\r\n[broken\r\n\r\n[other]\r\nb=2"},
        {"a new key at the end", "[main]\r\na=1", "key", "[main]\r\na=1\r\nkey=new"},
        {"a new section", "[other]\r\nb=2", "key", "[other]\r\nb=2\r\n[main]\r\nkey=new\r\n"},
        {"an empty value", "[main]\nkey=\n", "key", "[main]\nkey=new\n"},
    };
    // In the row with two sections of one name, the last KEY is the one that counts, so changing
    // the first would leave the old value in force. New lines take the line ends that the file
    // has.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const auto file = WriteText(folder / "twk.ini", row.Before);
        WriteIniString("main", row.Key, "new");
        EXPECT_EQ(ReadText(file), row.After);
        EXPECT_EQ(ReadIniString("main", row.Key), "new");
    }
}

TEST_F(Settings, AFailedWriteChangesNothingAndASoundOneKeepsTheFileItself) {
    const std::string before = "[main]\nfirst=1\nsecond=2\n";
    const auto file = WriteText(folder / "twk.ini", before);
    // A second name for the same file shows whether it is rewritten in place: had a new file been
    // put there instead, this name would keep the old text.
    std::filesystem::create_hard_link(file, folder / "same file");
    // Without this the signal for a file that grows past its limit would end the process instead
    // of letting the write fail.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit usual{};
    ::getrlimit(RLIMIT_FSIZE, &usual);
    // The text has 24 bytes and would grow to 42, so limits of 0, 19 and 29 all stop it, the last
    // one after the old length.
    for (const rlim_t room : {std::size_t{0}, before.size() - 5, before.size() + 5}) {
        // Only the soft limit is lowered; the hard one stays, so that the usual limit can be set
        // again.
        const rlimit low{room, usual.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &low);
        WriteIniString("main", "first", "a much longer value");
        ::setrlimit(RLIMIT_FSIZE, &usual);
        EXPECT_EQ(ReadText(file), before) << room;
    }
    WriteIniString("main", "second", "");
    EXPECT_EQ(ReadText(folder / "same file"), "[main]\nfirst=1\nsecond=\n");
}

TEST_F(Settings, AWriteThatTheFileWouldReadOtherwiseIsNotMade) {
    // The heading without its bracket is nothing to the edit, but not to the reader.
    const std::string before = "[main]\nx=1\n[main\nkey=1\n";
    const auto file = WriteText(folder / "twk.ini", before);
    const std::string read = ReadIniString("main", "key", "missing");
    WriteIniString("main", "key", "new");
    EXPECT_EQ(ReadText(file), before);
    EXPECT_EQ(ReadIniString("main", "key", "missing"), read);
}

TEST_F(Settings, WhatIsNoIntegerCountsAsMissing) {
    EXPECT_EQ(ReadIniInteger("n", "negative", 7), 7);
    // 4294967297 is 2 to the power of 32 plus 1, which would turn into 1 if it were cut to 32
    // bits.
    WriteText(folder / "twk.ini", "[n]\nnegative=-12\nword=12x\nhuge=4294967297\nempty=\n");
    EXPECT_EQ(ReadIniInteger("n", "negative", 7), -12);
    for (const char* key : {"word", "huge", "empty"})
        EXPECT_EQ(ReadIniInteger("n", key, 7), 7) << key;
}

TEST_F(Settings, AShorterListReplacesALongerOne) {
    WriteIniList("recent", 3, {"a", "b", "c", "beyond"});
    EXPECT_THAT(ReadIniList("recent", 9), testing::ElementsAre("a", "b", "c"));
    // The empty item is not given back, and b and c must not show through from the longer list.
    WriteIniList("recent", 3, {"", "z"});
    EXPECT_THAT(ReadIniList("recent", 3), testing::ElementsAre("z"));
}

TEST_F(Settings, ALanguageFileReplacesOnlyTheTextsThatItHas) {
    WriteText(folder / "lng/da.lng", "\xEF\xBB\xBF[fileinfo]\nlng=Dansk\nlanguageID=1030\n"
                                     "[msg]\n44=Åbn\n50=\n66=Gem\n500=beyond\n[errcode]\n2=Læsefejl\n");
    WriteIniString("main", "language", "lng/da.lng");
    LoadLanguageFromSettings();

    EXPECT_EQ(CurrentLanguage().LngName, "Dansk");
    EXPECT_EQ(CurrentLanguage().LngID, 1030);
    EXPECT_EQ(LngText(Msg::Open), "Åbn");
    EXPECT_EQ(ErrorText(ErrorCode::Read), "Læsefejl");
    EXPECT_EQ(LngText(Msg::Properties), "Properties");
    EXPECT_EQ(LngText(Msg::SaveThis), "Save this");
    // A number past the known texts is shown as itself, although the file has a line for it.
    EXPECT_EQ(LngText(static_cast<Msg>(500)), "500");

    WriteIniString("main", "language", "missing.lng");
    LoadLanguageFromSettings();
    EXPECT_EQ(LngText(Msg::Open), "Open");
    EXPECT_EQ(CurrentLanguage().LngID, 0x409);
}

} // namespace
} // namespace partiscope

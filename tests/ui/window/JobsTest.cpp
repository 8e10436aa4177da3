#include "ui/window/WindowBench.h"

namespace partiscope {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

constexpr const char* AbortQuestion = "Abort current operation";

class Jobs : public WindowBench {
protected:
    Jobs() { Configure("[main]\nEnableSimpleMode=0\nShowPhysicalDrives=1"); }

    void ShowPanel() {
        Key(Qt::Key_F, Qt::ControlModifier);
        for (const char* section : {"lbPnlDate", "lbpnlFileSize", "lbPnlAdv"})
            Press(section);
    }

    /// What a save of everything on D: gives.
    static FileTree Saved() {
        FileTree files = FilesOnD();
        files["docs/xone.txt"] = files.extract("docs/gone.txt").mapped();
        files["R&D/a_b[1].txt"] = files["R&D/a_b.txt"];
        files["R&D/a_b.txt"] = files.extract("R&D/a+b.txt").mapped();
        return files;
    }
};

TEST_F(Jobs, SavesTheSelectionByteForByte) {
    Start("-DRIVE_D:\\");
    Key(Qt::Key_A, Qt::ControlModifier);
    SaveTo(temp / "out");
    EXPECT_TRUE(SameFiles(ReadTree(temp / "out"), Saved()));
    EXPECT_EQ(Status(), "Saving done");
    EXPECT_FALSE(Find("ProgressBar").isVisible() || Find<QAction>("TBStop").isVisible());
}

TEST_F(Jobs, NoFailureEndsInSavingDone) {
    const std::pair<const char*, std::function<void()>> failures[] = {
        {"Not enough free space", [&] { host.Files.FreeSpace = KiB; }},
        {"No space left on device", [&] { host.Files.WriteLimit = KiB; }},
        {"large", [&] { DriveD().BadSectors = {1000}; }},
        {"An exception was occurred",
         [&] { DriveD().OnRead = [](std::uint64_t, std::size_t) { throw std::bad_alloc(); }; }},
    };
    Start("-DRIVE_D:\\");
    ClickFile("large.bin");
    for (const auto& [report, arrange] : failures) {
        SCOPED_TRACE(report);
        arrange();
        SaveTo(temp / "out");
        EXPECT_EQ(Status(), "D:\\");
        EXPECT_THAT(window->Log(), Contains(testing::Field(&LogLine::Text, HasSubstr(report))));
        EXPECT_NE(Message(), "");
        host.Files.FreeSpace = host.Files.WriteLimit = std::nullopt;
        DriveD().BadSectors = {};
        DriveD().OnRead = {};
    }
    SaveTo(temp / "out");
    EXPECT_EQ(Status(), "Saving done");
}

TEST_F(Jobs, SearchesByEachCriterion) {
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        const char* Mask;
        Texts Hits;
    };
    const Case cases[] = {
        {"masks", [] {}, "*.BIN;dear*", {"Dear Ann.txt", "large.bin"}},
        {"text", [&] { Type("ebText", "THE COAST"); }, "", {"Dear Ann.txt"}},
        {"deleted only", [&] { Press("cbNormalFiles"); }, "", {"xone.txt"}},
        {"existing only", [&] { Press("cbNormalFiles"), Press("cbOnlyDeleted"); }, "?o*e.*;old*", {"old.txt"}},
        {"this folder", [&] { Press("cbOnlyDeleted"), Press("cbLookSubDirs"); }, "", {"docs", "R&D", "large.bin"}},
        {"large", [&] { Press("rbMoreMb"); }, "", {"large.bin"}},
        {"small", [&] { Press("rbSmallSize"); }, "old.txt;*.bin", {"old.txt"}},
        {"own size", [&] { Press("rbCustomSize"), Type("edMinSize", "2"), Type("edMaxSize", "3"); }, "", {"old.txt"}},
        {"last week", [&] { Press("rbLastWeek"); }, "old.txt;*.bin", {"large.bin"}},
        {"past month", [&] { Press("rbLastMonth"); }, "old.txt;*.bin", {"large.bin"}},
        {"the whole of one day",
         [&] {
             Press("rbCustomDate");
             Find<QDateEdit>("MinDateTime").setDate({1999, 12, 31});
             Find<QDateEdit>("MaxDateTime").setDate({1999, 12, 31});
         },
         "",
         {"old.txt"}},
    };
    Start("-DRIVE_D:\\");
    for (const Case& each : cases) {
        SCOPED_TRACE(each.Name);
        ShowPanel();
        each.Arrange();
        Search(each.Mask);
        EXPECT_THAT(Column(), UnorderedElementsAreArray(each.Hits));
        EXPECT_EQ(Status(), "Search complete. " + std::to_string(each.Hits.size()) + " files found");
        Press("btnCancel");
    }
}

TEST_F(Jobs, SearchNeedsADriveAndNumbersAndLeavesARowThatCannotBeSaved) {
    Configure("");
    Start();
    ShowPanel();
    EXPECT_EQ(TextOf("edSearchIn"), "Open drive first");
    ExpectMessage("It is need to select disk");
    Search("*");

    GoTo(R"(C:\Pictures)");
    Press("rbCustomSize");
    ExpectMessage("'' is not a valid integer value");
    Search("*");
    EXPECT_THAT(Column(), Contains("Sunset.png"));

    // Simple mode looks for deleted entries, of which NTFS has none.
    Press("rbAnySize");
    Search("*");
    Open("Search complete. No files found");
    EXPECT_EQ(Status(), "0 objects");
}

TEST_F(Jobs, HitIsOpenedAndSavedFromItsOwnPartition) {
    Start("-DRIVE_D:\\");
    ShowPanel();
    Search("letters;dear*");
    GoTo(R"(C:\Pictures)");
    Choose("TBback");
    ClickFile("Dear Ann.txt");
    SaveTo(temp / "out");
    EXPECT_TRUE(SameFiles(ReadTree(temp / "out"), {{"Dear Ann.txt", FilesOnD()["docs/letters/Dear Ann.txt"]}}));
    Open("letters");
    EXPECT_EQ(AddressText(), R"(D:\docs\letters)");
}

TEST_F(Jobs, SaveKeepsItsSelectionAndVolumeWhileTheUserBrowses) {
    Start("-DRIVE_D:\\");
    Key(Qt::Key_A, Qt::ControlModifier);
    DuringJob([&] {
        ExpectMessage(AbortQuestion, QMessageBox::No);
        Key(Qt::Key_Escape);
        GoTo("C:\\");
        Key(Qt::Key_A, Qt::ControlModifier);
        const int rescans = host.Disks.Rescans;
        Key(Qt::Key_S, Qt::ControlModifier);
        Key(Qt::Key_F2);
        EXPECT_EQ(host.Disks.Rescans, rescans);
    });
    SaveTo(temp / "out");
    EXPECT_EQ(AddressText(), "C:\\");
    EXPECT_TRUE(SameFiles(ReadTree(temp / "out"), Saved()));
}

TEST_F(Jobs, StoppedSaveLeavesItsPartAndBrowsingDoesNotUndoTheStop) {
    Start("-DRIVE_D:\\");
    ClickFile("large.bin");
    DuringJob([&] {
        ExpectMessage(AbortQuestion, QMessageBox::Yes);
        Choose("TBStop");
        GoTo(R"(D:\docs)");
    });
    SaveTo(temp / "out");
    EXPECT_EQ(Message(), "File save was aborted by user");
    EXPECT_EQ(Status(), R"(D:\docs)");
    EXPECT_TRUE(SameBytes(ReadText(temp / "out/large.bin"), FilesOnD()["large.bin"].substr(0, 512 * KiB)));
}

TEST_F(Jobs, SearchKeepsItsPanelAndItsHitsApartFromBrowsing) {
    Start("-DRIVE_D:\\");
    ShowPanel();
    Type("ebText", "THE COAST");
    DuringJob([&] {
        Key(Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(Find("fmSearch").isVisible());
        GoTo(R"(C:\Pictures)");
    });
    Search("*");
    EXPECT_THAT(Column(), ElementsAre("Mountains.png", "Sunset.png"));
    Choose("TBback");
    EXPECT_THAT(Column(), ElementsAre("Dear Ann.txt"));

    GoTo("D:\\");
    DuringJob([&] {
        ExpectMessage(AbortQuestion, QMessageBox::Yes);
        Press("btnCancel");
    });
    Search("*");
    EXPECT_EQ(Message(), "File search was aborted by user");
    EXPECT_TRUE(Find("btnSearch").isEnabled());
}

TEST_F(Jobs, ClosingTheWindowStopsAnImageCopyFirst) {
    Start();
    ClickDrive("Physical disk: 1");
    Expect([&](QWidget& dialog) {
        Type("edFileName", temp / "disk.dsk", &dialog);
        Press("btnPrev", &dialog);
    });
    DuringJob([&] {
        ExpectMessage("Stop current operation before exit", QMessageBox::No);
        EXPECT_FALSE(window->close());
        ExpectMessage("Stop current operation before exit", QMessageBox::Yes);
        EXPECT_FALSE(window->close());
    });
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Message(), "Image creation was aborted by user");
    EXPECT_NE(Status(), "Saving done");
    EXPECT_LT(file_size(temp / "disk.dsk"), DriveD().Data.size());
}

TEST_F(Jobs, ClosingTheWindowStopsASearchFirst) {
    Start("-DRIVE_D:\\");
    ShowPanel();
    Type("ebText", "not in any file");
    DuringJob([&] {
        ExpectMessage("Stop current operation before exit", QMessageBox::Yes);
        ExpectMessage(AbortQuestion, QMessageBox::Yes);
        window->close();
    });
    Search("*");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Jobs, DragOffersTheNamesOfItsOwnCopies) {
    Start(R"(-DRIVE_D:\R&D)");
    Key(Qt::Key_A, Qt::ControlModifier);
    const auto first = window->Saver().PrepareDrag().value();
    EXPECT_THAT(ReadTree(first.Folder), IsEmpty());
    window->Saver().DragSourceDrop(first);
    ASSERT_THAT(first.Files, ElementsAre(first.Folder / "a_b.txt", first.Folder / "a_b[1].txt"));
    EXPECT_THAT((Texts{ReadText(first.Files[0]), ReadText(first.Files[1])}), UnorderedElementsAre("plus", "line"));

    ClickFile("a_b.txt");
    const auto second = window->Saver().PrepareDrag().value();
    window->Saver().DragSourceDrop(second);
    EXPECT_TRUE(SameFiles(ReadTree(second.Folder), {{"a_b.txt", "line"}}));
    EXPECT_EQ(ReadTree(first.Folder).size(), 2U);
}

} // namespace
} // namespace partiscope

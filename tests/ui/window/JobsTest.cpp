/*
 * Runs saves, searches, image copies and drags to their end, into failures and into stops by the
 * user, and checks the files, the status line and the log that they leave. A job keeps handling
 * events while it works: DuringJob queues what the user does in the middle, and the call that
 * starts the job returns when it is over. Hence questions, interruptions and dialog handlers are
 * queued before the job begins. Faults come from the simulated host, through bad sectors, read
 * hooks, a limit on writing or a drag target that refuses, and have to be taken back before the
 * next round of a loop.
 */
#include "ui/window/WindowBench.h"

#include <QApplication>
#include <QDrag>

namespace partiscope {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

// Asked when a running save or search is stopped. On closing the window it follows the question
// about exit, whereas an image copy needs just that first one.
constexpr const char* AbortQuestion = "Abort current operation";

class Jobs : public WindowBench {
protected:
    // Takes effect for each test here, since the fixture is built anew for it. A test that calls
    // Configure itself replaces these settings and has to repeat the ones that it still needs.
    Jobs() { Configure("[main]\nEnableSimpleMode=0\nShowPhysicalDrives=1"); }

    // Opens the three folded sections as well, because the criteria for date, size and options can
    // be pressed only once they are in view.
    void ShowPanel() {
        Key(Qt::Key_F, Qt::ControlModifier);
        for (const char* section : {"lbPnlDate", "lbpnlFileSize", "lbPnlAdv"})
            Press(section);
    }

    // A move reports no button of its own but the left one as held down, and a release reports
    // none as held. The view needs these states to recognise a drag.
    void SendMouse(QEvent::Type type, QPoint place) {
        QWidget& list = *FileView().viewport();
        const bool moves = type == QEvent::MouseMove;
        QMouseEvent event(type, place, list.mapToGlobal(place), moves ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QCoreApplication::sendEvent(&list, &event);
    }

    /// Drags the selection by one of its rows, and lets go at `place`, after `meanwhile`.
    void Drag(
        const std::string& row, const std::function<void()>& meanwhile = [] {}, QPoint place = {5000, 5000}) {
        SendMouse(QEvent::MouseButtonPress, PlaceOf(row));
        // Queued before the move, because the move starts the drag, and that keeps control in an
        // event loop of its own until the button is let go. The timer fires inside that loop and
        // ends it. Release after the move in plain order would never be reached.
        QTimer::singleShot(0, this, [=, this] {
            meanwhile();
            SendMouse(QEvent::MouseButtonRelease, place);
        });
        // The default place, 5000 by 5000, lies far outside the window, so the drop goes to
        // another target and not back to the list.
        SendMouse(QEvent::MouseMove, place);
        QApplication::processEvents();
    }

    /// What a save of everything on D: gives.
    static FileTree Saved() {
        // Starts from the files put on the volume and renames those whose names change. The
        // deleted gone.txt lost its first letter and comes out as xone.txt. The plus sign of
        // a+b.txt becomes an underscore, which collides with a_b.txt, so that file gets the
        // number. The copy to the numbered name has to come before the line that overwrites
        // a_b.txt.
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
    // Progress bar and stop button belong to a running job and have to go with it.
    EXPECT_FALSE(Find("ProgressBar").isVisible() || Find<QAction>("TBStop").isVisible());
}

TEST_F(Jobs, NoFailureEndsInSavingDone) {
    // Each row pairs the text that the log must contain with the fault that causes it: too little
    // free space before the start, a disk that fills up at 1 KiB, an unreadable sector within the
    // file, and an exception out of the read itself.
    const std::pair<const char*, std::function<void()>> failures[] = {
        {"Not enough free space", [&] { host.Files.FreeSpace = KiB; }},
        {"No space left on device", [&] { host.Files.WriteLimit = KiB; }},
        {R"(\large.bin -> )", [&] { DriveD().BadSectors = {1000}; }},
        {"An exception was occurred",
         [&] { DriveD().OnRead = [](std::uint64_t, std::size_t) { throw std::bad_alloc(); }; }},
    };
    Start("-DRIVE_D:\\");
    ClickFile("large.bin");
    for (const auto& [report, arrange] : failures) {
        SCOPED_TRACE(report);
        arrange();
        // The log keeps the lines of earlier rounds, so the check looks just at those added from
        // here on.
        const auto earlier = std::ssize(window->Log());
        SaveTo(temp / "out");
        EXPECT_EQ(Status(), "D:\\");
        EXPECT_THAT(LogList(window->Log().begin() + earlier, window->Log().end()),
                    Contains(testing::Field(&LogLine::Text, HasSubstr(report))));
        EXPECT_NE(Message(), "");
        // Takes back all the faults, whichever was set, so that the next row fails for its own
        // reason alone.
        host.Files.FreeSpace = host.Files.WriteLimit = std::nullopt;
        DriveD().BadSectors = {};
        DriveD().OnRead = {};
    }
    // The same save without a fault succeeds, which shows that no failure left a state behind that
    // blocks later jobs.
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
    // Masks are separated by semicolons and ignore case. Some cases carry a mask just to narrow
    // the hits: ?o*e.* would also match the deleted xone.txt, so its absence proves that deleted
    // files are left out. The own size runs from 2 to 3 KB, and the 3000 bytes of old.txt are
    // 2.93.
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
             // Both ends name the same day. The range has to reach to the end of that day, or a
             // file written during it would be missed.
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
        // Puts the panel away, so that the next round opens it again from the start.
        Press("btnCancel");
    }
}

TEST_F(Jobs, ASizeFieldLooksDisabledAndTakesNoTypingUntilASizeIsToBeSpecified) {
    Start("-DRIVE_D:\\");
    ShowPanel();
    auto& least = Find<QLineEdit>("edMinSize");
    // Takes the colour in the middle of the field, where an empty field shows its background.
    const auto inside = [&] {
        return least.grab().toImage().pixelColor(least.width() / 2, least.height() / 2).name().toStdString();
    };
    const std::string disabled = inside();
    // A click would give an enabled field the focus, and the digit would then end up in it.
    Click(least);
    Key(Qt::Key_1);
    EXPECT_FALSE(least.hasFocus());
    EXPECT_EQ(least.text(), "");
    Press("rbCustomSize");
    EXPECT_NE(inside(), disabled);
}

TEST_F(Jobs, TheWheelChangesADateOnlyOnceItHasTheFocus) {
    Start("-DRIVE_D:\\");
    ShowPanel();
    Press("rbCustomDate");
    auto& picker = Find<QDateEdit>("MinDateTime");
    // Mid-month, where the day can step down whatever today is.
    const QDate shown(2026, 6, 15);
    picker.setDate(shown);
    const auto roll = [&] {
        QWheelEvent wheel({5, 5}, picker.mapToGlobal(QPoint(5, 5)), {}, {0, -120}, {}, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&picker, &wheel);
    };
    // Without the focus the wheel must leave the date alone, as it may be meant for scrolling.
    // With it, one notch of -120 takes off a day.
    roll();
    EXPECT_EQ(picker.date(), shown);
    picker.setFocus();
    roll();
    EXPECT_EQ(picker.date(), shown.addDays(-1));
}

TEST_F(Jobs, AnNtfsFileIsFoundByTheDateThatItIsShownWith) {
    // Written at midnight UTC, which the tests' zone has nine hours later; this makes it 20:00 the day before.
    Bytes volume = LoadFixture("ntfs");
    const FileTime stored = ToFileTime(std::chrono::sys_days(std::chrono::year(2004) / 3 / 15));
    // The times in the volume are aligned to 8 bytes, so steps of 8 find each copy of the stored
    // one. Four hours less than midnight UTC on 15 March is 20:00 on the 14th, which the zone nine
    // hours ahead shows as 05:00 on the 15th.
    for (std::size_t at = 0; at < volume.size(); at += 8) {
        if (ByteView(volume).U64(at) == stored)
            Poke(volume, at, 8, stored - FileTimeTicks(std::chrono::hours(4)).count());
    }
    host.Disks.AddDrive(0, MakeDisk({{0x07, volume}}));
    // Offset 0x48 of an NTFS boot sector holds the volume's serial number, of which the low 32
    // bits are passed along with the letter.
    host.Disks.AddLetter('C', ByteView(volume).U32(0x48));
    Configure("[main]\nEnableSimpleMode=0\nshow_col_4=1");
    Start("-DRIVE_C:\\");
    ShowPanel();
    Press("rbCustomDate");
    for (const int day : {14, 15}) {
        Find<QDateEdit>("MinDateTime").setDate({2004, 3, day});
        Find<QDateEdit>("MaxDateTime").setDate({2004, 3, day});
        Search("readme.txt");
        // A search for the 14th, the date in UTC, must find nothing. The list then holds a single
        // row that says so, and its date cell is empty.
        EXPECT_THAT(Column(1), ElementsAre(day == 15 ? "3/15/2004" : ""));
    }
}

TEST_F(Jobs, SearchNeedsADriveAndNumbersAndLeavesARowThatCannotBeSaved) {
    // Removes the settings of the fixture, so this test runs in simple mode.
    Configure("");
    Start();
    ShowPanel();
    EXPECT_EQ(TextOf("edSearchIn"), "Open drive first");
    ExpectMessage("It is need to select disk");
    Search("*");

    GoTo(R"(C:\Pictures)");
    Press("rbCustomSize");
    ExpectMessage("'' is not a valid integer value");
    // The size fields are still empty, which is refused before the search begins. The folder's
    // files therefore stay in the list.
    Search("*");
    EXPECT_THAT(Column(), Contains("Sunset.png"));

    // Simple mode looks for deleted entries, of which NTFS has none.
    Press("rbAnySize");
    Search("*");
    // This row is the message itself and not a file, so neither save command may be on offer for
    // it.
    ClickFile("Search complete. No files found");
    for (const char* save : {"TBSaveSelected", "miSaveSelected"})
        EXPECT_FALSE(Find<QAction>(save).isEnabled()) << save;
    // Opening the message must do nothing, and it does not count as an object either.
    Open("Search complete. No files found");
    EXPECT_EQ(Status(), "0 objects");
}

TEST_F(Jobs, HitIsOpenedAndSavedFromItsOwnPartition) {
    Start("-DRIVE_D:\\");
    ShowPanel();
    Search("letters;dear*");
    // Makes C: the open volume. The hits, reached again through the history, still have to be read
    // from D:.
    GoTo(R"(C:\Pictures)");
    Choose("TBback");
    ClickFile("Dear Ann.txt");
    SaveTo(temp / "out");
    EXPECT_TRUE(SameFiles(ReadTree(temp / "out"), {{"Dear Ann.txt", FilesOnD()["docs/letters/Dear Ann.txt"]}}));
    // A folder among the hits opens at its real place, not below the search results.
    Open("letters");
    EXPECT_EQ(AddressText(), R"(D:\docs\letters)");
}

TEST_F(Jobs, SaveKeepsItsSelectionAndVolumeWhileTheUserBrowses) {
    Start("-DRIVE_D:\\");
    Key(Qt::Key_A, Qt::ControlModifier);
    DuringJob([&] {
        // Answering No lets the save go on, so everything after it happens while files are still
        // being written.
        ExpectMessage(AbortQuestion, QMessageBox::No);
        Key(Qt::Key_Escape);
        GoTo("C:\\");
        // Replaces the selection in the list. The save must go on with the one that it was started
        // with, as the comparison with the files of D: shows.
        Key(Qt::Key_A, Qt::ControlModifier);
        const int rescans = host.Disks.Rescans;
        // Neither a second save nor a rescan may start now. No dialog is queued for the save, and
        // the counter shows that the disks were not looked at again.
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
        // Listing a folder after the stop must not reset the request, or the save would run on to
        // its end.
        GoTo(R"(D:\docs)");
    });
    SaveTo(temp / "out");
    EXPECT_EQ(Message(), "File save was aborted by user");
    EXPECT_THAT(window->Log(),
                Contains(testing::Field(&LogLine::Text,
                                        testing::EndsWith(R"( \large.bin -> )" + (temp / "out/large.bin").string()))));
    EXPECT_EQ(Status(), R"(D:\docs)");
    // The part that was written stays: the first 512 KiB, which are 524 288 bytes, of the large
    // file.
    EXPECT_TRUE(SameBytes(ReadText(temp / "out/large.bin"), FilesOnD()["large.bin"].substr(0, 512 * KiB)));

    ClickFile("old.txt");
    // The stop belongs to that one job and must not end the next.
    SaveTo(temp / "out");
    EXPECT_EQ(Status(), "Saving done");
}

TEST_F(Jobs, ALanguageFileTranslatesWhatTheJobsSayOfFilesAndFolders) {
    WriteText(host.System.ProgramFolder() / "da.lng", "[msg]\n113=Standset før slutningen af %s\n"
                                                      "116=Kan ikke gennemsøge hele filen: %s\n"
                                                      "119=Kan ikke læse hele mappen: %s\n");
    Configure("[main]\nEnableSimpleMode=0\nShowPhysicalDrives=1\nlanguage=da.lng");
    // The sector of the folder's entries, and one of the large file.
    DriveD().BadSectors = {OffsetOf(DriveD().Data, "OLD     TXT") / 512, 1000};
    Start("-DRIVE_D:\\");
    ShowPanel();
    // A text to look for makes the search read the contents, without which the bad sector in the
    // large file would go unnoticed.
    Type("ebText", "THE COAST");
    Search("*");
    // The save must run into no bad sector, so that the third message comes from the stop alone.
    DriveD().BadSectors = {};
    GoTo("D:\\");
    ClickFile("large.bin");
    DuringJob([&] {
        ExpectMessage(AbortQuestion, QMessageBox::Yes);
        Choose("TBStop");
    });
    SaveTo(temp / "out");

    Texts lines;
    std::ranges::transform(window->Log(), std::back_inserter(lines), &LogLine::Text);
    // The lines may stand in any order and among others. Each must have the name of its file or
    // folder in place of the %s.
    EXPECT_THAT(lines, testing::IsSupersetOf(Texts{
                           R"(Kan ikke læse hele mappen: \docs\)", R"(Kan ikke gennemsøge hele filen: \large.bin)",
                           R"(Standset før slutningen af \large.bin -> )" + (temp / "out/large.bin").string()}));
}

TEST_F(Jobs, UnmountingReopeningAndRescanningWaitForTheJob) {
    // A drive without a medium, for the last step within the job.
    host.Disks.AddFloppy('A');
    Start(WriteBytes(temp / "floppy.img", FatImage().Data()));
    GoTo("D:\\");
    ClickFile("large.bin");
    DuringJob([&] {
        GoTo("My Computer");
        ClickDrive("C: (WORK)");
        // Reopening a drive flushes its letter, so an unchanged record shows that the command did
        // nothing.
        const std::string flushed = host.Disks.FlushedLetters;
        window->ExecuteCommand(Command::ReopenDrive);
        EXPECT_EQ(host.Disks.FlushedLetters, flushed);
        ClickDrive("FAT 12 Volume 1");
        window->ExecuteCommand(Command::UnmountImage);
        // The image must stay mounted, since taking a volume out of the list could pull it from
        // under the running job.
        EXPECT_THAT(DriveRows(), Contains("FAT 12 Volume 1"));

        // Opening a drive without a medium would rescan too.
        const int rescans = host.Disks.Rescans;
        window->ExecuteCommand(Command::RescanDrives);
        GoTo("A:");
        EXPECT_EQ(host.Disks.Rescans, rescans);
    });
    SaveTo(temp / "out");
    EXPECT_EQ(Status(), "Saving done");
}

TEST_F(Jobs, SearchKeepsItsPanelAndItsHitsApartFromBrowsing) {
    Start("-DRIVE_D:\\");
    ShowPanel();
    Type("ebText", "THE COAST");
    DuringJob([&] {
        // The key that opens the panel must not close it while its search is running.
        Key(Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(Find("fmSearch").isVisible());
        GoTo(R"(C:\Pictures)");
    });
    Search("*");
    // The search ends while another folder is open. Its hits must not push that folder out of the
    // list, but wait one step back in the history.
    EXPECT_THAT(Column(), ElementsAre("Mountains.png", "Sunset.png"));
    Choose("TBback");
    EXPECT_THAT(Column(), ElementsAre("Dear Ann.txt"));

    GoTo("D:\\");
    DuringJob([&] {
        ExpectMessage(AbortQuestion, QMessageBox::Yes);
        // While a search runs, this button asks whether to stop it instead of closing the panel.
        Press("btnCancel");
    });
    Search("*");
    EXPECT_EQ(Message(), "File search was aborted by user");
    // After a stop the panel has to be ready for another search.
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
        // Refusing leaves both the copy and the window as they are, so the same question can come
        // up again.
        EXPECT_FALSE(window->close());
        ExpectMessage("Stop current operation before exit", QMessageBox::Yes);
        // Even after a Yes the call returns false, because the copy has to come to its end first.
        // The window is gone only once the job has returned.
        EXPECT_FALSE(window->close());
    });
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Message(), "Image creation was aborted by user");
    EXPECT_NE(Status(), "Saving done");
    // The image breaks off where the copy was stopped, so it is shorter than the disk.
    EXPECT_LT(file_size(temp / "disk.dsk"), DriveD().Data.size());
}

TEST_F(Jobs, ClosingTheWindowStopsASaveAndNamesTheFileThatItCutShort) {
    Start("-DRIVE_D:\\");
    ClickFile("large.bin");
    DuringJob([&] {
        // The first question is about leaving, the second about the job itself. Both have to be
        // queued in this order.
        ExpectMessage("Stop current operation before exit", QMessageBox::Yes);
        ExpectMessage(AbortQuestion, QMessageBox::Yes);
        window->close();
    });
    SaveTo(temp / "out");
    EXPECT_FALSE(window->isVisible());
    // The window object outlives its closing, so the log can still be read. Its line names the
    // file on the volume and the copy that was cut short.
    EXPECT_THAT(window->Log(),
                Contains(testing::Field(&LogLine::Text,
                                        testing::EndsWith(R"( \large.bin -> )" + (temp / "out/large.bin").string()))));
    EXPECT_LT(file_size(temp / "out/large.bin"), FilesOnD()["large.bin"].size());
}

TEST_F(Jobs, ClosingTheWindowStopsASearchFirst) {
    Start("-DRIVE_D:\\");
    ShowPanel();
    // With no match to find, the search has to read through the files, which gives the window time
    // to close in the middle.
    Type("ebText", "not in any file");
    DuringJob([&] {
        ExpectMessage("Stop current operation before exit", QMessageBox::Yes);
        ExpectMessage(AbortQuestion, QMessageBox::Yes);
        window->close();
    });
    Search("*");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Jobs, EachDragDropsWholeCopiesOfItsOwn) {
    Start(R"(-DRIVE_D:\R&D)");
    Key(Qt::Key_A, Qt::ControlModifier);
    Drag("a_b.txt");
    ClickFile("a_b.txt");
    Drag("a_b.txt");

    EXPECT_EQ(Status(), "Saving done");
    ASSERT_EQ(host.Desktop.Drops.size(), 2U);
    // The two names collide once the plus sign is replaced, and which of them gets the number is
    // left open here. Both contents have to arrive.
    EXPECT_THAT((Texts{host.Desktop.Drops[0]["a_b.txt"], host.Desktop.Drops[0]["a_b[1].txt"]}),
                UnorderedElementsAre("plus", "line"));
    // The second drag starts with names of its own: a_b.txt needs no number although the first
    // drag left a file of that name behind.
    EXPECT_TRUE(SameFiles(host.Desktop.Drops[1], {{"a_b.txt", "line"}}));
    EXPECT_EQ(ReadTree(*host.Files.GetTempFolder()).size(), 3U) << "a target may still be copying the first";
}

TEST_F(Jobs, ReportsAboutADraggedFileNameItsPathOnTheVolume) {
    const std::pair<const char*, std::function<void()>> rows[] = {
        {"in its folder", [&] { GoTo(R"(D:\R&D)"); }},
        {"as a search hit",
         [&] {
             GoTo("D:\\");
             ShowPanel();
             Search("a+b.txt");
         }},
    };
    Start("-DRIVE_D:\\");
    // Refuses the name of the copy, while the report has to give the name on the volume, a+b.txt,
    // with its folder.
    host.Files.RefusedName = "a_b.txt";
    for (const auto& [name, arrange] : rows) {
        SCOPED_TRACE(name);
        arrange();
        const auto earlier = std::ssize(window->Log());
        ClickFile("a+b.txt");
        Drag("a+b.txt");
        EXPECT_THAT(LogList(window->Log().begin() + earlier, window->Log().end()),
                    Contains(testing::Field(&LogLine::Text, testing::EndsWith(R"(Permission denied \R&D\a+b.txt)"))));
    }
}

TEST_F(Jobs, ADragThatIsNotDroppedReadsNothing) {
    Start("-DRIVE_D:\\");
    ClickFile("large.bin");
    // Leaves Saving done in the status line, so the check at the end also shows that this text was
    // replaced.
    SaveTo(temp / "out");
    // From here on a read of the disk fails the test. The contents may be fetched only after a
    // target has taken the drop.
    DriveD().OnRead = [](std::uint64_t, std::size_t) { FAIL() << "reads"; };

    // The three ways not to drop: Escape during the drag, letting go over the list that it came
    // from, and a target that refuses.
    Drag("large.bin", [&] { QTest::keyClick(&FileView(), Qt::Key_Escape); });
    Drag(
        "large.bin", [] {}, PlaceOf("docs"));
    Drag("large.bin", [&] { host.Desktop.TargetAccepts = false; });
    EXPECT_THAT(host.Desktop.Drops, IsEmpty());
    EXPECT_NE(Status(), "Saving done");
    EXPECT_THAT(SelectedNames(), ElementsAre("large.bin"));
}

TEST_F(Jobs, NoTargetHearsOfADragThatIsSpoiltStoppedOrNoLongerWanted) {
    // The row that ends the target's interest comes last, because the loop takes back the bad
    // sectors but not that refusal.
    const std::pair<const char*, std::function<void()>> rows[] = {
        {"spoilt", [&] { DriveD().BadSectors = {1000}; }},
        {"stopped",
         [&] {
             ExpectMessage(AbortQuestion, QMessageBox::Yes);
             DuringJob([&] { Key(Qt::Key_Escape); });
         }},
        {"no longer wanted", [&] { DuringJob([&] { host.Desktop.TargetAccepts = false; }); }},
    };
    Start("-DRIVE_D:\\");
    for (const auto& [name, arrange] : rows) {
        SCOPED_TRACE(name);
        arrange();
        Drag("large.bin");
        EXPECT_THAT(host.Desktop.Drops, IsEmpty());
        // Copies that were begun in the temporary folder have to be removed again, as no target
        // will fetch them.
        EXPECT_THAT(ReadTree(*host.Files.GetTempFolder()), IsEmpty());
        EXPECT_EQ(Status(), "D:\\");
        EXPECT_NE(Message(), "");
        DriveD().BadSectors = {};
    }
}

TEST_F(Jobs, OnlyADraggedDeletedFileOfALargeFatVolumeGetsTheHintToSaveItInstead) {
    const struct {
        const char* Name;
        std::uint8_t Type;
        const char* Folder;
        const char* File;
        std::set<std::uint64_t> BadSectors;
        bool Hint;
    } rows[] = {
        {"a drop that fails", 0x01, "D:\\", "large.bin", {1000}, false},
        {"a deleted file of a small FAT volume", 0x01, R"(D:\docs)", "xone.txt", {}, false},
        {"a deleted file of a large FAT volume", 0x0C, R"(D:\docs)", "xone.txt", {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Byte 4 of the first partition entry is its type: 0x01 for FAT12, 0x0C for FAT32. The
        // volume itself stays the same, so this byte alone makes the difference. It has to be set
        // before Start, which reads the partitions.
        DriveD().Data[446 + 4] = row.Type;
        Start(std::string("-DRIVE_") + row.Folder);
        Choose("miDeleted");
        // Set after the listing, so that the fault hits the drag and not the opening of the
        // folder.
        DriveD().BadSectors = row.BadSectors;
        ClickFile(row.File);
        Drag(row.File);
        // Counts the lines instead of looking for one, so a hint that appears twice fails as well.
        EXPECT_EQ(std::ranges::count(window->Log(), LngText(Msg::UseSaveSelected), &LogLine::Text), row.Hint ? 1 : 0);
        DriveD().BadSectors = {};
    }
}

TEST_F(Jobs, DraggingDuringAJobStartsNothing) {
    Start("-DRIVE_D:\\");
    ClickFile("large.bin");
    DuringJob([&] {
        SendMouse(QEvent::MouseButtonPress, PlaceOf("large.bin"));
        // The steps go well beyond the few pixels after which Qt takes a movement for a drag. That
        // no drag object exists afterwards shows that the running job held it back.
        for (const int step : {20, 40, 60, 80})
            SendMouse(QEvent::MouseMove, PlaceOf("large.bin") + QPoint(step, step));
        EXPECT_EQ(window->findChild<QDrag*>(), nullptr);
    });
    SaveTo(temp / "out");
    EXPECT_EQ(Status(), "Saving done");
}

} // namespace
} // namespace partiscope

/*
 * Simulates clicks, keys and typed addresses in the main window and checks what its drive page,
 * file list, tree, address bar, history and log then show. Settings and changes to the simulated
 * host's media that the first listing must see come before Start, which opens the window and takes
 * a command line argument if one is given. Dialogs and menus block the code that opens them, so
 * their handlers are queued with Expect or ExpectMessage ahead of the action that brings them up.
 * The fixture's helpers turn captions into mouse positions, so that tests work through real
 * widgets. A second Start within a test stands for the next run of the program.
 */
#include "foundation/Settings.h"
#include "support/FatEditor.h"
#include "ui/window/WindowBench.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>

namespace partiscope {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The drive page and the tree show this partition under the same caption, so one constant serves
// to find its row and its node.
constexpr const char* HiddenFat = "Hidden FAT 16 Volume 1";

class Browsing : public WindowBench {
protected:
    // Searches the whole depth of the tree and gives a null pointer when nothing matches, which
    // lets tests check that a node is gone. Of several nodes with one caption it gives the first,
    // so folders of the same name have to be told apart through their parent's child index.
    QTreeWidgetItem* Node(const char* caption) {
        return Find<QTreeWidget>("TVmain").findItems(caption, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
    // The node has to exist and its parents have to be expanded, because a row that is not laid
    // out has an empty rectangle. The offset counts from the left edge of the item, not of the
    // tree: with an item that starts at 40, the default clicks at 70, on its caption.
    void ClickNode(const char* caption, int offset = 30) {
        auto& tree = Find<QTreeWidget>("TVmain");
        const QRect row = tree.visualItemRect(Node(caption));
        Click(*tree.viewport(), {row.left() + offset, row.center().y()});
    }
    // The negative offset lands in the indentation before the item, where the tree draws the mark:
    // for an item that starts at 40 the click is at 29.
    void ClickExpandMark(const char* caption) { ClickNode(caption, -11); }
    /// Through the tree, which gets the focus.
    void OpenAsImage(const Bytes& volume) {
        // The tree has to be in view from the start, or the click on the volume's node below would
        // have nothing to hit.
        Configure("[main]\nfiletree=1");
        Start(WriteBytes(temp / "volume.img", volume));
        ClickNode("FAT 16 Volume 1");
    }
    // Takes the logical index of a section. The 20 pixels keep the press away from the border
    // between two sections, where it would begin a resize instead of a sort.
    void ClickHeader(int position) {
        const QHeaderView& header = *Find<QTreeView>("FileReport").header();
        Click(*header.viewport(), {header.sectionViewportPosition(position) + 20, 5});
    }
};

TEST_F(Browsing, DrivePageShowsNtfsAndHiddenPartitionsAndOnRequestDisks) {
    Start();
    EXPECT_THAT(DriveRows(), ElementsAre("C: (WORK)", HiddenFat));
    EXPECT_THAT(SideBarTexts(), ElementsAre("Refresh List", "Mount image"));
    ExpectMessage("Select drive first");
    // Nothing is selected yet, so the command has to answer with the message queued above instead
    // of opening its dialog.
    Key(Qt::Key_C, Qt::ControlModifier);

    Expect([&](QWidget& dialog) {
        Press("cbShowPhysicalDrives", &dialog);
        Press("Button1", &dialog);
    });
    Choose("miPreference");
    ClickTask("Refresh List");
    EXPECT_THAT(DriveRows(), ElementsAre("C: (WORK)", HiddenFat, "Physical disk: 0", "Physical disk: 1"));
    ClickDrive("C: (WORK)");
    // The size is that of the partition: 12288 sectors of 512 bytes are 6 291 456 bytes, or 6.00
    // Mb.
    EXPECT_THAT(SideBarTexts(), ElementsAre("Open", "Create Image", "Properties", "C: (WORK)", "File System: NTFS",
                                            "Disk size: 6.00 Mb"));
}

TEST_F(Browsing, ArrowsRunThroughGroupsThatTouch) {
    Configure("[main]\nShowPhysicalDrives=1\npart_view_style=3");
    Start(WriteBytes(temp / "floppy.img", FatImage().Data()));
    ClickDrive("Physical disk: 1");
    // The status line names the selected entry, so it shows where the arrow keys have led. Down
    // crosses from the last disk to the mounted image, and the way back up must cross the same
    // border.
    Key(Qt::Key_Down);
    EXPECT_THAT(Status(), HasSubstr("FAT 12 Volume 1"));
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_EQ(Status(), "Physical disk: 0");
}

TEST_F(Browsing, ArrowsGoOnFromTheSelectedDriveAfterADialog) {
    // Partition type 0x17 is a hidden NTFS one. Its 512 zero bytes are enough for a row with that
    // caption, which is the row that the last key has to reach.
    host.Disks.AddDrive(2, MakeDisk({{0x17, Bytes(512)}}));
    Start();
    ClickDrive(HiddenFat);
    Expect([](QWidget& dialog) { dialog.close(); });
    Key(Qt::Key_Return, Qt::AltModifier);
    // Had the selection fallen back to the first drive while the dialog was open, this key would
    // reach the hidden FAT volume, whose caption lacks the text that is checked.
    Key(Qt::Key_Right);
    EXPECT_THAT(Status(), HasSubstr("Hidden NTFS"));
}

TEST_F(Browsing, WarnsAfterEveryRebuildWithoutNtfs) {
    // Disk 0 holds the sample's NTFS volume. What is left is the FAT disk, which does not count
    // for this warning.
    host.Disks.Media.erase(0);
    ExpectMessage("There are no NTFS disks on your computer.");
    Start();
    // Queued a second time because the rescan by F2 has to warn again, not just the first listing.
    ExpectMessage("There are no NTFS disks on your computer.");
    Key(Qt::Key_F2);
}

TEST_F(Browsing, MovesDownUpAndThroughTheHistory) {
    Start();
    ClickDrive("C: (WORK)", true);
    Open("Documents");
    Open("Letters");
    EXPECT_EQ(AddressText(), R"(C:\Documents\Letters)");
    EXPECT_THAT(Column(), ElementsAre("To Anna.txt", "To the bank.txt"));
    // One click sound for each of the three steps so far: the drive, Documents and Letters.
    EXPECT_THAT(host.Desktop.Sounds, Contains(host.System.ProgramFolder() / "click.wav").Times(3));

    // Going up is itself a step of the history. It now reads My Computer, C:, Documents, Letters,
    // Documents, so the step back below returns to Letters, not to the drive.
    Key(Qt::Key_Backspace);
    EXPECT_THAT(SelectedNames(), ElementsAre("Letters"));
    Choose("TBback");
    EXPECT_EQ(AddressText(), R"(C:\Documents\Letters)");
    Expect([](QWidget& menu) {
        Texts captions;
        for (const QAction* item : menu.actions())
            captions.push_back(item->text().toStdString());
        EXPECT_THAT(captions, ElementsAre("Documents", "C: (WORK)", "My Computer"));
        // Index 1 is the drive, two steps back, which checks that the menu can jump over an entry.
        // The menu runs its own event loop inside exec, so this handler has to be queued before
        // that call.
        Click(menu, dynamic_cast<QMenu&>(menu).actionGeometry(menu.actions()[1]).center());
    });
    Find<QMenu>("BackMenu").exec();
    EXPECT_EQ(AddressText(), "C:\\");
    EXPECT_TRUE(Find<QAction>("TBForward").isEnabled());

    // Going up adds a new step, and that drops the steps ahead, which were still on offer a line
    // earlier. The drive that was left is selected, hence its size in the status line.
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Status(), "C: (WORK) 6.00 Mb");
    EXPECT_FALSE(Find<QAction>("TBForward").isEnabled());
}

TEST_F(Browsing, AddressBarOpensLettersAndRemembersAddresses) {
    Start();
    GoTo(R"(d:\DOCS\letters)");
    EXPECT_THAT(Column(), ElementsAre("Dear Ann.txt"));
    // A folder that is missing still opens the volume's root, and the report says what was not
    // found.
    GoTo(R"(D:\nowhere)");
    EXPECT_EQ(AddressText(), "D:\\");
    EXPECT_THAT(Message(), HasSubstr("File not found (FAT)"));
    // Neither an unknown letter nor free text may change the list: large.bin lies in the root of
    // D:, which the previous address opened.
    GoTo("Q:\\");
    GoTo("Certainly no address");
    EXPECT_THAT(Column(), Contains("large.bin"));
    GoTo("My Computer");
    EXPECT_THAT(DriveRows(), Not(IsEmpty()));

    Start();
    // The new window offers the address as it was typed, with its own case, and in first place
    // although others were typed after it.
    EXPECT_EQ(Find<QComboBox>("TBXAddressBar").itemText(0), R"(d:\DOCS\letters)");
}

TEST_F(Browsing, OnlyAChoiceFromItsOpenListMakesTheAddressBoxGo) {
    Configure("[KnowPath]\n0=D:\\docs\n1=C:\\Pictures");
    Start();
    auto& box = Find<QComboBox>("TBXAddressBar");
    box.setFocus();
    Key(Qt::Key_Down);
    // One notch downwards. Like the Down key before it, it may change the entry in the closed box,
    // but the drive page has to stay in view.
    QWheelEvent wheel({5, 5}, box.mapToGlobal(QPoint(5, 5)), {}, {0, -120}, {}, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&box, &wheel);
    EXPECT_THAT(DriveRows(), Not(IsEmpty()));

    box.showPopup();
    box.view()->setCurrentIndex(box.model()->index(0, 0));
    QTest::keyClick(box.view(), Qt::Key_Return);
    EXPECT_THAT(Column(), Contains("old.txt"));

    // The box loses the focus, with a remembered address in it, as the window goes.
    Type("TBXAddressBar", R"(C:\Pictures)");
}

TEST_F(Browsing, UpBackAndTheTreeReturnToTheFolderThatWasListed) {
    FatImage image({.Bits = 16});
    // Deleting a FAT entry overwrites the first character of its name, shown here as x. So 1019
    // and 2019 both become x019, and INNER and MARK become xNNER and xARK. MARK exists in the
    // second folder alone, which makes its listing recognisable.
    image.Add("1019/INNER/FIRST", "").Add("2019/INNER/SECOND", "").AddFolder("2019/MARK").Add("Odd/Below/file", "");
    FatEditor fat(image.DeleteFolder("1019").DeleteFolder("2019"));
    // A backslash would part the folder's path.
    fat.SetLongName(fat.EntryOf("ODD        "), "a\\b");
    OpenAsImage(fat.Data);
    ASSERT_THAT(Column(), ElementsAre("a_b", "x019", "x019"));
    Open("a_b");
    Open("Below");
    Key(Qt::Key_Backspace);
    EXPECT_THAT(SelectedNames(), ElementsAre("Below"));
    Key(Qt::Key_Backspace);

    // End and Return open the last row, the second x019. Opening by name could not say which of
    // the two is meant.
    Key(Qt::Key_End);
    Key(Qt::Key_Return);
    Open("xNNER");
    Choose("TBback");
    EXPECT_THAT(Column(), ElementsAre("xARK", "xNNER"));
    Choose("TBForward");
    Key(Qt::Key_Backspace);
    EXPECT_THAT(Column(), ElementsAre("xARK", "xNNER"));
    // Child 2 is the second x019, after a_b and the first x019. A lookup by path or name would
    // have selected child 1.
    EXPECT_TRUE(Node("FAT 16 Volume 1")->child(2)->isSelected());
    Key(Qt::Key_Backspace);
    EXPECT_THAT(Find<FilePane>("ListViewFiles").SelectedRows(), ElementsAre(2));

    // A folder opened from the search results has no listed parent behind it, so going up has to
    // find the real one, again the second x019.
    Key(Qt::Key_F, Qt::ControlModifier);
    Search("xARK");
    Open("xARK");
    Key(Qt::Key_Backspace);
    EXPECT_THAT(Column(), ElementsAre("xARK", "xNNER"));
}

TEST_F(Browsing, AFolderThatIsCutOffIsListedAndNamed) {
    FatEditor fat(FatImage({.Bits = 16}).Add("CUT/FILE", ""));
    // A FAT entry of 0 marks a free cluster, so the folder's chain breaks off after its first
    // cluster. What that cluster holds is still listed, and the report names the folder.
    fat.SetLink(fat.ClusterOf("CUT        "), 0);
    OpenAsImage(fat.Data);
    Open("CUT");
    EXPECT_THAT(Column(), ElementsAre("FILE"));
    EXPECT_THAT(Message(), HasSubstr("\\CUT"));
}

TEST_F(Browsing, AStarExpandsEachFolderOnce) {
    FatEditor fat(FatImage({.Bits = 16}).AddFolder("OUTER/LOOP").AddFolder("OUTER/TWIN").AddFolder("OUTER/A/B/DEEP"));
    // Both entries now point at the cluster of the folder that contains them, so a walk that
    // follows them would never end. The names are padded to the 11 characters of a short FAT name,
    // eight and three without a dot.
    for (const char* name : {"LOOP       ", "TWIN       "})
        fat.SetCluster(fat.EntryOf(name), fat.ClusterOf("OUTER      "));
    OpenAsImage(fat.Data);
    Key(Qt::Key_Asterisk);
    // The expansion has to reach the real folders three levels further down and yet stop at the
    // loop, which gets no children.
    EXPECT_NE(Node("DEEP"), nullptr);
    EXPECT_EQ(Node("LOOP")->childCount(), 0);
}

TEST_F(Browsing, ARightClickSettlesTheSelectionBeforeItsMenu) {
    Start(R"(-DRIVE_D:\docs)");
    ClickFile("old.txt");
    Expect([&](QWidget& menu) {
        // The click beside the files clears the selection first, so the menu must not offer the
        // properties of old.txt any more.
        EXPECT_FALSE(Find<QAction>("miPPFileProp").isVisible());
        Click(menu, dynamic_cast<QMenu&>(menu).actionGeometry(&Find<QAction>("TBItem4")).center());
    });
    // Twenty pixels above the lower edge there is no row, just empty space of the list.
    Click(*FileView().viewport(), {20, FileView().height() - 20}, Qt::RightButton);
    EXPECT_EQ(SelectedNames().size(), 3U);
}

TEST_F(Browsing, TypingFindsANameWhicheverColumnWasClicked) {
    Configure("[main]\nfiles_view_style=3");
    Start(R"(-DRIVE_D:\docs)");
    // The click makes the size or date cell, not the name, the current one. Qt looks for typed
    // letters in the column of the current cell, where no name would match.
    Click(*FileView().viewport(), FileView().visualRect(FileView().model()->index(0, 1)).center());
    Key(Qt::Key_O);
    EXPECT_THAT(SelectedNames(), ElementsAre("old.txt"));
}

TEST_F(Browsing, AWindowOfTheDefaultWidthHasItsBannerAndKeepsItsWidthUnderALongReport) {
    Configure("[main]\nfmMain.top=0");
    Start("-DRIVE_D:\\");
    window->resize(2000, 600);
    // The report of the missing name has 300 wide letters. The check that follows makes sure that
    // it is wider than 800 pixels, since a shorter one would prove nothing about the resize.
    GoTo("D:\\" + std::string(300, 'w'));
    EXPECT_GT(Find("StatusMessage").width(), 800);
    // A label that insisted on its full text would give the window a minimum width above 800 and
    // the resize would stop short.
    window->resize(800, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->width(), 800);
    EXPECT_TRUE(Find<QToolBar>("BannerBar").widgetForAction(&Find<QAction>("Banner"))->isVisible());
}

TEST_F(Browsing, ActsOnTheCommandLineOnceEvenWithoutARegistry) {
    host.System.RegistryError = std::make_error_code(std::errc::permission_denied);
    Start(R"(-DRIVE_C:\Pictures)");
    EXPECT_EQ(AddressText(), R"(C:\Pictures)");

    std::filesystem::create_directories(temp / "mounted/docs");
    // A local folder below the place where D: is mounted opens as the matching folder of the
    // volume.
    Start(temp / "mounted/docs");
    EXPECT_EQ(AddressText(), R"(D:\docs)");

    Start(WriteBytes(temp / "floppy.img", FatImage().Data()));
    // The registry works again from here on. Opening a dialog after that must not act on the
    // command line anew, so the image is expected in the drive list just once.
    host.System.RegistryError = {};
    Expect([](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    Choose("miAbout");
    EXPECT_THAT(DriveRows(), ElementsAre("C: (WORK)", HiddenFat, "FAT 12 Volume 1"));
    EXPECT_EQ(host.System.Registry[R"(SOFTWARE\Velmaris\Nerovia\run)"], host.System.ProgramPath());
}

TEST_F(Browsing, ListsByTheViewSettings) {
    Configure(
        "[main]\nEnableSimpleMode=0\nShowDeleted=1\nShowExisting=0\nShowLevelUpDoubleDot=1\nShowNTFSSystemFiles=0");
    Start("-DRIVE_C:\\");
    EXPECT_THAT(Column(), ElementsAre("..", "Archive", "Documents", "Empty", "Pictures", "Read me.txt"));
    GoTo(R"(D:\docs)");
    EXPECT_THAT(Column(), ElementsAre("..", "letters", "empty.txt", "old.txt"));
    Choose("miDeleted");
    Choose("miExisting");
    // The two commands swap the files shown: existing ones go and the deleted one comes. Folders
    // and the row for the parent stay in both cases.
    EXPECT_THAT(Column(), ElementsAre("..", "letters", "xone.txt"));
    // The parent row is no file, so selecting it leaves the status line with the counts of the
    // folder.
    ClickFile("..", Qt::ControlModifier);
    EXPECT_EQ(Status(), "1 deleted objects (plus 2 existing)");

    Choose("miExisting");
    Expect([&](QWidget& dialog) {
        Press("cbFilterFiles", &dialog);
        Type("edFilterMask", "O*", &dialog);
        Press("Button1", &dialog);
    });
    Choose("miPreference");
    // The filter from the dialog is checked after this refresh. It ignores case, since O* keeps
    // old.txt, and it lets folders through, or letters would be gone.
    Key(Qt::Key_F5);
    EXPECT_THAT(Column(), ElementsAre("..", "letters", "old.txt"));
    EXPECT_EQ(Message(), "Filter applied: O*");
    Open("..");
    EXPECT_EQ(AddressText(), "D:\\");
}

TEST_F(Browsing, SortsByHeaderAndShowsFatDatesAsStored) {
    Configure("[main]\nfiles_view_style=3\nshow_col_2=1\nshow_col_4=1\nleftvisible=0");
    Start(R"(-DRIVE_D:\docs)");
    ClickHeader(1);
    // The first click puts the largest file on top, 3000 bytes before 0, the second reverses that.
    // The folder stays first in both orders.
    EXPECT_THAT(Column(1), ElementsAre("DIR", "3 000 ", "0 "));
    // Row 1 is old.txt in this order. FAT keeps local time, so the date must come out as stored,
    // without the nine hours by which the tests' zone differs from UTC.
    EXPECT_EQ(Column(2)[1], "12/31/1999");
    ClickHeader(1);
    EXPECT_THAT(Column(), ElementsAre("letters", "empty.txt", "old.txt"));

    Expect([](QWidget& menu) { Click(menu, dynamic_cast<QMenu&>(menu).actionGeometry(menu.actions()[1]).center()); });
    emit Find<QTreeView>("FileReport").header()->customContextMenuRequested({5, 5});
    EXPECT_EQ(Column(1)[0], "File folder");
}

TEST_F(Browsing, PrognosisColumnKnowsTheRecycleBinAndShiftsNothing) {
    Configure("[main]\nEnableSimpleMode=0\nshow_col_5=1\nshow_col_7=1");
    // The bin knows the full old name, while the deleted entry has lost its first letter. The
    // match therefore has to do without that letter and without regard to case.
    host.Desktop.Recycled = {R"(D:\DOCS\GONE.TXT)"};
    Start(R"(-DRIVE_D:\docs)");
    Choose("miDeleted");
    // The fourth row is the deleted file, the one entry with a forecast. The others need an empty
    // cell, or their next column would move into its place.
    EXPECT_THAT(Column(1), ElementsAre("", "", "", "0%"));
    EXPECT_THAT(Column(2), testing::Each(Column(2)[0]));
    EXPECT_EQ(Find<FilePane>("ListViewFiles").FileList().Items(3).Damage, InRecycleBin);

    Key(Qt::Key_F, Qt::ControlModifier);
    Search("?one.txt");
    EXPECT_EQ(Find<FilePane>("ListViewFiles").FileList().Items(0).Damage, InRecycleBin);
}

TEST_F(Browsing, DescribesTheSelectionInEveryStyle) {
    Start(R"(-DRIVE_D:\docs)");
    for (const char* style : {"miLargeIcons", "miSmallIcons", "miList", "miDetails"}) {
        SCOPED_TRACE(style);
        Choose(style);
        ClickFile("old.txt");
        // 3000 bytes divided by 1024 are 2.93 kb.
        EXPECT_EQ(Status(), R"(D:\docs\old.txt 2.93 kb)");
        EXPECT_THAT(SideBarTexts(), ElementsAre("Save this file", "View this file properties", "old.txt", testing::_,
                                                "File size: 3 000 "));
        Key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(Status(), "3 Files Selected (2.93 kb)");
        // All three are selected by now, so a click with Ctrl takes each of them out again.
        // Nothing remains to save, and the status line returns to counting the folder.
        for (const char* name : {"old.txt", "letters", "empty.txt"})
            ClickFile(name, Qt::ControlModifier);
        EXPECT_EQ(Status(), "3 objects");
        EXPECT_FALSE(Find<QAction>("TBSaveSelected").isEnabled());
    }
}

TEST_F(Browsing, EmptyNtfsFolderOffersLostFilesThatAreNotThere) {
    Start(R"(-DRIVE_C:\Empty)");
    EXPECT_TRUE(Find("TBXLinkLostFound").isVisible());
    ClickTask("Show lost files");
    // The link leads to a folder that this volume lacks. The failure has to leave the list and its
    // address where they were.
    EXPECT_THAT(Message(), HasSubstr("File not found (NTFS)"));
    EXPECT_EQ(AddressText(), R"(C:\Empty)");
    Key(Qt::Key_Backspace);
    EXPECT_FALSE(Find("pnlNoFiles").isVisible());
}

TEST_F(Browsing, TreeFillsOnDemandFollowsTheListAndSurvivesEsc) {
    Start();
    Choose("TBFolders");
    Key(Qt::Key_Escape);
    GoTo(R"(c:\documents\letters)");
    EXPECT_TRUE(Node("Letters")->isSelected());
    // Pictures holds no folders, so it must not keep a mark that promises some.
    EXPECT_NE(Node("Pictures")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    // Looking into another volume must not change where the listed files are read from.
    ClickExpandMark(HiddenFat);
    ASSERT_NE(Node("Old drafts"), nullptr);
    ClickFile("To Anna.txt");
    SaveTo(temp / "out");
    EXPECT_THAT(ReadText(temp / "out/To Anna.txt"), HasSubstr("Anna"));

    // Closing the mark removes the nodes below the volume instead of hiding them, which is why
    // Documents cannot be found any more.
    ClickExpandMark("C: (WORK)");
    EXPECT_EQ(Node("Documents"), nullptr);
    EXPECT_EQ(AddressText(), "C:\\") << "the list follows the mark";
    ClickNode("Notes");
    EXPECT_THAT(Column(), ElementsAre("Shopping list.txt"));
    ClickNode("My Computer");
    EXPECT_THAT(DriveRows(), Not(IsEmpty()));
}

TEST_F(Browsing, ARightClickOnADriveNodeOffersItsCommandsAndReadsNothing) {
    Start();
    Choose("TBFolders");
    // Opening the volume, as selecting its node would, reads every bad sector of its FAT again and again.
    ScriptedMedium& sample = *host.Disks.Media.at(0);
    // The partition table starts at byte 446 with entries of 16 bytes, so 462 is the second one,
    // and 8 bytes into it stands the partition's first sector. The loop leaves that boot sector
    // readable and spoils the 32 after it.
    const std::uint32_t start = ByteView(sample.Data).U32(462 + 8);
    for (std::uint32_t sector = start + 1; sector <= start + 32; ++sector)
        sample.BadSectors.insert(sector);
    int reads = 0;
    // Counting starts after the window has listed its volumes, which needs reads of its own.
    sample.OnRead = [&](std::uint64_t, std::size_t) { ++reads; };

    auto& tree = Find<QTreeWidget>("TVmain");
    const QPoint place = tree.visualItemRect(Node(HiddenFat)).topLeft() + QPoint(30, 5);
    Expect([&](QWidget& menu) {
        EXPECT_TRUE(Find<QAction>("ppCreateImage").isVisible());
        menu.hide();
    });
    Click(*tree.viewport(), place, Qt::RightButton);
    // The simulated click delivers press and release alone, so the request for the menu is sent
    // separately for the same place.
    QContextMenuEvent request(QContextMenuEvent::Mouse, place, tree.viewport()->mapToGlobal(place));
    QCoreApplication::sendEvent(tree.viewport(), &request);
    EXPECT_EQ(reads, 0);
}

TEST_F(Browsing, HistoryAndHitsFollowTheirVolumeThroughRescans) {
    Start(R"(-DRIVE_D:\docs)");
    Key(Qt::Key_F, Qt::ControlModifier);
    Search("*");
    Key(Qt::Key_F, Qt::ControlModifier);

    // D: moves to the front of the list, where C: was.
    std::swap(host.Disks.Media.at(0), host.Disks.Media.at(1));
    Key(Qt::Key_F2);
    Choose("TBback");
    ClickFile("xone.txt");
    SaveTo(temp / "out");
    // The deleted file is shown as xone.txt, but its bytes have to be those of gone.txt.
    EXPECT_TRUE(SameBytes(ReadText(temp / "out/xone.txt"), FilesOnD()["docs/gone.txt"]));
    Choose("TBback");
    EXPECT_THAT(Column(), Contains("old.txt"));

    // Since the swap, index 0 is the disk of D:. With it gone, the history has nothing to return
    // to and the hits are empty.
    host.Disks.Media.erase(0);
    Key(Qt::Key_F2);
    Choose("TBback");
    EXPECT_EQ(AddressText(), "My Computer");
    ClickTask("Search Results");
    EXPECT_THAT(Column(), IsEmpty());
}

TEST_F(Browsing, VolumeThatCannotBeReadLeavesItsReportInView) {
    Start();
    // Sector 2048 is the boot record of C:. It fails after Start, because the drive could not be
    // listed by name otherwise.
    host.Disks.Media.at(0)->BadSectors = {2048};
    ClickDrive("C: (WORK)", true);
    EXPECT_THAT(Message(), HasSubstr("Failed to read boot record"));
    EXPECT_EQ(Status(), "My Computer");
    // The wait cursor has to be taken back on the way out of a failure too.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Browsing, SettingsAndLayoutComeBackAtTheNextStart) {
    Configure("[main]\nLostFilesHint=7\nfmMain.top=20\nfmMain.width=700");
    Start("-DRIVE_C:\\");
    for (const char* item : {"miFolderTree", "miAddressBar", "miList"})
        Choose(item);
    Choose("miExit");
    EXPECT_FALSE(window->isVisible());
    // A setting that this run did not touch has to survive the writing of all the others at exit.
    EXPECT_EQ(ReadIniInteger("main", "LostFilesHint", 0), 7);
    // The default asked for is 1, so a 0 shows that the value was really written.
    EXPECT_EQ(ReadIniInteger("main", "First", 1), 0);

    Start("-DRIVE_C:\\");
    EXPECT_EQ(window->width(), 700);
    EXPECT_EQ(Find("pnlLeft").width(), 305);
    EXPECT_TRUE(Find("TVmain").isVisible() && !Find("tbAddressBar").isVisible() && Find<QAction>("miList").isChecked());
    Choose("miSidebar");
    EXPECT_FALSE(Find("TVmain").isVisible() || Find("SideBar").isVisible());
}

TEST_F(Browsing, LanguageFileRenamesAllButTheSaveCommand) {
    WriteText(host.System.ProgramFolder() / "da.lng",
              "[msg]\n90=Denne "
              "computer\n[toolbar]\n0=Tilbage\n7=Gem\n[ppMenuFile]\n2=-\n3=Opdater\\tF5\n[fmSearch]\n23=Søg\n523="
              "Start\n[fmConnectImage]\n0=Tilslut");
    Configure("[main]\nlanguage=da.lng");
    Start();
    Key(Qt::Key_F, Qt::ControlModifier);
    // Entry 7 of the toolbar section names the save command and is passed over, while entry 0 is
    // used. The file spells a tab as a backslash and a t, which has to arrive as a real tab before
    // F5.
    EXPECT_THAT((Texts{AddressText(), TextOf("TBback"), TextOf("TBSaveSelected"), TextOf("TBItem4"), TextOf("TBItem3"),
                       TextOf("btnSearch")}),
                ElementsAre("Denne computer", "Tilbage", "Save", "Select All", "Opdater\tF5", "Søg"));
    // Entries 23 and 523 belong to the same button: the first gives its caption, the one 500
    // higher its tool tip.
    EXPECT_TRUE(Find("btnSearch").toolTip().contains("Start"));
    Expect([](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Tilslut");
        dialog.close();
    });
    Key(Qt::Key_M, Qt::ControlModifier);
}

TEST_F(Browsing, NamesAreNeverShortcutMarks) {
    Start(R"(-DRIVE_D:\R&D)");
    Key(Qt::Key_Backspace);
    Expect([](QWidget& menu) {
        // Qt reads a single ampersand in a menu text as the mark of a shortcut and hides it, so a
        // name needs it doubled.
        EXPECT_EQ(menu.actions().front()->text(), "R&&D");
        menu.close();
    });
    Find<QMenu>("BackMenu").exec();
}

TEST_F(Browsing, SideBarGroupSlidesShutAndTurnsRound) {
    Start();
    auto& bar = Find<TExBar>("SideBar");
    const TExGroup& group = *bar.Groups().front();
    const int open = bar.widget()->height();
    Click(*bar.widget(), group.CaptionRect().center());
    // The group slides shut over some time, so its height can be compared only after it has
    // reached its end state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return group.State() == gsCollapsed; }));
    EXPECT_LT(bar.widget()->height(), open);

    // Three clicks in a row, without waiting for the slide: open, shut, open. A click that arrives
    // during the movement must turn it round and not get lost, or the group would end shut.
    for (int click = 0; click < 3; ++click)
        QTest::mouseClick(bar.widget(), Qt::LeftButton, {}, group.CaptionRect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return group.State() == gsExpanded; }));
    EXPECT_EQ(bar.widget()->height(), open);
}

} // namespace
} // namespace partiscope

/*
 * Opens the window's dialogs by key, command or click, fills their fields, and checks what they
 * refuse, accept and leave behind in files and settings. A dialog runs inside the call that opens
 * it, so a test queues its handler first, and the handler in turn queues the messages that its own
 * button presses will raise. Widgets inside a dialog are looked up with that dialog as parent.
 * After the opening call returns, the test checks the drive list, the log, the settings or the
 * written files.
 */
#include "foundation/Settings.h"
#include "ui/window/WindowBench.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTableView>

namespace partiscope {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class Dialogs : public WindowBench {
protected:
    // The handler copies the path because it runs later than this line, while the key press below
    // is being handled. The path is typed as given, so a relative one reaches the dialog
    // unchanged.
    void Mount(const std::filesystem::path& image) {
        Expect([=, this](QWidget& dialog) {
            Type("cbImageName", image, &dialog);
            Press("btConnect", &dialog);
        });
        Key(Qt::Key_M, Qt::ControlModifier);
    }

    /// Opens the properties of the selection and reads these fields.
    Texts Properties(std::initializer_list<const char*> fields) {
        Texts values;
        // Fills the texts by reference, in the order of the fields asked for. That works because
        // the key press returns only after the dialog has been closed by its button.
        Expect([&](QWidget& dialog) {
            for (const char* field : fields)
                values.push_back(TextOf(field, &dialog));
            Press("btOk", &dialog);
        });
        Key(Qt::Key_Return, Qt::AltModifier);
        return values;
    }
};

TEST_F(Dialogs, ImageOfARegionCanBeMountedBrowsedAndUnmounted) {
    Configure("[main]\nShowPhysicalDrives=1");
    Start();
    const auto image = temp / "new folder/region.dsk";
    ClickDrive("Physical disk: 1");
    Expect([&](QWidget& dialog) {
        // A colon cannot stand in a file name everywhere, so the suggestion replaces it with an
        // underscore.
        EXPECT_EQ(TextOf("edFileName", &dialog), "Physical disk_ 1.dsk");
        // The suggested name has no folder, and the dialog refuses it and stays open, so the same
        // handler can go on to the next attempt.
        ExpectMessage(R"(Enter correct file path "Physical disk_ 1.dsk")");
        Press("btnPrev", &dialog);

        Type("edFileName", image, &dialog);
        Press("rbRegion", &dialog);
        Type("edStart", "eight", &dialog);
        ExpectMessage("'eight' is not a valid integer value");
        Press("btnPrev", &dialog);

        // Start and size count in sectors: 3 MiB divided by 512 are 6144. Starting at the
        // partition's first sector makes the image a bare volume, without the partition table
        // before it.
        Type("edStart", std::to_string(PartitionGap), &dialog);
        Type("edSize", std::to_string(3 * MiB / 512), &dialog);
        Press("btnPrev", &dialog);
    });
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Status(), "Saving done");
    EXPECT_TRUE(SameBytes(ReadText(image), ByteView(DriveD().Data).Sub(PartitionGap * 512, 3 * MiB).Text()));
    EXPECT_THAT(ReadText(host.System.ProgramFolder() / "partiscope.log"), HasSubstr("'eight'"));

    Mount(image);
    ClickDrive("FAT 12 Volume 1", true);
    EXPECT_THAT(Column(), Contains("large.bin"));
    // Going up returns to the drive page with the volume selected, which is what the unmount
    // command then works on.
    Key(Qt::Key_Backspace);
    Key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_THAT(DriveRows(), Not(Contains("FAT 12 Volume 1")));
    Choose("TBback");
    EXPECT_EQ(AddressText(), "My Computer");
}

TEST_F(Dialogs, TheSuggestedImageNameHasNoBlankBeforeItsExtension) {
    // As the kernel names a loop device, with no revision behind the name.
    host.Disks.Identities = {{.Model = "sample"}, {.Model = "loop0"}};
    Configure("[main]\nShowPhysicalDrives=1");
    Start();
    // The row itself keeps the blank after the model, and the click has to name it with the blank.
    // The suggested file name is where it must be gone.
    ClickDrive("loop0 ");
    Expect([&](QWidget& dialog) {
        EXPECT_EQ(TextOf("edFileName", &dialog), "loop0.dsk");
        Press("btnCancel", &dialog);
    });
    Key(Qt::Key_C, Qt::ControlModifier);
}

TEST_F(Dialogs, ImageOfAPartitionIsThatPartitionAndTypedPathsCountFromTheStartFolder) {
    // Set to the temporary folder so that the relative paths below can be checked there. Image
    // name, mount and save target all have to count from it.
    host.System.StartFolder = temp.Path();
    Start();
    ClickDrive("Hidden FAT 16 Volume 1");
    Expect([&](QWidget& dialog) {
        Type("edFileName", "images/second.dsk", &dialog);
        Press("btnPrev", &dialog);
    });
    Key(Qt::Key_C, Qt::ControlModifier);
    const ByteView disk = host.Disks.Media.at(0)->Data;
    // The second partition entry, at byte 462, holds the first sector at offset 8 and the number
    // of sectors at offset 12. Both times 512 cut the expected bytes out of the disk.
    EXPECT_TRUE(SameBytes(ReadText(temp / "images/second.dsk"),
                          disk.Sub(disk.U32(462 + 8) * 512, disk.U32(462 + 12) * 512).Text()));

    Mount("images/second.dsk");
    ClickDrive("FAT 16 Volume 1", true);
    ClickFile("Notes");
    SaveTo("out");
    EXPECT_TRUE(exists(temp / "out/Notes/Shopping list.txt"));
}

TEST_F(Dialogs, EnterOnCancelCancelsAndElsewhereAccepts) {
    const auto kept = WriteText(temp / "kept.dsk", "kept");
    const struct {
        Command Opens;
        const char* Field;
        const char* Cancel;
    } rows[] = {{Command::CreateImage, "edFileName", "btnCancel"},
                {Command::MountImage, "cbImageName", "btCancel"},
                {Command::Preferences, "edFilterMask", "Button2"},
                {Command::SaveSelected, "edDir", "btnCancel"}};
    Start();
    for (const auto& row : rows) {
        // Cancelling comes first and is given the existing file, whose content shows at the end
        // that nothing was written. Accepting gets a path named after the field, which does not
        // exist yet.
        for (const bool cancels : {true, false}) {
            SCOPED_TRACE(row.Field);
            // Saving needs a selected file or folder, while the other commands are run from the
            // drive page with a drive selected.
            if (row.Opens == Command::SaveSelected) {
                GoTo("D:\\");
                ClickFile("docs");
            } else {
                ClickDrive("C: (WORK)");
            }
            Expect([&](QWidget& dialog) {
                Type(row.Field, cancels ? kept : temp / row.Field, &dialog);
                // Setting the focus has a visible effect only in an active window, and the key
                // presses below go to whichever widget has it.
                ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
                Find(row.Cancel, &dialog).setFocus();
                // Help follows Cancel.
                if (!cancels)
                    QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
                // With the focus on Cancel, Return must press that button. One Tab further on it
                // must press the default button and not the one that has the focus.
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
                EXPECT_EQ(dynamic_cast<QDialog&>(dialog).result(), cancels ? QDialog::Rejected : QDialog::Accepted);
            });
            // Runs the command directly and returns once the handler has ended the dialog, so the
            // next round starts without one open.
            window->ExecuteCommand(row.Opens);
        }
    }
    EXPECT_EQ(ReadText(kept), "kept");
}

TEST_F(Dialogs, TabGoesFromTheImageNameToBrowse) {
    Start();
    Expect([&](QWidget& dialog) {
        // Relies on the dialog opening with the focus in the field for the image name.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(dialog.focusWidget(), &Find("Button3", &dialog));
        dialog.close();
    });
    Key(Qt::Key_M, Qt::ControlModifier);
}

TEST_F(Dialogs, ADoubleClickOpensNoDialogOnceTheWindowIsClosed) {
    for (const bool closeFirst : {false, true}) {
        Start("-DRIVE_D:\\");
        ClickFile("large.bin");
        // As when both have piled up: no event loop runs in between.
        QWidget& list = *FileView().viewport();
        const QPoint row = PlaceOf("large.bin");
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, row, list.mapToGlobal(row), Qt::LeftButton, Qt::LeftButton,
                                {});
        // Covers both orders: the double click arrives at a window that is already closed, or the
        // window closes before the event loop could act on the click. In neither may a dialog
        // appear over a window that is gone.
        if (closeFirst)
            window->close();
        QCoreApplication::sendEvent(&list, &doubleClick);
        window->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(Dialogs, FileThatIsNoImageIsRefusedButRemembered) {
    Configure("[KnowImages]\n5=/earlier.img");
    Start();
    const Texts before = DriveRows();
    Mount(WriteText(temp / "notes.txt", Prose(2000)));
    EXPECT_THAT(Message(), HasSubstr("Image file corrupted"));
    EXPECT_EQ(DriveRows(), before);
    // The earlier entry comes first although its key was 5, and the refused file follows it. Being
    // no image does not keep a path out of the list.
    EXPECT_THAT(ReadIniList("KnowImages", 2), ElementsAre("/earlier.img", temp / "notes.txt"));
}

TEST_F(Dialogs, OnlyTheFirstDroppedFileIsMounted) {
    Start();
    const QUrl image = QUrl::fromLocalFile(WriteBytes(temp / "floppy.img", FatImage().Data()).c_str());
    QMimeData files;
    files.setUrls({image, image});
    // Shift makes Qt propose a move. The window has to turn that into a copy, since the source of
    // an accepted move may delete the file afterwards.
    QDragEnterEvent enter({400, 300}, Qt::MoveAction | Qt::CopyAction, &files, Qt::LeftButton, Qt::ShiftModifier);
    QDropEvent drop({400, 300}, Qt::MoveAction | Qt::CopyAction, &files, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    QCoreApplication::sendEvent(window.get(), &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // The mount happens after the drop event has returned, hence the wait. Three rows are the two
    // volumes and one image; mounting both files would give four.
    ASSERT_TRUE(QTest::qWaitFor([&] { return DriveRows().size() == 3; }));
    EXPECT_EQ(DriveRows().back(), "FAT 12 Volume 1");
}

TEST_F(Dialogs, DrivePropertiesDescribePartitionAndDisk) {
    Configure("[main]\nEnableSimpleMode=0");
    Start();
    ClickDrive("C: (WORK)");
    // The figures agree with each other: 12288 sectors of 512 bytes are 6 291 456 bytes, and the
    // disk of 13 631 488 bytes is 13 MiB.
    EXPECT_THAT(Properties({"lbName", "lbPartSize", "lbpartType", "lbImageFile", "lbPartLen", "lbDiskSize",
                            "lbPartCount", "lbPart"}),
                ElementsAre("C: (WORK)", "6 291 456  b", "NTFS", "--none--", "12288", "13 631 488  b", "2", "C"));
}

TEST_F(Dialogs, FilePropertiesUseTheEntrysOwnFolderAndPartition) {
    Start(R"(-DRIVE_D:\docs)");
    ClickFile("old.txt");
    EXPECT_THAT(Properties({"lbPath", "lbSize", "lbModifTime"}),
                ElementsAre(R"(D:\docs)", "2.93 kb (3000)", "12/31/1999"));

    Key(Qt::Key_F, Qt::ControlModifier);
    Search("*.txt");
    // Leaves the hits for another volume and returns, so that the open folder is no help in
    // finding the partition of the hit.
    GoTo("C:\\");
    Choose("TBback");
    ClickFile("xone.txt");
    // C: has clusters of 4 KB, D: of 2 KB.
    EXPECT_THAT(Properties({"lbFileName", "lbPath", "lbSizeOnDisk", "lbAttributes"}),
                ElementsAre("xone.txt", R"(D:\docs)", "6.00 kb (6144)", "Archive, Deleted"));
}

TEST_F(Dialogs, LogHidesDebugLinesAndCanBeCleared) {
    Configure("[main]\nBeepOnErrors=1");
    Start(R"(-DRIVE_D:\nowhere)");
    EXPECT_EQ(host.Desktop.Beeps, 1);
    Expect([&](QWidget& dialog) {
        const QAbstractItemModel& rows = *Find<QTableView>("LogView", &dialog).model();
        // The log holds debug lines from the start as well, but the table shows just the report of
        // the missing folder.
        EXPECT_EQ(rows.rowCount(), 1);
        EXPECT_THAT(rows.index(0, 1).data().toString().toStdString(), HasSubstr("nowhere"));
        Press("Button3", &dialog);
        Press("Button2", &dialog);
    });
    Press("StatusPaintPanel");
    // Clearing empties the window's own log and not merely the table in the dialog.
    EXPECT_TRUE(window->Log().empty());
}

TEST_F(Dialogs, LogIsSavedToAFileButNotOverASource) {
    const Bytes volume = FatImage().Data();
    const auto image = WriteBytes(temp / "floppy.img", volume);
    Start(image);
    Expect([&](QWidget& dialog) {
        for (const auto& file : {temp / "log.txt", image}) {
            Expect([&](QWidget& chooser) {
                // Without this option the chooser would ask about the existing image itself, and
                // the refusal by the window would not be reached.
                dynamic_cast<QFileDialog&>(chooser).setOption(QFileDialog::DontConfirmOverwrite);
                Find<QLineEdit>("fileNameEdit", &chooser).setText(file.c_str());
                dynamic_cast<QDialog&>(chooser).accept();
            });
            // The image is the source of a mounted volume, so writing the log over it is refused.
            // The comparison at the end shows that its bytes are untouched.
            if (file == image)
                ExpectMessage("Operation not permitted");
            Press("Button1", &dialog);
        }
        dialog.close();
    });
    Choose("miLog");
    EXPECT_THAT(ReadText(temp / "log.txt"), HasSubstr("Init Done"));
    EXPECT_TRUE(ReadBytes(image) == volume);
}

TEST_F(Dialogs, SaveDialogChecksTheFolderBeforeAnythingIsMade) {
    WriteText(temp / "file", "");
    std::filesystem::create_directory(temp / "mounted");
    Start(R"(-DRIVE_D:\docs)");
    Expect([&](QWidget& dialog) {
        // Types a folder, queues the answer to the message that it will raise, and presses the
        // button. The dialog stays open after the first three, so each attempt starts from the
        // same state.
        const auto refused = [&](const std::string& folder, const std::string& message,
                                 QMessageBox::StandardButton answer) {
            Type("edDir", folder, &dialog);
            ExpectMessage(message, answer);
            Press("btnPrev", &dialog);
        };
        refused("", R"(Enter correct file path "")", QMessageBox::Ok);
        refused(temp / "file/below", "Can not create directory", QMessageBox::Ok);
        // The folder lies where D: is mounted, so saving there could overwrite the data to be
        // recovered. Cancelling must leave no trace of the new folder.
        refused(temp / "mounted/new", "to the same partition", QMessageBox::Cancel);
        EXPECT_FALSE(exists(temp / "mounted/new"));

        EXPECT_FALSE(Find("GroupBox", &dialog).isVisible() || Find("GroupBox2", &dialog).isVisible());
        // The further options are hidden until automatic saving is switched off.
        Press("cbAutoSave", &dialog);
        Press("rbNormal", &dialog);
        Press("cbSaveDirs", &dialog);
        // This time the warning is answered with OK, so the folder is created and the save goes
        // ahead.
        refused(temp / "mounted/new", "to the same partition", QMessageBox::Ok);
    });
    ClickFile("letters");
    ClickTask("Save this folder");
    // The folder structure was switched off above, so the file lands directly in the target and
    // not below letters.
    EXPECT_TRUE(exists(temp / "mounted/new/Dear Ann.txt"));
    EXPECT_EQ(ReadIniInteger("Save", "alg", 0), frmContiguous);
    EXPECT_EQ(ReadIniString("Save", "lastdir"), temp / "mounted/new");
}

} // namespace
} // namespace partiscope

/*
 * Builds a simulated computer with two drives, runs the real main window on it and drives that
 * window with synthetic keys and clicks. The constructor prepares the disks, Start() creates the
 * window, and the other helpers look up widgets by object name to read or operate them. An event
 * filter on the application catches each dialog or menu as it shows and hands it to the handler at
 * the front of a shared queue, so handlers must be queued before the action that opens the popup.
 * The main function sets up the environment and the one QApplication that all tests share.
 */
#include "ui/window/WindowBench.h"

#include "disk/BootSector.h"
#include "foundation/Language.h"
#include "foundation/Settings.h"
#include "ui/common/QtText.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

namespace partiscope {
namespace {

void Settle() {
    // Some handlers queue their work, and that work may queue more.
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    // processEvents() does not carry out deleteLater(), so those deletions are flushed here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

FileTree WindowBench::FilesOnD() {
    // The constructor deletes docs/gone.txt from the image again, so this tree holds one file more
    // than a plain listing of D shows.
    return {{"docs/letters/Dear Ann.txt", "With love from the coast"},
            {"docs/old.txt", Prose(3000)},
            {"docs/gone.txt", Prose(5000)},
            {"docs/empty.txt", ""},
            {"large.bin", Noise(1600 * KiB)},
            {"R&D/a+b.txt", "plus"},
            {"R&D/a_b.txt", "line"}};
}

WindowBench::WindowBench() {
    SetSettingsFolder(host.System.ProgramFolder());
    const ScriptedMedium& sample = host.Disks.AddDrive(0, ReadBytes(SAMPLE_DISK));
    // Each letter is registered with the serial number of its volume: for C it is read from the
    // volume that starts 1 MiB into the sample, for D it is the 0xD given to the FAT image below.
    host.Disks.AddLetter('C', VolumeSerial(ByteView(sample.Data).From(MiB)), "WORK");

    FatImage fat({.Size = 3 * MiB, .SectorsPerCluster = 4, .Serial = 0xD});
    for (const auto& [path, content] : FilesOnD()) {
        using namespace std::chrono;
        // The late hour exposes a time zone shift: with the nine hours set in main, 23:00 on 31
        // December 1999 would become 08:00 on 1 January 2000.
        fat.Add(path, content,
                path == "docs/old.txt" ? sys_days(year(1999) / 12 / 31) + hours(23)
                                       : floor<seconds>(system_clock::now()));
    }
    host.Disks.AddDrive(1, MakeDisk({{0x01, fat.Delete("docs/gone.txt").Data()}}));
    host.Disks.AddLetter('D', 0xD, "STICK", temp / "mounted");
    qApp->installEventFilter(this);
}

WindowBench::~WindowBench() {
    EXPECT_TRUE(expected_.empty()) << "An expected dialog did not open";
}

void WindowBench::Configure(std::string_view settings) {
    // The language is loaded in Start(), so call this before it.
    WriteText(SettingsFileName(), settings);
}

void WindowBench::Start(const std::string& argument) {
    // The old window must go first, since the assignment below would otherwise keep it alive while
    // the new one is built. A test can thus call Start() again to model a restart.
    window.reset();
    LoadLanguageFromSettings();
    window = std::make_unique<TfmMain>(host.Host(), drives, argument);
    window->show();
    Settle();
}

bool WindowBench::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show || !(watched->inherits("QDialog") || watched->inherits("QMenu")))
        return false;
    // The handler runs from the event loop, after the widget has been shown, which also works
    // inside the nested loop of a modal dialog. With `watched` as context the timer is dropped if
    // the widget dies first; the QPointer covers a handler that deletes it.
    QTimer::singleShot(0, watched, [this, opened = QPointer(qobject_cast<QWidget*>(watched))] {
        if (expected_.empty()) {
            ADD_FAILURE() << "Unexpected: " << opened->windowTitle().toStdString() << ' '
                          << opened->property("text").toString().toStdString();
        } else {
            // Taken off the queue before it runs, because the handler may open another popup,
            // which then needs the next entry.
            const Handler handler = std::move(expected_.front());
            expected_.pop_front();
            handler(*opened);
            EXPECT_FALSE(opened != nullptr && opened->isVisible())
                << "Left open: " << opened->objectName().toStdString();
        }
        // Whatever is still open is closed even after a failure, so that a blocking exec() returns
        // and the test can go on.
        if (auto* dialog = qobject_cast<QDialog*>(opened); dialog != nullptr && dialog->isVisible())
            dialog->reject();
        else if (opened != nullptr)
            opened->hide();
    });
    return false;
}

void WindowBench::ExpectMessage(const std::string& text, QMessageBox::StandardButton answer) {
    Expect([=](QWidget& opened) {
        // Any other kind of dialog makes this cast throw. `answer` must be one of the buttons that
        // the box offers.
        const auto& box = dynamic_cast<QMessageBox&>(opened);
        EXPECT_THAT(box.text().toStdString(), testing::HasSubstr(text));
        box.button(answer)->click();
    });
}

void WindowBench::DuringJob(std::function<void()> action) {
    DriveD().OnRead = [this, action = std::move(action), fired = false](std::uint64_t, std::size_t length) mutable {
        // Larger than the root folder, which a job reads before the file.
        if (length <= 16 * KiB || std::exchange(fired, true))
            return;
        QTimer::singleShot(0, this, action);
        // As a slow disk would, so that the job finds it time to look at the events.
        QThread::msleep(40);
    };
}

std::string WindowBench::TextOf(const char* name, const QObject* within) const {
    return Find<QObject>(name, within).property("text").toString().toStdString();
}

std::string WindowBench::Status() const {
    // Drops the first character; an empty text would make substr() throw.
    return TextOf("StatusText").substr(1);
}

std::string WindowBench::AddressText() const {
    return Find<QComboBox>("TBXAddressBar").currentText().toStdString();
}

QAbstractItemView& WindowBench::FileView() const {
    // The current page of the stack can change, so fetch the view anew rather than keep the
    // reference.
    return dynamic_cast<QAbstractItemView&>(*Find<QStackedWidget>("ListViewFiles").currentWidget());
}

Texts WindowBench::Column(int position) const {
    const QAbstractItemModel& model = *FileView().model();
    Texts texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.push_back(model.index(row, position).data().toString().toStdString());
    return texts;
}

Texts WindowBench::SelectedNames() const {
    Texts names;
    for (const int row : Find<FilePane>("ListViewFiles").SelectedRows())
        names.push_back(Column()[row]);
    return names;
}

Texts WindowBench::DriveRows() const {
    Texts captions;
    for (const QListWidget* list : Find("ListViewPart").findChildren<QListWidget*>()) {
        for (int row = 0; row < list->count() && list->isVisible(); ++row)
            captions.push_back(list->item(row)->text().toStdString());
    }
    return captions;
}

Texts WindowBench::SideBarTexts() const {
    Texts texts;
    for (const auto& group : Find<TExBar>("SideBar").Groups()) {
        for (const auto& item : group->Items()) {
            const auto* task = dynamic_cast<const TExMenuItem*>(item.get());
            texts.push_back((task != nullptr ? task->Caption : dynamic_cast<const TExLine&>(*item).Text).toStdString());
        }
    }
    return texts;
}

void WindowBench::Key(int key, Qt::KeyboardModifiers modifiers) {
    // Without the wait the key could arrive before the window is active. Only the main window is
    // served; keys for a dialog must be sent to it directly.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }));
    QTest::keyClick(window->focusWidget() != nullptr ? window->focusWidget() : window.get(), static_cast<Qt::Key>(key),
                    modifiers);
    Settle();
}

void WindowBench::Click(QWidget& control, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(&control, button, modifiers, point);
    Settle();
}

void WindowBench::Press(const char* name, const QObject* within) const {
    QWidget& control = Find(name, within);
    ASSERT_TRUE(control.isVisible()) << name;
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(8, control.height() / 2));
    QApplication::processEvents();
}

void WindowBench::Type(const char* name, const std::string& text, const QObject* within) const {
    QWidget& field = Find(name, within);
    field.setFocus();
    // Replaces the old content by key strokes, so the field reacts as it does to a person. Return
    // is left to the caller.
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Delete);
    QTest::keyClicks(&field, ToQt(text));
}

void WindowBench::Choose(const char* action) const {
    auto& item = Find<QAction>(action);
    // trigger() needs no open menu, so this check ensures that a person could have picked the
    // item.
    ASSERT_TRUE(item.isVisible() && item.isEnabled()) << action;
    item.trigger();
    Settle();
}

void WindowBench::ClickDrive(const std::string& caption, bool twice) {
    for (QListWidget* list : Find("ListViewPart").findChildren<QListWidget*>()) {
        if (const QListWidgetItem* item = list->findItems(ToQt(caption), Qt::MatchExactly).value(0)) {
            const QPoint point = list->visualItemRect(item).center();
            Click(*list->viewport(), point);
            if (twice)
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
            return Settle();
        }
    }
    FAIL() << "There is no drive " << caption;
}

QPoint WindowBench::PlaceOf(const std::string& name) const {
    const Texts names = Column();
    // A missing name gives a row equal to the row count, for instance 3 among three files, and
    // thus an invalid index. It throws because FAIL() works only in functions that return void.
    const QModelIndex index =
        FileView().model()->index(static_cast<int>(std::ranges::find(names, name) - names.begin()), 0);
    if (!index.isValid())
        throw std::runtime_error("There is no row " + name);
    // Scroll first, as visualRect() depends on the scroll position.
    FileView().scrollTo(index);
    return FileView().visualRect(index).center();
}

void WindowBench::ClickFile(const std::string& name, Qt::KeyboardModifiers modifiers, Qt::MouseButton button) {
    Click(*FileView().viewport(), PlaceOf(name), button, modifiers);
}

void WindowBench::ClickTask(const std::string& caption) {
    auto& bar = Find<TExBar>("SideBar");
    // Searches the first group only, and an item there that is no TExMenuItem makes the cast throw
    // if it comes before the match.
    for (const auto& item : bar.Groups().front()->Items()) {
        if (const auto& task = dynamic_cast<const TExMenuItem&>(*item); task.Caption == ToQt(caption))
            return Click(*bar.widget(), task.HitRect.center());
    }
    FAIL() << "There is no task " << caption;
}

void WindowBench::GoTo(const std::string& address) {
    Type("TBXAddressBar", address);
    Key(Qt::Key_Return);
}

void WindowBench::Open(const std::string& name) {
    ClickFile(name);
    Key(Qt::Key_Return);
}

void WindowBench::SaveTo(const std::filesystem::path& folder) {
    // Goes to the front because the save dialog opens before any popups for which the test has
    // already queued handlers.
    expected_.push_front([=, this](QWidget& dialog) {
        Type("edDir", folder, &dialog);
        QTest::keyClick(&Find("edDir", &dialog), Qt::Key_Return);
    });
    Key(Qt::Key_S, Qt::ControlModifier);
}

void WindowBench::Search(const std::string& mask) {
    Type("edFileName", mask);
    Key(Qt::Key_Return);
}

} // namespace partiscope

int main(int argc, char** argv) {
    // Qt reads the platform settings when QApplication is constructed, so these come first. In the
    // POSIX notation of TZ the sign is reversed: JST-9 is nine hours ahead of UTC.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_PLATFORMTHEME", "");
    qputenv("QT_LOGGING_RULES", "default.warning=false");
    qputenv("LC_ALL", "C.UTF-8");
    // Far from UTC, so that a date that is shifted by mistake lands on another day.
    qputenv("TZ", "JST-9");
    // Removes the GoogleTest flags from argv before Qt sees the rest.
    testing::InitGoogleTest(&argc, argv);
    const QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

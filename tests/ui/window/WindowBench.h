#pragma once

#include "support/VolumeBench.h"
#include "ui/window/MainWindow.h"

#include <QMessageBox>
#include <QTest>

#include <deque>

namespace partiscope {

using Texts = std::vector<std::string>;

/// The real window, offscreen, over a scripted host. Drive 0 is the sample disk, with its NTFS volume as C: and a
/// hidden FAT volume. Drive 1 has the FAT volume D: with the files of `FilesOnD`.
class WindowBench : public testing::Test, public QObject {
protected:
    using Handler = std::function<void(QWidget&)>;

    WindowBench();
    ~WindowBench() override;

    static FileTree FilesOnD();
    ScriptedMedium& DriveD() { return *host.Disks.Media.at(1); }
    void Configure(std::string_view settings);
    void Start(const std::string& argument = {});

    /// Each dialog, message box or menu that opens gets the next handler, which must close it. One that nobody
    /// expects fails the test.
    void Expect(Handler handler) { expected_.push_back(std::move(handler)); }
    void ExpectMessage(const std::string& text, QMessageBox::StandardButton answer = QMessageBox::Ok);
    /// Runs `action` from the event pump of the next job that reads much of drive 1.
    void DuringJob(std::function<void()> action);

    template <class T = QWidget>
    T& Find(const char* name, const QObject* within = nullptr) const {
        auto* found = dynamic_cast<T*>((within != nullptr ? within : window.get())->findChild<QObject*>(name));
        if (found == nullptr)
            throw std::runtime_error(std::string("There is no control ") + name);
        return *found;
    }
    std::string TextOf(const char* name, const QObject* within = nullptr) const;
    std::string Status() const;
    std::string Message() const { return TextOf("StatusMessage"); }
    std::string AddressText() const;
    QAbstractItemView& FileView() const;
    QPoint PlaceOf(const std::string& name) const;
    Texts Column(int position = 0) const;
    Texts SelectedNames() const;
    Texts DriveRows() const;
    /// Tasks and lines of details alike.
    Texts SideBarTexts() const;

    void Key(int key, Qt::KeyboardModifiers modifiers = {});
    static void Click(QWidget& control, QPoint point = {}, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = {});
    void Press(const char* name, const QObject* within = nullptr) const;
    void Type(const char* name, const std::string& text, const QObject* within = nullptr) const;
    void Choose(const char* action) const;
    void ClickDrive(const std::string& caption, bool twice = false);
    void ClickFile(const std::string& name, Qt::KeyboardModifiers modifiers = {},
                   Qt::MouseButton button = Qt::LeftButton);
    void ClickTask(const std::string& caption);
    void GoTo(const std::string& address);
    void Open(const std::string& name);
    void SaveTo(const std::filesystem::path& folder);
    /// With the panel shown.
    void Search(const std::string& mask);

    bool eventFilter(QObject* watched, QEvent* event) override;

    TempFolder temp;
    ScriptedHost host;
    Drives drives{host.System, host.Disks};
    std::unique_ptr<TfmMain> window;

private:
    std::deque<Handler> expected_;
};

} // namespace partiscope

/*
 * Starts the program: it builds the Linux host objects, hands them to the drive layer and the main
 * window, and runs Qt's event loop until it ends. The settings folder is set before the language
 * is read from the settings.
 */
#include "foundation/Language.h"
#include "foundation/Settings.h"
#include "host/linux/LinuxDesktop.h"
#include "host/linux/LinuxDisks.h"
#include "host/linux/LinuxFiles.h"
#include "host/linux/LinuxSystem.h"
#include "ui/common/Messages.h"
#include "ui/common/Program.h"
#include "ui/window/MainWindow.h"

#include <QApplication>

namespace partiscope {
namespace {

/// Reports the exceptions that no operation caught, in place of ending the program.
class Application final : public QApplication {
public:
    using QApplication::QApplication;

    // An exception inside the base call skips the assignment, so such an event counts as not
    // handled.
    bool notify(QObject* receiver, QEvent* event) override {
        bool handled = false;
        Guarded("", [&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

} // namespace
} // namespace partiscope

int main(int argc, char** argv) {
    using namespace partiscope;
    const Application application(argc, argv);
    Application::setFont(QFont(GetUIFontName(), Application::font().pointSize()));
    // Until the window is there to show them.
    SetReportHandler([](const std::string& line, TReportLevel /*level*/) { ShowError(nullptr, line); });

    // Locals are destroyed in reverse order, so these host objects outlive the drives and the
    // window made from them.
    host::LinuxSystem system;
    host::LinuxDisks disks;
    host::LinuxFiles files;
    host::LinuxDesktop desktop(disks);
    SetSettingsFolder(system.ProgramFolder());
    LoadLanguageFromSettings();
    Drives drives(system, disks);

    TfmMain fmMain({system, disks, files, desktop}, drives, argc > 1 ? argv[1] : "");
    fmMain.show();
    return Application::exec();
}

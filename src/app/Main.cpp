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

    bool notify(QObject* receiver, QEvent* event) override {
        bool handled = false;
        Guarded("", [&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

/// To be called while the current folder is still the one that the program was started in.
std::string ResolvedArgument(const std::string& argument) {
    std::error_code ignored;
    return argument.empty() || IsAutoPlayArgument(argument) ? argument
                                                            : std::filesystem::absolute(argument, ignored).string();
}

} // namespace
} // namespace partiscope

int main(int argc, char** argv) {
    using namespace partiscope;
    const Application application(argc, argv);
    Application::setFont(QFont(GetUIFontName(), Application::font().pointSize()));
    // Until the window is there to show them.
    SetReportHandler([](const std::string& line, TReportLevel /*level*/) { ShowError(nullptr, line); });
    const std::string argument = ResolvedArgument(argc > 1 ? argv[1] : "");

    host::LinuxSystem system;
    host::LinuxDisks disks;
    host::LinuxFiles files;
    host::LinuxDesktop desktop(disks);
    SetSettingsFolder(system.ProgramFolder());
    LoadLanguageFromSettings();
    Drives drives(system, disks);

    TfmMain fmMain({system, disks, files, desktop}, drives, argument);
    fmMain.show();
    return Application::exec();
}

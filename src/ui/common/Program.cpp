/*
 * Supplies the interface font and opens the help page, preferring the desktop's own viewer to a
 * built-in one.
 */
#include "ui/common/Program.h"

#include "foundation/Settings.h"
#include "ui/common/QtText.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace partiscope {

QString GetUIFontName() {
    const QString face = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // The fallback serves systems where Qt names no general font.
    return face.isEmpty() ? "MS sans serif" : face;
}

void OpenHelpPage(QWidget* parent) {
    const QString page = ToQt((SettingsFileName().parent_path() / "help.html").string());
    // The desktop is asked only if the page lies beside the settings file. When either step fails,
    // the copy in the program's resources is shown instead.
    if (QFileInfo::exists(page) && QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        return;

    // A rescue system often has no browser.
    QDialog viewer(parent);
    viewer.setWindowTitle("Help");
    auto* text = new QTextBrowser;
    text->setSource(QUrl("qrc:/help.html"));
    (new QVBoxLayout(&viewer))->addWidget(text);
    viewer.resize(680, 560);
    viewer.exec();
}

} // namespace partiscope

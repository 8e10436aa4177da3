/*
 * Puts the language file's texts on controls and menu items, matching them by position. Each call
 * opens the file by the current language, and an empty text leaves what the control or item had
 * before.
 */
#include "ui/common/Captions.h"

#include "foundation/Language.h"
#include "foundation/Settings.h"
#include "ui/common/QtText.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>

namespace partiscope {
namespace {

// Names the Qt property that shows the caption: dialogs and group boxes have their own, and other
// controls must have `text`.
const char* CaptionProperty(const QWidget* control) {
    if (qobject_cast<const QDialog*>(control) != nullptr)
        return "windowTitle";
    return qobject_cast<const QGroupBox*>(control) != nullptr ? "title" : "text";
}

} // namespace

void ApplyFormTexts(const std::string& section, std::initializer_list<QWidget*> controls) {
    constexpr int FirstHintKey = 500;
    const IniFile file(CurrentLanguage().LanguageFile);
    int key = 0;
    for (QWidget* control : controls) {
        const std::string caption = file.Read(section, std::to_string(key));
        // The key rises for null controls too, which keeps later ones on their numbers.
        const std::string hint = file.Read(section, std::to_string(FirstHintKey + key++));
        if (control != nullptr && !caption.empty())
            control->setProperty(CaptionProperty(control), ToQt(caption));
        if (control != nullptr && !hint.empty())
            control->setToolTip(PlainToolTip(ToQt(hint)));
    }
}

void ApplyMenuTexts(const std::string& section, const QWidget& rootItem) {
    const IniFile file(CurrentLanguage().LanguageFile);
    int key = 0;
    for (QAction* item : rootItem.actions()) {
        const std::string caption = ExpandTab(file.Read(section, std::to_string(key++)));
        if (!caption.empty() && caption != "-")
            item->setText(ToQt(caption));
    }
}

} // namespace partiscope

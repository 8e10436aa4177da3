/*
 * Runs an address from the history box: Enter, a chosen entry and the Go button all lead to
 * AddressBarGo, which stores a new address, writes the list and calls OnGo. OnGo must be set
 * before then.
 */
#include "ui/window/AddressBar.h"

#include "foundation/Settings.h"
#include "ui/common/Artwork.h"
#include "ui/common/Controls.h"
#include "ui/common/QtText.h"

#include <QKeyEvent>

namespace partiscope {
namespace {

constexpr const char* Section = "KnowPath";
constexpr int KeysWritten = 20;
constexpr int KeysRead = 21;

} // namespace

// The box is filled from knownPaths_, which therefore has to be declared, and so initialised,
// before box_.
AddressBar::AddressBar()
    : knownPaths_(ReadIniList(Section, KeysRead)), box_(NewHistoryBox("TBXAddressBar", knownPaths_)) {
    setObjectName("tbAddressBar");
    setIconSize({20, 20});
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addWidget(new QLabel(" Address bar: "));
    addWidget(box_);
    addAction(Artwork("go"), "Go", this, [this] { AddressBarGo(); })->setObjectName("TBXButtonGO");

    box_->installEventFilter(this);
    connect(box_, &QComboBox::activated, this, [this] { AddressBarGo(); });
}

void AddressBar::SetAddress(std::string_view text) {
    box_->setEditText(ToQt(text));
}

void AddressBar::AddressBarGo() {
    const QString text = box_->currentText();
    if (text.isEmpty())
        return;
    if (AppendIfNew(knownPaths_, text.toStdString())) {
        box_->addItem(text);
        box_->setEditText(text);
    }
    WriteIniList(Section, KeysWritten, knownPaths_);
    OnGo(text.toStdString());
}

bool AddressBar::eventFilter(QObject* /*watched*/, QEvent* event) {
    const int key = event->type() == QEvent::KeyPress ? dynamic_cast<const QKeyEvent&>(*event).key() : 0;
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    AddressBarGo();
    // Consuming the key keeps the combo box from handling Enter as well, which could run the
    // address a second time through activated.
    return true;
}

} // namespace partiscope

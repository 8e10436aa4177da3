/*
 * Supplies small Qt widgets and helpers: labels that wrap or shorten plain text, an editable
 * history box, and functions for pictures, links, fonts and colours. TextLabel measures and paints
 * with the same flags from TextFlags, so the height it asks for fits what it draws; the flags rest
 * on LongestWord. NewHistoryBox joins a combo box that keeps quiet about mere key and wheel moves
 * with a filter that ignores the wheel without focus.
 */
#include "ui/common/Controls.h"

#include "ui/common/QtText.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QTextLayout>

namespace partiscope {
namespace {

class HistoryBox final : public QComboBox {
protected:
    bool event(QEvent* event) override {
        // A plain box also says `activated` for an arrow key, the wheel, and the loss of the focus.
        const bool noChoice =
            event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel || event->type() == QEvent::FocusOut;
        // All signals of the box are held back while such an event is handled; a null blocker
        // holds back none.
        const QSignalBlocker quiet(noChoice ? this : nullptr);
        return QComboBox::event(event);
    }
};

class FocusedWheel final : public QObject {
public:
    using QObject::QObject;

protected:
    /// A wheel event that is taken here but not accepted goes on to the field's parents.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // True ends the event here, before the field can change its value.
        return event->type() == QEvent::Wheel && !dynamic_cast<const QWidget&>(*watched).hasFocus();
    }
};

} // namespace

TextLabel::TextLabel(const QString& text) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
}

int TextLabel::TextFlags(int width) const {
    // Word wrapping would cut off a word wider than the label, so such text breaks at any
    // character.
    const int wrap = LongestWord(fontMetrics(), text()) > width ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    return wrap | Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignVCenter;
}

int TextLabel::heightForWidth(int width) const {
    return std::max(fontMetrics().height(),
                    fontMetrics().boundingRect(0, 0, width, 0, TextFlags(width), text()).height());
}

QSize TextLabel::sizeHint() const {
    // Text wider than 30 average characters is to wrap; heightForWidth then gives the true height.
    const int width =
        std::min(fontMetrics().size(Qt::TextExpandTabs, text()).width() + 2, 30 * fontMetrics().averageCharWidth());
    return {width, fontMetrics().height()};
}

QSize TextLabel::minimumSizeHint() const {
    return {10 * fontMetrics().averageCharWidth(), fontMetrics().height()};
}

void TextLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter(this).drawText(rect(), TextFlags(width()), text());
}

ElidedLabel::ElidedLabel(Qt::TextElideMode mode) : mode_(mode) {
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::Show(const QString& text) {
    // CR LF becomes one space here, while the tool tip is made from the text with its line breaks.
    setText(QString(text).replace('\n', ' ').remove('\r'));
    setToolTip(PlainToolTip(text.trimmed()));
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter(this).drawText(rect(), Qt::AlignVCenter | Qt::TextSingleLine,
                            fontMetrics().elidedText(text(), mode_, width() + 1));
}

QLabel* NewPicture(const QIcon& icon, int size) {
    auto* picture = new QLabel;
    picture->setPixmap(icon.pixmap(size, size));
    picture->setFixedSize(size, size);
    return picture;
}

QFrame* NewRule() {
    auto* rule = new QFrame;
    rule->setFrameStyle(int{QFrame::HLine} | QFrame::Sunken);
    return rule;
}

QComboBox* NewHistoryBox(const char* name, const std::vector<std::string>& items) {
    auto* box = Make<HistoryBox>(name);
    box->setEditable(true);
    TakeWheelOnlyWithFocus(*box);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (const std::string& item : items)
        box->addItem(ToQt(item));
    // Adding to an empty box selects its first item; this leaves the field blank.
    box->setCurrentIndex(-1);
    return box;
}

void TakeWheelOnlyWithFocus(QWidget& field) {
    // A combo box would otherwise take the focus from the wheel itself, which defeats the filter.
    field.setFocusPolicy(Qt::StrongFocus);
    // The field owns the filter, which goes with it.
    field.installEventFilter(new FocusedWheel(&field));
}

bool AppendIfNew(std::vector<std::string>& items, const std::string& item) {
    const bool isNew = std::ranges::find(items, item) == items.end();
    if (isNew)
        items.push_back(item);
    return isNew;
}

QLabel* NewLink(const char* name, const QString& text) {
    // Escaped, so that < or & in the text is shown and not read as markup.
    auto* link = Make<QLabel>(name, "<a href='#'>" + text.toHtmlEscaped() + "</a>");
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setContextMenuPolicy(Qt::NoContextMenu);
    return link;
}

void SetBold(QWidget& control, bool bold) {
    QFont font = control.font();
    font.setBold(bold);
    control.setFont(font);
}

void SetBackground(QWidget& control, const QColor& color) {
    QPalette palette = control.palette();
    palette.setColor(QPalette::Window, color);
    control.setPalette(palette);
    // Without this a child widget lets its parent show through and the colour goes unseen.
    control.setAutoFillBackground(true);
}

QStringList WrapLines(const QFont& font, const QString& text, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, font);
    layout.setTextOption(option);

    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how many characters the line takes, so it is set before the text is
        // cut out.
        line.setLineWidth(width);
        lines.push_back(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

// The widest word in pixels, not in letters; 0 for empty text.
int LongestWord(const QFontMetrics& metrics, const QString& text) {
    int longest = 0;
    for (const QString& word : text.split(' '))
        longest = std::max(longest, metrics.horizontalAdvance(word));
    return longest;
}

} // namespace partiscope

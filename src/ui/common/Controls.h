#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>

namespace partiscope {

/// Makes a control under the name by which tests and accessibility tools find it. A layout or a parent takes it over.
template <class Control, class... Arguments>
Control* Make(const char* name, Arguments&&... arguments) {
    auto* control = new Control(std::forward<Arguments>(arguments)...);
    control->setObjectName(name);
    return control;
}

/// Plain text that wraps, in the middle of a word if it must: a long file name has no blanks.
class TextLabel : public QLabel {
public:
    explicit TextLabel(const QString& text = {});

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int TextFlags(int width) const;
};

/// One line of plain text. What does not fit is cut with an ellipsis and shown whole as a tool tip.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(Qt::TextElideMode mode);

    void Show(const QString& text);
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

QLabel* NewPicture(const QIcon& icon, int size);
QFrame* NewRule();
/// An empty field that offers what was typed into it before. Only a choice from its open list is `activated`.
QComboBox* NewHistoryBox(const char* name, const std::vector<std::string>& items);
/// Keeps the wheel from changing a field that the pointer only passes over on its way down a panel, which scrolls
/// instead. A click or Tab gives the field the focus, and the wheel with it.
void TakeWheelOnlyWithFocus(QWidget& field);
/// False when the list has the item already.
bool AppendIfNew(std::vector<std::string>& items, const std::string& item);
/// A label that `linkActivated` tells clicks on.
QLabel* NewLink(const char* name, const QString& text);

void SetBold(QWidget& control, bool bold = true);
void SetBackground(QWidget& control, const QColor& color);
/// Breaks at blanks. A word too wide for a line of its own is broken where it must be, so that nothing is lost.
QStringList WrapLines(const QFont& font, const QString& text, int width);
int LongestWord(const QFontMetrics& metrics, const QString& text);

} // namespace partiscope

#pragma once

#include "ui/common/Controls.h"

#include <QDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace partiscope {

/// A dialog of fixed size: the size it was designed for, or more where its texts need it.
class Dialog : public QDialog {
public:
    bool ShowModal();

protected:
    Dialog(QWidget* owner, const char* name, const QString& caption, QSize designSize);

    QVBoxLayout& Body() const { return *body_; }
    /// Ends the dialog with a row of buttons, of which the first is the default.
    QHBoxLayout* AddButtons(std::initializer_list<QPushButton*> buttons);
    QPushButton* NewOkButton(const char* name, const QString& caption);
    QPushButton* NewCancelButton(const char* name, const QString& caption = "Cancel");
    QPushButton* NewHelpButton(const char* name);

private:
    QSize designSize_;
    QVBoxLayout* body_ = new QVBoxLayout(this);
    QPushButton* cancel_ = nullptr;
};

/// An icon and a bold name above rows of captions and values.
class PropertyPage : public QWidget {
public:
    PropertyPage(const QIcon& icon, const char* titleName, std::string_view title);

    void AddRow(const char* caption, const char* valueName, std::string_view value);
    void AddRule();

private:
    QGridLayout* rows_ = new QGridLayout;
};

} // namespace partiscope

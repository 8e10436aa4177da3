#pragma once

#include <QLabel>
#include <QVBoxLayout>

namespace partiscope {

/// A part of the search panel that folds up to its header. It starts closed.
class SearchSection : public QWidget {
public:
    SearchSection(const char* headerName, const QString& caption);

    QLabel* Header() const { return caption_; }
    QVBoxLayout& Body() const { return *bodyLayout_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ToggleSection();

    QLabel* caption_;
    QLabel* image_ = new QLabel;
    QWidget* body_ = new QWidget;
    QVBoxLayout* bodyLayout_ = new QVBoxLayout(body_);
};

} // namespace partiscope

#pragma once

#include <QComboBox>
#include <QToolBar>

#include <functional>

namespace partiscope {

/// Shows where the user is, takes an address, and remembers those that were entered.
class AddressBar : public QToolBar {
public:
    AddressBar();

    void SetAddress(std::string_view text);

    std::function<void(const std::string& address)> OnGo;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddressBarGo();

    std::vector<std::string> knownPaths_;
    QComboBox* box_;
};

} // namespace partiscope

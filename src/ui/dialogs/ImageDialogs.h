#pragma once

#include "fs/ImageWriter.h"
#include "host/System.h"
#include "ui/dialogs/Dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace partiscope {

/// Asks for an image file to mount, and remembers its name.
class TfmConnectImage : public Dialog {
public:
    TfmConnectImage(QWidget* owner, const host::System& system);

    std::string GetImageName() const { return system_.FullPath(cbImageName->currentText().toStdString()); }
    void accept() override;

private:
    const host::System& system_;
    std::vector<std::string> knownImages_;
    QComboBox* cbImageName;
};

/// Asks for the image file to write and the area to copy into it.
class TfmCreateImage : public Dialog {
public:
    /// The suggested file name is made from the drive's caption.
    TfmCreateImage(QWidget* owner, const host::System& system, std::string_view driveCaption);

    /// All but the drive, once the dialog is accepted.
    const ImageRequest& Request() const { return request_; }
    void accept() override;

private:
    QWidget* BuildArea();

    const host::System& system_;
    ImageRequest request_;
    QLineEdit* edFileName = Make<QLineEdit>("edFileName");
    QRadioButton* rbAll = Make<QRadioButton>("rbAll", "Entire disk contents");
    QRadioButton* rbBoot = Make<QRadioButton>("rbBoot", "Boot sector (first 512 bytes)");
    QRadioButton* rbRegion = Make<QRadioButton>("rbRegion", "Selected region");
    QLineEdit* edStart = Make<QLineEdit>("edStart", "0");
    QLineEdit* edSize = Make<QLineEdit>("edSize", "0");
};

} // namespace partiscope

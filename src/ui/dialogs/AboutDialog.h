/*
 * Declares the About box, whose constructor builds all its contents.
 */
#pragma once

#include "ui/dialogs/Dialog.h"

namespace partiscope {

class TfmAbout : public Dialog {
public:
    explicit TfmAbout(QWidget* owner);
};

} // namespace partiscope

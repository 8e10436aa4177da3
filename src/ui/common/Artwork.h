#pragma once

#include "foundation/Report.h"

#include <QIcon>

namespace partiscope {

/// A picture of assets/icons by its name, sharp at any size, with a hot and a disabled form.
QIcon Artwork(const QString& name);
QIcon WithDeletedMark(const QIcon& icon);
QIcon LevelIcon(TReportLevel level);

/// A drawing of assets by its file name, at its own size.
QPixmap Drawing(const QString& fileName, qreal pixelRatio);

} // namespace partiscope

#pragma once
#include <QIcon>

// Pictures of the chart window's tool buttons that the program's icon set does not hold.
namespace charticons {

enum class Picture { ZoomIn, ZoomOut, UnZoom, Numbers, Print, Save };

QIcon icon(Picture picture);
// A short text drawn as a picture ("+1"), for commands that have no picture of their own.
QIcon textIcon(const QString& text);

}  // namespace charticons

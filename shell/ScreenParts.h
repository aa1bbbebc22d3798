#pragma once

#include "widgets/Colors.h"
#include "widgets/StdControls.h"

#include <QFont>
#include <QRect>
#include <QString>

class QWidget;
class TGradientPanel;
class TLabel3D;

namespace shell {

// A font by family and pixel height (widgets/StdControls.h).
using ::pixelFont;

// The gradient background both screens lay under everything else, caption " ".
TGradientPanel* makeBackground(QWidget* screen, TColor beginColor, const QSize& size);

// The large raised, centred, word-wrapped warning text of both screens, in bold Verdana.
TLabel3D* makeWarning(QWidget* screen, const QRect& geometry, int pixelHeight, TColor fontColor,
                      const QString& caption);

} // namespace shell

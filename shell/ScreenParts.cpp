/*
 * Builds the two pieces that both the confirmation screen and the error screen share: a gradient
 * background panel placed at the screen's origin and a raised, centred warning label. Each piece
 * gets a fixed object name, so on either screen the children are found as GradientPanel1 and
 * Label3D1. In Qt a later-created sibling paints above an earlier one, so callers create the
 * background before anything else.
 */
#include "shell/ScreenParts.h"

#include "widgets/GradientPanel.h"
#include "widgets/Label3D.h"

namespace shell {

TGradientPanel* makeBackground(QWidget* screen, TColor beginColor, const QSize& size)
{
    auto* panel = new TGradientPanel(screen);
    panel->setObjectName(QStringLiteral("GradientPanel1"));
    panel->setGeometry(QRect(QPoint(0, 0), size));
    panel->setBeginColor(beginColor);
    // The gradient runs from the caller's colour to the button-face colour.
    panel->setEndColor(clBtnFace);
    panel->setCaption(QStringLiteral(" "));
    panel->setTextTop(5);
    panel->setTextLeft(12);
    return panel;
}

// The caption is set last, after font, alignment and wrapping, so it is laid out with the final
// settings.
TLabel3D* makeWarning(QWidget* screen, const QRect& geometry, int pixelHeight, TColor fontColor, const QString& caption)
{
    auto* label = new TLabel3D(screen);
    label->setObjectName(QStringLiteral("Label3D1"));
    label->setAutoSize(false); // the design gives the label its size
    label->setGeometry(geometry);
    label->setFont(pixelFont(QStringLiteral("Verdana"), pixelHeight, true));
    label->setFontColor(fontColor);
    label->setTextStyle(tsRaised);
    label->setShift(1);
    label->setBorderColor(clRed);
    label->setAlignment(taCenter);
    label->setWordWrap(true);
    label->setTransparent(true);
    label->setBorder(false);
    label->setColor(clBlack);
    label->setCaption(caption);
    return label;
}

} // namespace shell

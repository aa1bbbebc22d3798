#pragma once

#include "widgets/StdControls.h"

#include <QColor>
#include <QPixmap>

#include <memory>

// The tree views' five 16x16 state images, drawn here: 0 and 1 green, 2 blue, 3 orange and
// 4 red ball.
std::unique_ptr<TImageList> makeStateImages();

// The colour of each state ball, by index.
QColor stateBallColor(int index);

// The application icon of the main screen's header, drawn here.
QPixmap makeApplicationIcon();

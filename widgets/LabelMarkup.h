#pragma once

#include "widgets/Colors.h"

#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringList>

class QPainter;

namespace markup {

// How a colour named in the markup is changed for the copies drawn under the text.
enum class Tone { AsNamed, Lighten, Darken };

// Lighten: each of red, green and blue becomes round(c / 10) + 230, capped at 255;
// Darken: round(c / 10). Halves round to the even neighbour.
TColor toneColor(TColor color, Tone tone);

// Lines at CR LF, CR or LF; a final line break adds no empty line.
QStringList splitLines(const QString& text);

// Writes one line, 2 pixels right of origin, with its <b> <i> <u> </b> </i> </u>
// <c:Name> </c> tags applied; origin is the top of the line. With no painter it only
// measures. Returns the width of the written text.
int writeLine(QPainter* painter, const QFont& font, QPoint origin, const QString& line, TColor lineColor, Tone tone);

} // namespace markup

#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

#include <vector>

class QWidget;

namespace widgettest {

// A bold DejaVu font without anti-aliasing, so glyph pixels are exact and a copy moved
// by whole pixels covers exactly the moved pixels.
QFont crispFont(int pixelSize);

// The widget painted onto an image filled with background; nothing else is drawn.
QImage render(QWidget& widget, QColor background);

// The pixels that differ from a colour.
class Mask
{
public:
    Mask(const QImage& image, QColor background);
    bool at(int x, int y) const;
    int count() const;
    QRect bounds() const;
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width;
    int m_height;
    std::vector<char> m_bits;
};

int countColor(const QImage& image, QColor color);

} // namespace widgettest

/*
 * Helpers the widget tests share: a font with exact glyph pixels, a widget rendered over a chosen
 * fill, a mask of the pixels that differ from a colour, and a count of one colour's pixels.
 */
#include "Pixels.h"

#include <QWidget>

#include <algorithm>

namespace widgettest {

QFont crispFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QImage render(QWidget& widget, QColor background)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(background);
    // Only DrawChildren is passed, not DrawWindowBackground, so pixels the widget does not paint
    // itself keep the fill colour.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

Mask::Mask(const QImage& image, QColor background)
    : m_width(image.width()), m_height(image.height()),
      m_bits(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()))
{
    const QRgb bg = background.rgb();
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            m_bits[static_cast<std::size_t>(y * m_width + x)] = image.pixel(x, y) != bg;
}

bool Mask::at(int x, int y) const
{
    // Coordinates outside the image read as unset, so callers can test shifted positions without
    // bounds checks.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    return m_bits[static_cast<std::size_t>(y * m_width + x)] != 0;
}

int Mask::count() const
{
    return static_cast<int>(std::count(m_bits.begin(), m_bits.end(), 1));
}

QRect Mask::bounds() const
{
    // Starts as a null QRect, so the union is the tightest box around set pixels and stays empty
    // when none are set.
    QRect box;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (at(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

int countColor(const QImage& image, QColor color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == color.rgb();
    return n;
}

} // namespace widgettest

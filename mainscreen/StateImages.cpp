/*
 * Draws the main screen's images in code instead of loading them from files: shaded balls for the
 * tree views' state images, and the header's application icon. stateBallColor maps an index to a
 * colour, ball paints one disc in that colour, and makeStateImages fills a 16x16 list with five
 * balls in index order, so state image i shows the colour stateBallColor(i) returns.
 */
#include "mainscreen/StateImages.h"

#include <QPainter>
#include <QRadialGradient>

#include <array>

namespace {

// The disc is inset one pixel on each side so its one-pixel outline stays inside the transparent
// square.
QPixmap ball(const QColor& colour, int size)
{
    QPixmap image(size, size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A light spot up and left gives the flat disc its roundness.
    QRadialGradient shade(QPointF(size * 0.35, size * 0.35), size * 0.6);
    shade.setColorAt(0, colour.lighter(170));
    shade.setColorAt(1, colour.darker(120));
    painter.setPen(QPen(colour.darker(160), 1));
    painter.setBrush(shade);
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return image;
}

} // namespace

QColor stateBallColor(int index)
{
    static const std::array<QColor, 5> colours = {QColor(0, 160, 0), QColor(0, 160, 0), QColor(0, 90, 220),
                                                  QColor(255, 140, 0), QColor(220, 0, 0)};
    // An index outside 0..4 gives a default, invalid QColor instead of reading past the table.
    return index >= 0 && index < static_cast<int>(colours.size()) ? colours[static_cast<std::size_t>(index)] : QColor();
}

std::unique_ptr<TImageList> makeStateImages()
{
    auto images = std::make_unique<TImageList>(16, 16);
    // The bound matches the colour table's five entries; a new state needs both changed.
    for (int i = 0; i < 5; ++i)
        images->Add(ball(stateBallColor(i), 16));
    return images;
}

QPixmap makeApplicationIcon()
{
    constexpr int size = 36;
    QPixmap icon(size, size);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 70, 160));
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 7, 7);
    // A circling arrow: the program brings things up to date.
    QPen arrow(Qt::white, 4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arrow);
    const QRectF ring(9, 9, size - 18, size - 18);
    // Angles are in sixteenths of a degree: 270 degrees from 60 degrees, leaving a gap of 90
    // degrees.
    painter.drawArc(ring, 60 * 16, 270 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // For size 36 the ring is 18x18 at (9, 9), so the tip lands at (22.5, 10), next to where the
    // arc starts at 60 degrees.
    const QPointF tip(ring.center().x() + ring.width() / 2 * 0.5, ring.top() + 1);
    const QPointF head[] = {tip + QPointF(-6, -5), tip + QPointF(4, 1), tip + QPointF(-5, 6)};
    painter.drawPolygon(head, 3);
    return icon;
}

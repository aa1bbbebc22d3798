/*
 * Implements TGauge's setters and drawing. Each setter stores its value through assignAndRepaint.
 * When assignAndRepaint returns true for a changed bound, the stored progress is clamped again
 * through setProgress. paintEvent draws a black frame, fills the inside with the back colour,
 * draws a fore-colour bar whose width is PercentDone of the inner width, and writes the percentage
 * in the centre.
 */
#include "widgets/Gauge.h"

#include "widgets/Repaint.h"

#include <QPainter>

#include <algorithm>

TGauge::TGauge(QWidget* parent) : QWidget(parent) {}

void TGauge::setProgress(int value)
{
    // The upper bound is never below the minimum, so clamp always gets lo <= hi; with min 10 and
    // max 5, every value becomes 10.
    assignAndRepaint(*this, m_progress, std::clamp(value, m_minValue, std::max(m_minValue, m_maxValue)));
}

void TGauge::setMinValue(int value)
{
    if (assignAndRepaint(*this, m_minValue, value))
        setProgress(m_progress);
}

void TGauge::setMaxValue(int value)
{
    if (assignAndRepaint(*this, m_maxValue, value))
        setProgress(m_progress);
}

void TGauge::setForeColor(TColor color)
{
    assignAndRepaint(*this, m_foreColor, color);
}

void TGauge::setBackColor(TColor color)
{
    assignAndRepaint(*this, m_backColor, color);
}

int TGauge::PercentDone() const
{
    // Computed in 64 bits so that max minus min cannot overflow int. For example, progress 30 in
    // 0..120 gives 30*100/120 = 25.
    const long long range = static_cast<long long>(m_maxValue) - m_minValue;
    if (range <= 0)
        return 0;
    return static_cast<int>((static_cast<long long>(m_progress) - m_minValue) * 100 / range);
}

void TGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), ColorToRGB(clBlack));
    painter.fillRect(inner, ColorToRGB(m_backColor));
    // For example, an inner width of 198 at 50 percent fills 99 pixels.
    const int filled = inner.width() * PercentDone() / 100;
    painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), ColorToRGB(m_foreColor));
    painter.setPen(ColorToRGB(clBlack));
    painter.drawText(inner, Qt::AlignCenter, QStringLiteral("%1%").arg(PercentDone()));
}

/*
 * Implements TGradientPanel. Each setter stores its value and repaints. gradientImage draws
 * NumberOfColors vertical bands whose colours step evenly from the begin colour to the end colour;
 * the two colours are swapped for right to left. paintEvent reuses the cached image until the size
 * or a gradient property changes, then writes the caption over it in the widget's font and
 * FontColor.
 */
#include "widgets/GradientPanel.h"

#include "widgets/MulDiv.h"
#include "widgets/Repaint.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <utility>

TGradientPanel::TGradientPanel(QWidget* parent) : QWidget(parent)
{
    // The gradient covers every pixel, so nothing underneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The default caption font is bold, 11 pixels high.
    QFont captionFont(QStringLiteral("MS Sans Serif"));
    captionFont.setPixelSize(11);
    captionFont.setBold(true);
    setFont(captionFont);
    resize(400, 25);
}

void TGradientPanel::setBeginColor(TColor color)
{
    assignAndRepaint(*this, m_beginColor, color);
}

void TGradientPanel::setEndColor(TColor color)
{
    assignAndRepaint(*this, m_endColor, color);
}

void TGradientPanel::setFillDirection(TFillDirection direction)
{
    assignAndRepaint(*this, m_fillDirection, direction);
}

void TGradientPanel::setNumberOfColors(int count)
{
    // Values are clamped to 1..255, so the band arithmetic never divides by zero.
    assignAndRepaint(*this, m_numberOfColors, std::clamp(count, MinColors, MaxColors));
}

void TGradientPanel::setCaption(const QString& caption)
{
    assignAndRepaint(*this, m_caption, caption);
}

void TGradientPanel::setTextLeft(int left)
{
    assignAndRepaint(*this, m_textLeft, left);
}

void TGradientPanel::setTextTop(int top)
{
    assignAndRepaint(*this, m_textTop, top);
}

void TGradientPanel::setFontColor(TColor color)
{
    assignAndRepaint(*this, m_fontColor, color);
}

QImage TGradientPanel::gradientImage() const
{
    const int w = width();
    const int h = height();
    QImage image(w, h, QImage::Format_RGB32);
    QColor start = ColorToRGB(m_beginColor);
    QColor end = ColorToRGB(m_endColor);
    if (m_fillDirection == fdRightToLeft)
        std::swap(start, end);
    // The differences may be negative when a channel darkens toward the end colour.
    const int dR = end.red() - start.red();
    const int dG = end.green() - start.green();
    const int dB = end.blue() - start.blue();
    const int n = m_numberOfColors;

    QPainter painter(&image);
    // One round more than there are bands; the last one falls right of the image.
    for (int i = 0; i <= n; ++i) {
        // Band edges are spread over the width in proportion; when there are more bands than
        // columns, some bands are empty and the right > left test skips them.
        const int left = MulDiv(i, w, n);
        const int right = MulDiv(i + 1, w, n);
        QColor band = start;
        // Band i moves i/(n-1) of the way, so band n-1 gets exactly the end colour. For example,
        // red from 128 to 240 with n 3 gives 128, 184 and 240. With a single colour, the whole
        // panel takes the start colour.
        if (n >= 2) {
            band = QColor((start.red() + MulDiv(i, dR, n - 1)) & 0xFF, (start.green() + MulDiv(i, dG, n - 1)) & 0xFF,
                          (start.blue() + MulDiv(i, dB, n - 1)) & 0xFF);
        }
        if (right > left)
            painter.fillRect(QRect(left, 0, right - left, h), band);
    }
    return image;
}

void TGradientPanel::paintEvent(QPaintEvent*)
{
    // A zero-sized widget has nothing to draw and would only produce an empty image.
    if (width() <= 0 || height() <= 0)
        return;
    const GradientKey key{size(), m_beginColor, m_endColor, m_fillDirection, m_numberOfColors};
    // The image is rebuilt only when a cache key value changes; caption and text changes reuse it.
    if (m_cachedGradient.isNull() || !(key == m_cachedKey)) {
        m_cachedGradient = gradientImage();
        m_cachedKey = key;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_cachedGradient);
    painter.setFont(font());
    painter.setPen(ColorToRGB(m_fontColor));
    // The caption's top, not its baseline, sits at TextTop.
    painter.drawText(QPointF(m_textLeft, m_textTop + QFontMetrics(font()).ascent()), m_caption);
}

void TGradientPanel::changeEvent(QEvent* event)
{
    // A new font changes only the caption, which is drawn on every paint, so a repaint is enough
    // and the cached bands stay.
    if (event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

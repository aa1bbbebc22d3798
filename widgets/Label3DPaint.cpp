/*
 * Paints TLabel3D and measures it for auto-sizing. paintEvent fills the background unless
 * Transparent, draws the frame, then passes horizontal and wrap flags to drawText. drawText adds
 * mnemonic and vertical flags and draws the effect copies before the main caption, so the caption
 * ends on top. drawCopy sends each copy to rotated drawing when Escapement is nonzero, to the
 * markup writer when Colored, and otherwise to Qt's flag-driven text drawing with optional
 * eliding. textExtent uses the same three branches, so the bounds chosen by adjustBounds match
 * what gets painted.
 */
#include "widgets/Label3D.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Maps the pen enum to Qt; psSolid and psInsideFrame both end at SolidLine.
Qt::PenStyle qtPenStyle(TPenStyle style)
{
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    case psSolid:
    case psInsideFrame:
        break;
    }
    return Qt::SolidLine;
}

// Gives only the horizontal part; textFlags adds the vertical part.
int horizontalAlignment(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    case taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Cuts toward zero, so -3.7 becomes -3; rotatedGeometry truncates each sine or cosine product on
// its own before adding.
int truncated(double value)
{
    return static_cast<int>(value);
}

} // namespace

void TLabel3D::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_transparent)
        painter.fillRect(rect(), ColorToRGB(m_color));
    // A zero or negative BorderWidth draws no frame at all.
    if (m_border && m_borderWidth > 0)
        drawFrame(painter);
    int flags = Qt::TextExpandTabs | horizontalAlignment(m_alignment);
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    drawText(painter, rect(), flags);
}

void TLabel3D::drawFrame(QPainter& painter) const
{
    // The last pixel column and row, not the size.
    const int right = width() - 1;
    const int bottom = height() - 1;
    if (m_borderType == btDefault) {
        // One frame with the wide pen covers what drawing it BorderWidth times would.
        QPen pen(ColorToRGB(m_borderColor));
        pen.setWidth(m_borderWidth);
        pen.setStyle(qtPenStyle(m_borderPenStyle));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(0, 0, right, bottom));
        return;
    }
    const QColor topLeft = ColorToRGB(m_borderType == btRecessed ? clGray : clWhite);
    const QColor bottomRight = ColorToRGB(m_borderType == btRecessed ? clWhite : clGray);
    // A wider 3-D frame steps inwards one pixel per unit of width.
    for (int k = 0; k < m_borderWidth && k <= right - k && k <= bottom - k; ++k) {
        painter.setPen(QPen(topLeft, 1));
        painter.drawLine(k, k, right - k, k);
        painter.drawLine(k, k, k, bottom - k);
        painter.setPen(QPen(bottomRight, 1));
        painter.drawLine(right - k, k, right - k, bottom - k);
        // Starts at k + 1 so the bottom-left corner keeps the top-left colour from the left edge;
        // the top-right corner is overdrawn by the right edge.
        painter.drawLine(k + 1, bottom - k, right - k, bottom - k);
    }
}

// With Escapement 0 and tlCenter or tlBottom, word wrap is dropped and the text becomes a single
// line aligned to the middle or the bottom. Every other case aligns to the top, including any
// rotated text.
int TLabel3D::textFlags(int flags) const
{
    if (m_showAccelChar)
        flags |= Qt::TextShowMnemonic;
    if (m_escapement == 0 && m_layout != tlTop) {
        flags &= ~Qt::TextWordWrap;
        flags |= Qt::TextSingleLine | (m_layout == tlCenter ? Qt::AlignVCenter : Qt::AlignBottom);
    } else {
        flags |= Qt::AlignTop;
    }
    return flags;
}

void TLabel3D::drawText(QPainter& painter, const QRect& rect, int flags) const
{
    flags = textFlags(flags);
    painter.setFont(font());
    // The copy offset: positive Shift moves down and right, and -forward moves up and left.
    const QPoint forward(m_shift, m_shift);
    switch (m_textStyle) {
    case tsNone:
        break;
    case tsRaised:
        drawCopy(painter, rect.translated(forward), flags, m_borderColor, markup::Tone::Darken);
        break;
    case tsLightRaised:
        drawCopy(painter, rect.translated(forward), flags, clBtnShadow, markup::Tone::Darken);
        drawCopy(painter, rect.translated(-forward), flags, clBtnHighlight, markup::Tone::Lighten);
        break;
    case tsRecessed:
        drawCopy(painter, rect.translated(forward), flags, clBtnHighlight, markup::Tone::Lighten);
        break;
    case tsHeavyRecessed:
        drawCopy(painter, rect.translated(forward), flags, clBtnHighlight, markup::Tone::Lighten);
        drawCopy(painter, rect.translated(-forward), flags, clBtnShadow, markup::Tone::Darken);
        break;
    case tsShadow:
        drawCopy(painter, rect.translated(forward), flags, clBtnShadow, markup::Tone::Darken);
        break;
    }
    // A disabled label paints only its main text in clGrayText; the effect copies keep their
    // colours.
    drawCopy(painter, rect, flags, isEnabled() ? m_fontColor : clGrayText, markup::Tone::AsNamed);
}

// Rotated text ignores the flags and the markup, so no wrap, eliding, mnemonic or tags apply to
// it. Markup ignores the flags and aligns from the members itself.
void TLabel3D::drawCopy(QPainter& painter, const QRect& rect, int flags, TColor color, markup::Tone tone) const
{
    if (m_escapement != 0)
        drawRotated(painter, rect, color);
    else if (m_colored)
        drawMarkup(painter, rect, color, tone);
    else
        drawFormatted(painter, rect, flags, color);
}

// Shortens each line to width on its own; mnemonic is passed so a '&' that marks a shortcut is not
// counted. esEnd cuts at the right; esPath falls back to cutting in the middle.
QString TLabel3D::elided(const QString& text, int width, int flags) const
{
    const QFontMetrics metrics(font());
    const int mnemonic = flags & Qt::TextShowMnemonic;
    const Qt::TextElideMode mode = m_ellipsesStyle == esEnd ? Qt::ElideRight : Qt::ElideMiddle;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (m_ellipsesStyle == esPath) {
            // Keep the file name whole and shorten the directories in front of it.
            const qsizetype cut = std::max(line.lastIndexOf(QLatin1Char('\\')), line.lastIndexOf(QLatin1Char('/')));
            // cut > 0 skips lines with no separator (-1) or with one only at the start. The name
            // keeps its separator. For example, with width 100 and a name 40 wide, the directories
            // are cut to fit 60. If the name alone fills the width, the whole line is cut in the
            // middle instead.
            if (cut > 0 && metrics.horizontalAdvance(line) > width) {
                const QString name = line.mid(cut);
                const int room = width - metrics.horizontalAdvance(name);
                if (room > 0) {
                    line = metrics.elidedText(line.left(cut), Qt::ElideRight, room, mnemonic) + name;
                    continue;
                }
            }
        }
        line = metrics.elidedText(line, mode, width, mnemonic);
    }
    return lines.join(QLatin1Char('\n'));
}

void TLabel3D::drawFormatted(QPainter& painter, const QRect& rect, int flags, TColor color) const
{
    QString text = m_caption;
    // Wrapped text is laid out by width already; only unwrapped lines are shortened.
    if (m_ellipsesStyle != esNone && !(flags & Qt::TextWordWrap)) {
        // For a single line, breaks become spaces first, so the whole caption is shortened as one
        // line.
        if (flags & Qt::TextSingleLine)
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text = elided(text, rect.width(), flags);
    }
    painter.setPen(ColorToRGB(color));
    painter.drawText(rect, flags, text);
}

// w is the caption's width as one line and h is one line's height. For example, at 90 degrees
// cos(t) * w truncates to 0, so dx = 0, dy = w, width = h and height = w; at 0 degrees only width
// = w and height = h remain.
TLabel3D::RotatedGeometry TLabel3D::rotatedGeometry() const
{
    const QFontMetrics metrics(font());
    const double w = metrics.horizontalAdvance(m_caption);
    const double h = metrics.height();
    const double a = m_escapement;
    const double t = radians(a);
    RotatedGeometry g;
    // Moves the origin so that the rotated text stays inside the rectangle.
    if (a <= 90) {
        g.dy = truncated(std::sin(t) * w);
    } else if (a <= 180) {
        g.dx = truncated(-std::cos(t) * w);
        g.dy = truncated(std::cos(radians(180 - a)) * h + std::sin(t) * w);
    } else if (a <= 270) {
        g.dx = truncated(std::sin(radians(a - 180)) * h - std::cos(t) * w);
        g.dy = truncated(std::sin(radians(270 - a)) * h);
    } else {
        g.dx = truncated(std::sin(radians(360 - a)) * h);
    }
    // The bounding box adds the absolute truncated projections of the caption's width and height.
    g.width = std::abs(truncated(std::cos(t) * w)) + std::abs(truncated(std::sin(t) * h));
    g.height = std::abs(truncated(std::sin(t) * w)) + std::abs(truncated(std::cos(t) * h));
    return g;
}

void TLabel3D::drawRotated(QPainter& painter, const QRect& rect, TColor color) const
{
    const RotatedGeometry g = rotatedGeometry();
    QPoint origin = rect.topLeft() + QPoint(g.dx, g.dy);
    // With AutoSize on, the widget already has g.width, so the text needs no horizontal shift.
    if (!m_autoSize) {
        if (m_alignment == taCenter)
            origin.rx() += (width() - g.width) / 2;
        else if (m_alignment == taRightJustify)
            origin.rx() += width() - g.width;
    }
    painter.save();
    painter.translate(origin);
    // Escapement turns counter-clockwise; the painter's y axis points down.
    painter.rotate(-m_escapement);
    painter.setPen(ColorToRGB(color));
    // The baseline sits one ascent below the origin, so the origin is the unrotated text's
    // top-left corner.
    painter.drawText(QPointF(0, QFontMetrics(font()).ascent()), m_caption);
    painter.restore();
}

// Places each line from splitLines by Layout and Alignment, measuring it first with a null
// painter. The + 4 covers the 2-pixel lead that writeLine adds and a matching margin on the right.
void TLabel3D::drawMarkup(QPainter& painter, const QRect& rect, TColor color, markup::Tone tone) const
{
    const QStringList lines = markup::splitLines(m_caption);
    const int lineHeight = QFontMetrics(font()).height();
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i) {
        int top = rect.top() + i * lineHeight;
        if (m_layout == tlCenter)
            top = rect.top() + (rect.height() - count * lineHeight) / 2 + i * lineHeight;
        else if (m_layout == tlBottom)
            top = rect.top() + rect.height() - lineHeight * (count - i);
        // Measured with this copy's colour and tone, which only change the colour, not the width.
        const int drawnWidth = markup::writeLine(nullptr, font(), QPoint(), lines[i], color, tone) + 4;
        int left = rect.left();
        if (m_alignment == taRightJustify)
            left = rect.left() + rect.width() - drawnWidth;
        else if (m_alignment == taCenter)
            left = rect.left() + (rect.width() - drawnWidth) / 2;
        markup::writeLine(&painter, font(), QPoint(left, top), lines[i], color, tone);
    }
}

QSize TLabel3D::textExtent() const
{
    if (m_escapement != 0) {
        const RotatedGeometry g = rotatedGeometry();
        return {g.width, g.height};
    }
    if (m_colored) {
        const QStringList lines = markup::splitLines(m_caption);
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(
                widest, markup::writeLine(nullptr, font(), QPoint(), line, m_fontColor, markup::Tone::AsNamed) + 4);
        // An empty Colored caption yields no lines, so it measures 0 by 0.
        return {widest, static_cast<int>(lines.size()) * QFontMetrics(font()).height()};
    }
    QString text = m_caption;
    // An empty label still measures one line high.
    if (text.isEmpty() || (m_showAccelChar && text == QLatin1String("&")))
        text += QLatin1Char(' ');
    int flags = Qt::TextExpandTabs;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    // The vertical flags are removed because boundingRect only measures; TextSingleLine stays so
    // center and bottom layouts measure one line.
    flags = textFlags(flags) & ~(Qt::AlignVertical_Mask);
    constexpr int unbounded = 1 << 20;
    // A wrapping label keeps its current width and grows in height; otherwise the width is
    // unbounded (1 << 20 pixels).
    const QRect limits(0, 0, (flags & Qt::TextWordWrap) ? width() : unbounded, unbounded);
    return QFontMetrics(font()).boundingRect(limits, flags, text).size();
}

/*
 * Implements the small inline markup that Colored labels use. splitLines breaks the caption into
 * lines. writeLine walks one line, giving plain characters to a LineWriter and the text between
 * '<' and '>' to its tag method. The writer collects characters and flushes them as one run
 * whenever a tag changes the font or colour, moving its x by the run's width. With no painter the
 * same walk only measures, which is how the label sizes and aligns lines before drawing them.
 * toneColor derives the lighter or darker colours for the effect copies.
 */
#include "widgets/LabelMarkup.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace markup {

namespace {

// c / 10 rounded half to even, in integers so no floating-point mode can change it.
int tenthRoundedEven(int c)
{
    // For example, 25 gives 2 (remainder 5, even quotient stays), 35 gives 4, and 255 gives 26.
    int q = c / 10;
    const int rem = c % 10;
    if (rem > 5 || (rem == 5 && q % 2 != 0))
        ++q;
    return q;
}

int toneChannel(int c, Tone tone)
{
    // Lighten turns 255 into 26 + 230 = 256, which the cap holds at 255; Darken turns 255 into 26.
    const int v = tenthRoundedEven(c);
    // Lightening a channel of 255 would give 256; capped so white stays white
    // instead of wrapping round to black.
    return tone == Tone::Lighten ? std::min(v + 230, 255) : v;
}

// Reads "c:Name" / "c:$BBGGRR" text; false when the name is no colour.
bool readColorName(const QString& name, TColor& out)
{
    // "Red" becomes "clRed"; a name starting with '$' and the empty name are passed as they are.
    const QString ident = (name.isEmpty() || name.startsWith(QLatin1Char('$'))) ? name : QStringLiteral("cl") + name;
    return IdentToColor(ident, out);
}

class LineWriter
{
public:
    // The current colour starts as the line colour, and </c> returns to it.
    LineWriter(QPainter* painter, const QFont& font, QPoint origin, TColor lineColor, Tone tone)
        : m_painter(painter), m_font(font), m_origin(origin), m_lineColor(lineColor), m_color(lineColor), m_tone(tone)
    {}

    void add(QChar ch) { m_pending += ch; }

    // Applies a tag; false when the text between '<' and '>' is no tag.
    bool tag(const QString& name)
    {
        const QString lower = name.toLower();
        // Tags are matched case-insensitively, so <B> works. Tags do not nest: a single </b> turns
        // bold off even after two <b>.
        if (lower == u"b" || lower == u"i" || lower == u"u" || lower == u"/b" || lower == u"/i" || lower == u"/u") {
            flush();
            // A one-letter tag opens a style and a two-letter one closes it.
            const bool on = lower.size() == 1;
            switch (lower.back().unicode()) {
            case u'b':
                m_font.setBold(on);
                break;
            case u'i':
                m_font.setItalic(on);
                break;
            default:
                m_font.setUnderline(on);
                break;
            }
            return true;
        }
        if (lower == u"/c") {
            flush();
            m_color = m_lineColor;
            return true;
        }
        // A "c:" tag is always consumed, even when the name is no colour; then the colour stays as
        // it was. The name is read from the original-case text, and the named colour is toned so
        // effect copies lighten or darken it.
        if (lower.startsWith(u"c:")) {
            flush();
            TColor named = 0;
            if (readColorName(name.mid(2), named))
                m_color = toneColor(named, m_tone);
            return true;
        }
        return false;
    }

    int finish()
    {
        flush();
        return m_x;
    }

private:
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        const QFontMetrics metrics(m_font);
        if (m_painter) {
            m_painter->setFont(m_font);
            m_painter->setPen(ColorToRGB(m_color));
            // Draws 2 pixels right of the origin plus the width written so far, with the baseline
            // one ascent below the line's top.
            m_painter->drawText(QPointF(m_origin.x() + 2 + m_x, m_origin.y() + metrics.ascent()), m_pending);
        }
        // Advances by the width in the run's own font, so a bold run moves further than the same
        // plain text.
        m_x += metrics.horizontalAdvance(m_pending);
        m_pending.clear();
    }

    QPainter* m_painter;
    QFont m_font;
    QPoint m_origin;
    TColor m_lineColor;
    TColor m_color;
    Tone m_tone;
    QString m_pending;
    int m_x = 0;
};

} // namespace

TColor toneColor(TColor color, Tone tone)
{
    if (tone == Tone::AsNamed)
        return color;
    const QColor rgb = ColorToRGB(color);
    return rgbColor(toneChannel(rgb.red(), tone), toneChannel(rgb.green(), tone), toneChannel(rgb.blue(), tone));
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // "a\r\nb\n" gives ["a", "b"]; "a\n\nb" gives ["a", "", "b"]; empty text gives no lines.
        if (ch == u'\r' || ch == u'\n') {
            lines.append(current);
            current.clear();
            if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            current += ch;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

int writeLine(QPainter* painter, const QFont& font, QPoint origin, const QString& line, TColor lineColor, Tone tone)
{
    LineWriter writer(painter, font, origin, lineColor, tone);
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == u'<') {
            const qsizetype close = line.indexOf(u'>', i + 1);
            // With no '>' or an unknown tag, the '<' is written as a character and scanning goes
            // on from the next one.
            if (close > i && writer.tag(line.mid(i + 1, close - i - 1))) {
                i = close;
                continue;
            }
        }
        writer.add(line.at(i));
    }
    return writer.finish();
}

} // namespace markup

/*
 * Declares TLabel3D and the enums that choose its text effect, frame, link behaviour, eliding,
 * pen, alignment and vertical layout. Each property has a getter and a setter. The setters store
 * the value, schedule a repaint only when it changed, and for properties that change the text's
 * size also call adjustBounds so an AutoSize label refits. Painting runs paintEvent, then
 * drawText, then drawCopy for each copy; drawCopy picks rotated, markup or plain drawing, and
 * textExtent measures through the same three branches. A left press followed by a left release
 * inside the widget leads to Click.
 */
#pragma once

#include "widgets/Colors.h"
#include "widgets/LabelMarkup.h"

#include <QString>
#include <QWidget>

#include <functional>

// tsNone draws only the main text; tsRaised, tsRecessed and tsShadow add one copy offset by Shift,
// and tsLightRaised and tsHeavyRecessed add two copies offset in opposite directions.
enum TTextStyle { tsNone, tsRaised, tsLightRaised, tsRecessed, tsHeavyRecessed, tsShadow };
enum TBorderType { btDefault, btRecessed, btRaised };
// Both link styles make isLink true; lsWWWAddress opens Address as it is, while lsEMailAddress
// opens it with "mailto:" in front.
enum TLabelStyle { lsDefault, lsWWWAddress, lsEMailAddress };
// esPath keeps the text after the last slash or backslash whole and shortens what comes before it;
// esEnd cuts at the right.
enum TEllipsesStyle { esNone, esEnd, esPath };
// psSolid and psInsideFrame give the same solid line, and psClear draws no line; only the
// btDefault frame uses the pen style.
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// tlCenter and tlBottom turn unrotated plain text into a single line; rotated text is always laid
// out from the top.
enum TTextLayout { tlTop, tlCenter, tlBottom };

// A label that paints itself (nothing underneath is hidden when Transparent is on) and
// draws its caption with offset copies for a 3-D look. It can also rotate the text,
// frame itself, render a small colour/style markup and act as a web or mail link.
class TLabel3D : public QWidget
{
    Q_OBJECT
public:
    explicit TLabel3D(QWidget* parent = nullptr);

    TTextStyle TextStyle() const { return m_textStyle; }
    void setTextStyle(TTextStyle style);
    int Shift() const { return m_shift; }
    void setShift(int shift);
    int Escapement() const { return m_escapement; }
    // Brought into 0..360 (counter-clockwise degrees): -30 becomes 330, 400 becomes 40.
    void setEscapement(int degrees);
    bool Border() const { return m_border; }
    void setBorder(bool border);
    int BorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    TColor BorderColor() const { return m_borderColor; }
    void setBorderColor(TColor color);
    TPenStyle BorderPenStyle() const { return m_borderPenStyle; }
    void setBorderPenStyle(TPenStyle style);
    TBorderType BorderType() const { return m_borderType; }
    void setBorderType(TBorderType type);
    TLabelStyle LabelStyle() const { return m_labelStyle; }
    // Neither setLabelStyle nor setAddress repaints or resizes; the link look only appears on the
    // next mouse enter.
    void setLabelStyle(TLabelStyle style) { m_labelStyle = style; }
    QString Address() const { return m_address; }
    void setAddress(const QString& address) { m_address = address; }
    TEllipsesStyle EllipsesStyle() const { return m_ellipsesStyle; }
    // Shortening the text makes no sense for a label that grows to fit, so anything
    // but esNone switches AutoSize off.
    void setEllipsesStyle(TEllipsesStyle style);
    bool Colored() const { return m_colored; }
    void setColored(bool colored);

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);
    TTextLayout Layout() const { return m_layout; }
    void setTextLayout(TTextLayout layout);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);
    TColor Color() const { return m_color; }
    void setColor(TColor color);
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor color);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool show);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wordWrap);

    // What a left click does: open the link (when the label is one), then OnClick.
    void Click();

    // Empty callbacks are skipped. OnClick runs after any link has been opened.
    std::function<void()> OnClick;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseExit;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Offset from the drawing rectangle's top-left corner to the rotation origin, and the bounding
    // size of the rotated caption.
    struct RotatedGeometry
    {
        int dx = 0;
        int dy = 0;
        int width = 0;
        int height = 0;
    };

    bool isLink() const { return m_labelStyle == lsWWWAddress || m_labelStyle == lsEMailAddress; }
    void adjustBounds();
    QSize textExtent() const;
    int textFlags(int flags) const;
    RotatedGeometry rotatedGeometry() const;
    QString elided(const QString& text, int width, int flags) const;

    void drawFrame(QPainter& painter) const;
    void drawText(QPainter& painter, const QRect& rect, int flags) const;
    void drawCopy(QPainter& painter, const QRect& rect, int flags, TColor color, markup::Tone tone) const;
    void drawFormatted(QPainter& painter, const QRect& rect, int flags, TColor color) const;
    void drawRotated(QPainter& painter, const QRect& rect, TColor color) const;
    void drawMarkup(QPainter& painter, const QRect& rect, TColor color, markup::Tone tone) const;

    // The text effect that applies when nothing has been set is tsRaised.
    TTextStyle m_textStyle = tsRaised;
    // Pixels that the effect copies move along both x and y.
    int m_shift = 1;
    int m_escapement = 0;
    bool m_border = false;
    int m_borderWidth = 1;
    // Also the colour of the tsRaised copy, not only of the frame.
    TColor m_borderColor = clRed;
    TPenStyle m_borderPenStyle = psSolid;
    TBorderType m_borderType = btDefault;
    TLabelStyle m_labelStyle = lsDefault;
    QString m_address;
    TEllipsesStyle m_ellipsesStyle = esNone;
    bool m_colored = false;

    QString m_caption;
    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    // AutoSize is on from the start, so the constructor's adjustBounds already fits the widget to
    // its text.
    bool m_autoSize = true;
    TColor m_color = clBtnFace;
    TColor m_fontColor = clWindowText;
    bool m_showAccelChar = true;
    bool m_transparent = false;
    bool m_wordWrap = false;

    // The font colour saved when the mouse enters a link and restored when it leaves.
    TColor m_colorBeforeHover = clWindowText;
    // Set by a left press and cleared by any left release, so a click needs both the press and the
    // release on this widget.
    bool m_leftPressed = false;
};

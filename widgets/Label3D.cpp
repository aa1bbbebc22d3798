#include "widgets/Label3D.h"

#include "widgets/Repaint.h"

#include "platform/gui/Application.h"
#include "platform/gui/Shell.h"

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>

TLabel3D::TLabel3D(QWidget* parent) : QWidget(parent)
{
    // Only the family is set, so the size still follows the parent's font.
    QFont arial = font();
    arial.setFamily(QStringLiteral("Arial"));
    setFont(arial);
    resize(65, 17);
    adjustBounds();
}

void TLabel3D::setTextStyle(TTextStyle style)
{
    assignAndRepaint(*this, m_textStyle, style);
}

void TLabel3D::setShift(int shift)
{
    assignAndRepaint(*this, m_shift, shift);
}

void TLabel3D::setEscapement(int degrees)
{
    if (degrees == m_escapement)
        return;
    // Same result as adding or subtracting 360 until the value lies in 0..360, where
    // a positive multiple of 360 ends at 360 and a negative one at 0.
    if (degrees < 0) {
        degrees %= 360;
        if (degrees < 0)
            degrees += 360;
    } else if (degrees > 360) {
        degrees %= 360;
        if (degrees == 0)
            degrees = 360;
    }
    m_escapement = degrees;
    adjustBounds();
    update();
}

void TLabel3D::setBorder(bool border)
{
    assignAndRepaint(*this, m_border, border);
}

void TLabel3D::setBorderWidth(int width)
{
    assignAndRepaint(*this, m_borderWidth, width);
}

void TLabel3D::setBorderColor(TColor color)
{
    assignAndRepaint(*this, m_borderColor, color);
}

void TLabel3D::setBorderPenStyle(TPenStyle style)
{
    assignAndRepaint(*this, m_borderPenStyle, style);
}

void TLabel3D::setBorderType(TBorderType type)
{
    assignAndRepaint(*this, m_borderType, type);
}

void TLabel3D::setEllipsesStyle(TEllipsesStyle style)
{
    if (style == m_ellipsesStyle)
        return;
    if (style != esNone)
        setAutoSize(false);
    m_ellipsesStyle = style;
    update();
}

void TLabel3D::setColored(bool colored)
{
    if (assignAndRepaint(*this, m_colored, colored))
        adjustBounds();
}

void TLabel3D::setCaption(const QString& caption)
{
    if (assignAndRepaint(*this, m_caption, caption))
        adjustBounds();
}

void TLabel3D::setAlignment(TAlignment alignment)
{
    assignAndRepaint(*this, m_alignment, alignment);
}

void TLabel3D::setTextLayout(TTextLayout layout)
{
    if (assignAndRepaint(*this, m_layout, layout))
        adjustBounds();
}

void TLabel3D::setAutoSize(bool autoSize)
{
    if (autoSize == m_autoSize)
        return;
    m_autoSize = autoSize;
    adjustBounds();
}

void TLabel3D::setColor(TColor color)
{
    assignAndRepaint(*this, m_color, color);
}

void TLabel3D::setFontColor(TColor color)
{
    assignAndRepaint(*this, m_fontColor, color);
}

void TLabel3D::setShowAccelChar(bool show)
{
    if (assignAndRepaint(*this, m_showAccelChar, show))
        adjustBounds();
}

void TLabel3D::setTransparent(bool transparent)
{
    assignAndRepaint(*this, m_transparent, transparent);
}

void TLabel3D::setWordWrap(bool wordWrap)
{
    if (assignAndRepaint(*this, m_wordWrap, wordWrap))
        adjustBounds();
}

void TLabel3D::adjustBounds()
{
    if (!m_autoSize)
        return;
    const QSize extent = textExtent();
    int left = x();
    // A right-justified label keeps its right edge when it grows or shrinks.
    if (m_alignment == taRightJustify)
        left += width() - extent.width();
    setGeometry(left, y(), extent.width(), extent.height());
}

void TLabel3D::Click()
{
    if (isLink() && !m_address.isEmpty()) {
        setCursor(Qt::BusyCursor);
        platform::processMessages();
        const QString target = m_labelStyle == lsWWWAddress ? m_address : QStringLiteral("mailto:") + m_address;
        // A link that nothing can open is not worth an error box.
        (void)platform::shellOpen(target);
        setCursor(Qt::PointingHandCursor);
    }
    if (OnClick)
        OnClick();
}

// Enter and leave change the look without handling pending messages: a Leave handled
// in the middle of Enter would restore the colour before Enter sets the hover colour,
// leaving the link red after the mouse has gone.
void TLabel3D::enterEvent(QEnterEvent* event)
{
    if (isLink()) {
        m_colorBeforeHover = m_fontColor;
        QFont underlined = font();
        underlined.setUnderline(true);
        setFont(underlined);
        setCursor(Qt::PointingHandCursor);
        setFontColor(clRed);
    }
    if (OnMouseEnter)
        OnMouseEnter();
    QWidget::enterEvent(event);
}

void TLabel3D::leaveEvent(QEvent* event)
{
    if (isLink()) {
        unsetCursor();
        QFont plain = font();
        plain.setUnderline(false);
        setFont(plain);
        setFontColor(m_colorBeforeHover);
    }
    if (OnMouseExit)
        OnMouseExit();
    QWidget::leaveEvent(event);
}

void TLabel3D::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    QWidget::mousePressEvent(event);
}

void TLabel3D::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked =
        event->button() == Qt::LeftButton && m_leftPressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_leftPressed = false;
    QWidget::mouseReleaseEvent(event);
    if (clicked)
        Click();
}

void TLabel3D::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        adjustBounds();
        update();
    } else if (event->type() == QEvent::EnabledChange) {
        update();
    }
    QWidget::changeEvent(event);
}

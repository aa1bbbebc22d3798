/*
 * Thin wrappers over Qt widgets: a plain-text label with a font colour and auto-size, a
 * non-wrapping text editor filled from std::string lines, a list of checkable items, a tree used
 * as a flat list whose nodes show state images, and a painted status bar of fixed-width panels.
 * Each index accessor on the list, tree, image list and status bar returns an empty value or does
 * nothing when the index is out of range.
 */
#include "widgets/StdControls.h"

#include <QFont>
#include <QHeaderView>
#include <QPainter>

// The height is in pixels, not points.
QFont pixelFont(const QString& family, int pixelHeight, bool bold, bool italic)
{
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

TLabel::TLabel(QWidget* parent, const QString& caption) : QLabel(caption, parent)
{
    // Plain text, so '<' and tags in a caption are shown literally.
    setTextFormat(Qt::PlainText);
    // Puts the default font colour into the palette at construction.
    setFontColor(m_fontColor);
    if (m_autoSize)
        adjustSize();
}

void TLabel::setCaption(const QString& caption)
{
    setText(caption);
    if (m_autoSize)
        adjustSize();
}

void TLabel::setFontColor(TColor color)
{
    m_fontColor = color;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ColorToRGB(color));
    setPalette(p);
}

// Turning AutoSize off keeps the current size.
void TLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        adjustSize();
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TMemo::setLines(const std::vector<std::string>& lines)
{
    // The given strings are kept as they are; the editor shows them joined with line feeds, read
    // as UTF-8.
    m_lines = lines;
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        shown.push_back(QString::fromStdString(line));
    setPlainText(shown.join(QLatin1Char('\n')));
}

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {}

QString TCheckListBox::Items(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->text() : QString();
}

int TCheckListBox::AddItem(const QString& text)
{
    // The list takes the new item; it starts unchecked, and its index is returned.
    auto* it = new QListWidgetItem(text, this);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
    return count() - 1;
}

// An out-of-range index reads as unchecked.
bool TCheckListBox::Checked(int index) const
{
    const QListWidgetItem* it = item(index);
    return it && it->checkState() == Qt::Checked;
}

void TCheckListBox::setChecked(int index, bool checked)
{
    if (QListWidgetItem* it = item(index))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QPixmap TImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return m_images[static_cast<std::size_t>(index)];
}

TTreeView::TTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnCount(1);
}

void TTreeView::setStateImages(const TImageList* images)
{
    // Only the pointer is kept, so the image list must stay alive while the tree uses it; a null
    // pointer leaves the icon size unchanged.
    m_stateImages = images;
    if (images)
        setIconSize(QSize(images->Width(), images->Height()));
}

int TTreeView::AddNode(const QString& text)
{
    auto* node = new QTreeWidgetItem(this, QStringList{text});
    // UserRole holds the state index, and -1 means no state image.
    node->setData(0, Qt::UserRole, -1);
    return topLevelItemCount() - 1;
}

QString TTreeView::NodeText(int index) const
{
    const QTreeWidgetItem* node = topLevelItem(index);
    return node ? node->text(0) : QString();
}

int TTreeView::StateIndex(int index) const
{
    const QTreeWidgetItem* node = topLevelItem(index);
    return node ? node->data(0, Qt::UserRole).toInt() : -1;
}

void TTreeView::setStateIndex(int index, int stateIndex)
{
    QTreeWidgetItem* node = topLevelItem(index);
    if (!node)
        return;
    node->setData(0, Qt::UserRole, stateIndex);
    // A negative index or no image list clears the icon; an index past the list's end gives an
    // empty pixmap.
    node->setIcon(0, m_stateImages && stateIndex >= 0 ? QIcon(m_stateImages->Image(stateIndex)) : QIcon());
}

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {}

void TStatusBar::addPanel(int width, const QString& text)
{
    m_panels.push_back(Panel{text, width});
    update();
}

QString TStatusBar::PanelText(int index) const
{
    if (index < 0 || index >= PanelCount())
        return {};
    return m_panels[static_cast<std::size_t>(index)].text;
}

void TStatusBar::setPanelText(int index, const QString& text)
{
    if (index < 0 || index >= PanelCount())
        return;
    m_panels[static_cast<std::size_t>(index)].text = text;
    update();
}

void TStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorToRGB(clBtnFace));
    int left = 0;
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        const bool last = i + 1 == m_panels.size();
        // The last panel fills whatever width is left and ignores its own stored width.
        const int width = last ? this->width() - left : m_panels[i].width;
        // Each box is 2 pixels narrower than its panel and starts 2 pixels down; only its top and
        // left edges get a shadow line.
        const QRect box(left, 2, width - 2, height() - 3);
        painter.setPen(ColorToRGB(clBtnShadow));
        painter.drawLine(box.topLeft(), box.topRight());
        painter.drawLine(box.topLeft(), box.bottomLeft());
        painter.setPen(ColorToRGB(clWindowText));
        // The text is inset 3 pixels on the left and 2 on the right and is centred vertically.
        painter.drawText(box.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, m_panels[i].text);
        left += width;
    }
}

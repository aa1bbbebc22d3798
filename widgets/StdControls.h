#pragma once

#include "widgets/Colors.h"

#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <string>
#include <vector>

class QFont;

// A font by family and pixel height; families that are not installed fall back to the
// desktop's own through fontconfig.
QFont pixelFont(const QString& family, int pixelHeight, bool bold = false, bool italic = false);

// A caption label whose font colour is a stored value: the update run reads a marker's
// colour back to decide whether its line takes part.
class TLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr, const QString& caption = {});

    QString Caption() const { return text(); }
    // With AutoSize on, the label takes the size of its text.
    void setCaption(const QString& caption);
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor color);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

private:
    TColor m_fontColor = clWindowText;
    bool m_autoSize = true;
};

// A multi-line text whose lines are kept exactly as given (a listing's raw lines go in and
// come back out unchanged, whatever they hold).
class TMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    const std::vector<std::string>& Lines() const { return m_lines; }
    void setLines(const std::vector<std::string>& lines);
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    void Clear() { setLines({}); }

private:
    std::vector<std::string> m_lines;
};

// A list of items, each with a check box.
class TCheckListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget* parent = nullptr);

    int Count() const { return count(); }
    QString Items(int index) const;
    // Appends an unchecked item; returns its index.
    int AddItem(const QString& text);
    bool Checked(int index) const;
    void setChecked(int index, bool checked);
    void Clear() { clear(); }
};

// Fixed-size images by index, as the tree views' state images.
class TImageList
{
public:
    TImageList(int width, int height) : m_width(width), m_height(height) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return static_cast<int>(m_images.size()); }
    void Add(const QPixmap& image) { m_images.push_back(image); }
    // An empty pixmap for an index outside the list.
    QPixmap Image(int index) const;

private:
    int m_width;
    int m_height;
    std::vector<QPixmap> m_images;
};

// A flat list of top-level nodes, each drawn with a state image of StateImages. A node
// whose StateIndex is -1 has no state image.
class TTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TTreeView(QWidget* parent = nullptr);

    void setStateImages(const TImageList* images);
    const TImageList* StateImages() const { return m_stateImages; }

    int Count() const { return topLevelItemCount(); }
    // Appends a top-level node; returns its index.
    int AddNode(const QString& text);
    QString NodeText(int index) const;
    int StateIndex(int index) const;
    void setStateIndex(int index, int stateIndex);
    void Clear() { clear(); }

private:
    const TImageList* m_stateImages = nullptr;
};

// A status bar of panels with fixed widths; the last panel takes what room is left.
class TStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    struct Panel
    {
        QString text;
        int width = 50;
    };

    void addPanel(int width, const QString& text = {});
    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    QString PanelText(int index) const;
    void setPanelText(int index, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Panel> m_panels;
};

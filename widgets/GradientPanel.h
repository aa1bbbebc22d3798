#pragma once

#include "widgets/Colors.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

enum TFillDirection { fdLeftToRight, fdRightToLeft };

// Background panel: a horizontal gradient in NumberOfColors bands with one line of
// caption on top, drawn in the widget's font (bold by default) and FontColor.
class TGradientPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinColors = 1;
    static constexpr int MaxColors = 255;

    explicit TGradientPanel(QWidget* parent = nullptr);

    TColor BeginColor() const { return m_beginColor; }
    void setBeginColor(TColor color);
    TColor EndColor() const { return m_endColor; }
    void setEndColor(TColor color);
    TFillDirection FillDirection() const { return m_fillDirection; }
    void setFillDirection(TFillDirection direction);
    int NumberOfColors() const { return m_numberOfColors; }
    // Values outside 1..255 are clamped into that range.
    void setNumberOfColors(int count);
    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    int TextLeft() const { return m_textLeft; }
    void setTextLeft(int left);
    int TextTop() const { return m_textTop; }
    void setTextTop(int top);
    // Stored only; the panel never resizes itself.
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QImage gradientImage() const;

    // What the bands depend on; the status display repaints the whole screen many times a
    // second during a download, so the bands are drawn once per change, not once per paint.
    struct GradientKey
    {
        QSize size;
        TColor begin = 0;
        TColor end = 0;
        TFillDirection direction = fdLeftToRight;
        int colors = 0;
        bool operator==(const GradientKey&) const = default;
    };
    GradientKey m_cachedKey;
    QImage m_cachedGradient;

    TColor m_beginColor = clGray;
    TColor m_endColor = clBtnFace;
    TFillDirection m_fillDirection = fdLeftToRight;
    int m_numberOfColors = MaxColors;
    QString m_caption = QStringLiteral("TGradientPanel");
    int m_textLeft = 12;
    int m_textTop = 5;
    bool m_autoSize = false;
    TColor m_fontColor = clWindowText;
};

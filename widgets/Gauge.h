#pragma once

#include "widgets/Colors.h"

#include <QWidget>

// A painted horizontal progress gauge with its percentage written in the middle. Every
// progress value is limited to MinValue..MaxValue before it is stored.
class TGauge : public QWidget
{
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return m_progress; }
    void setProgress(int value);
    int MinValue() const { return m_minValue; }
    void setMinValue(int value);
    int MaxValue() const { return m_maxValue; }
    void setMaxValue(int value);
    TColor ForeColor() const { return m_foreColor; }
    void setForeColor(TColor color);
    TColor BackColor() const { return m_backColor; }
    void setBackColor(TColor color);
    // Whole percent of the range done, 0 when the range is empty.
    int PercentDone() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_progress = 0;
    int m_minValue = 0;
    int m_maxValue = 100;
    TColor m_foreColor = clBlack;
    TColor m_backColor = clWhite;
};

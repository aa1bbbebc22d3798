#pragma once

#include <QWidget>

// Stores a property of a painted widget and schedules a repaint; true when it changed.
template <typename T, typename U> bool assignAndRepaint(QWidget& widget, T& field, const U& value)
{
    if (field == value)
        return false;
    field = value;
    widget.update();
    return true;
}

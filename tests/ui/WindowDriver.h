#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace testsupport {

// Runs action once, on the event loop, as soon as a visible top-level window with the
// given object name exists: the way to drive a screen that runs its own modal loop.
// The watch ends with context, so a window that never shows leaves nothing behind.
void whenWindowShows(QObject* context, const QString& objectName, std::function<void(QWidget*)> action);

} // namespace testsupport

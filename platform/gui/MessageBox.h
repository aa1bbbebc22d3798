#pragma once

#include <QString>

#include <functional>

namespace platform {

enum class MessageKind { Information, Error };

// One seam for every modal message box: the default shows a real box; tests install a
// handler that records the text and returns at once, so no test waits on a modal box.
using MessageHandler = std::function<void(MessageKind kind, const QString& caption, const QString& text)>;
void setMessageHandler(MessageHandler handler);
void resetMessageHandler();

// Modal box with one OK button, captioned with the application title.
void showMessage(const QString& text);

// The standard error box of the main loop and of the last-chance handler.
void showErrorBox(const QString& text);

} // namespace platform

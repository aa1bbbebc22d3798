/*
 * Installs a platform message handler that appends each message's kind, caption and text, and
 * resets the handler when the recorder is destroyed.
 */
#include "tests/support/MessageRecorder.h"

namespace testsupport {

MessageRecorder::MessageRecorder()
{
    platform::setMessageHandler([this](platform::MessageKind kind, const QString& caption, const QString& text) {
        m_messages.append({kind, caption, text});
    });
}

MessageRecorder::~MessageRecorder()
{
    platform::resetMessageHandler();
}

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const Message& m : m_messages)
        out << m.text;
    return out;
}

} // namespace testsupport

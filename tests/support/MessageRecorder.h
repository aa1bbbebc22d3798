#pragma once

#include "platform/gui/MessageBox.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// Answers every message box at once with OK and remembers what it said, for the life of
// the object.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    struct Message
    {
        platform::MessageKind kind;
        QString caption;
        QString text;
    };

    const QList<Message>& messages() const { return m_messages; }
    QStringList texts() const;

private:
    QList<Message> m_messages;
};

} // namespace testsupport

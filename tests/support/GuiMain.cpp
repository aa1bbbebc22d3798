#include "platform/gui/Application.h"

#include <gtest/gtest.h>

// GUI tests need the application object before any widget exists.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    platform::Application app(argc, argv);
    app.setTitle(QStringLiteral("QuenbyUpdate"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

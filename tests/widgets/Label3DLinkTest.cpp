/*
 * Checks the 3D label's link behaviour: a click opens its address through the shell, hovering
 * turns links red and underlined, and a right click or a release outside the label is no click.
 * The fixture replaces the shell's open handler with a lambda that records each address and
 * returns a chosen answer, and clears it after each test.
 */
#include "platform/gui/Shell.h"
#include "widgets/Label3D.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <optional>

namespace {

class Label3DLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler captures the fixture, so TearDown clears it before the fixture goes away.
        platform::setShellOpenHandler([this](const QString& address) {
            m_opened.append(address);
            return m_shellAnswer;
        });
    }
    void TearDown() override { platform::setShellOpenHandler(nullptr); }

    QStringList m_opened;
    // What the fake shell returns; false stands for a shell that could not open the address.
    bool m_shellAnswer = true;
};

TEST_F(Label3DLinkTest, ClickOpensTheAddressAndRaisesOnClick)
{
    // Mail addresses gain a mailto: prefix, web addresses pass unchanged, an empty address opens
    // nothing and a plain label opens nothing even with an address; OnClick fires once in every
    // case, including when the shell answers false.
    const struct
    {
        const char* name;
        TLabelStyle style;
        const char* address;
        bool shellAnswer;
        std::optional<QString> opened;
    } cases[] = {
        {"emptyMail", lsEMailAddress, "", true, {}},
        {"mail", lsEMailAddress, "suporte@lanovira.com.br", true, QStringLiteral("mailto:suporte@lanovira.com.br")},
        {"web", lsWWWAddress, "http://www.lanovira.com.br", true, QStringLiteral("http://www.lanovira.com.br")},
        {"emptyWeb", lsWWWAddress, "", true, {}},
        {"webNotOpened", lsWWWAddress, "http://x.invalid", false, QStringLiteral("http://x.invalid")},
        {"plainLabel", lsDefault, "http://www.lanovira.com.br", true, {}},
    };
    for (const auto& c : cases) {
        m_opened.clear();
        m_shellAnswer = c.shellAnswer;
        TLabel3D label;
        label.setCaption(QStringLiteral("link"));
        label.setLabelStyle(c.style);
        label.setAddress(QString::fromLatin1(c.address));
        int clicks = 0;
        label.OnClick = [&] { ++clicks; };
        // Shown so the label receives the simulated mouse events.
        label.show();
        QTest::mouseClick(&label, Qt::LeftButton);
        EXPECT_EQ(clicks, 1) << c.name;
        EXPECT_EQ(m_opened, c.opened ? QStringList{*c.opened} : QStringList{}) << c.name;
        // Only labels that open something are expected to show the hand cursor.
        if (c.opened) {
            EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor) << c.name;
        }
    }
}

TEST_F(Label3DLinkTest, RightClickOrReleaseOutsideIsNoClick)
{
    TLabel3D label;
    label.setCaption(QStringLiteral("link"));
    label.setLabelStyle(lsWWWAddress);
    label.setAddress(QStringLiteral("http://www.lanovira.com.br"));
    int clicks = 0;
    label.OnClick = [&] { ++clicks; };
    label.show();
    QTest::mouseClick(&label, Qt::RightButton);
    // Pressed inside at (2, 2) and released 20 pixels past the right edge: no click, as with the
    // right click.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(label.width() + 20, 2));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(Label3DLinkTest, HoverShowsLinksRedAndUnderlined)
{
    const struct
    {
        TLabelStyle style;
        bool changes;
    } cases[] = {{lsWWWAddress, true}, {lsEMailAddress, true}, {lsDefault, false}};
    for (const auto& c : cases) {
        TLabel3D label;
        label.setCaption(QStringLiteral("link"));
        label.setLabelStyle(c.style);
        label.setFontColor(clBlue);
        int entered = 0;
        int left = 0;
        label.OnMouseEnter = [&] { ++entered; };
        label.OnMouseExit = [&] { ++left; };

        // Enter and leave are sent straight to the label, so no real pointer movement is needed.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(&label, &enter);
        EXPECT_EQ(entered, 1);
        // While hovered, links turn red and underlined; leaving restores the blue that was set and
        // drops the underline, while a plain label stays unchanged but still fires both callbacks.
        EXPECT_EQ(label.FontColor(), c.changes ? clRed : clBlue) << c.style;
        EXPECT_EQ(label.font().underline(), c.changes) << c.style;

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        EXPECT_EQ(left, 1);
        EXPECT_EQ(label.FontColor(), clBlue) << c.style;
        EXPECT_FALSE(label.font().underline()) << c.style;
    }
}

} // namespace

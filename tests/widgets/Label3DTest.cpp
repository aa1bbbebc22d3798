/*
 * Checks how TLabel3D paints and sizes itself. Each 3D text style is predicted pixel by pixel from
 * a render of the plain text. Other tests cover the range the escapement is kept in, auto-size
 * against ellipsis and alignment, vertical layout with word wrap, rotated text, and the background
 * and frame. setUpPlain gives a fixed-size label with yellow text on navy, and render paints it
 * over magenta, so a magenta pixel is one the label left unpainted.
 */
#include "widgets/Label3D.h"
#include "Pixels.h"

#include "tests/support/PrintCase.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <climits>
#include <optional>

namespace {

using widgettest::Mask;
using widgettest::render;

const QColor background(0, 0, 128); // clNavy, used by no copy

// Auto-size goes off before the resize, because with it on a later caption change resizes the
// label to its text.
void setUpPlain(TLabel3D& label, const QString& caption, QSize size)
{
    label.setAutoSize(false);
    label.resize(size);
    label.setFont(widgettest::crispFont(36));
    label.setCaption(caption);
    label.setColor(clNavy);
    label.setFontColor(clYellow);
    label.setAlignment(taCenter);
}

// forward and backward are the copy colours, empty when the style draws no such copy; text is the
// caption colour, which is gray for a disabled label.
struct CopyCase
{
    const char* name;
    TTextStyle style;
    int shift;
    bool enabled;
    std::optional<QColor> forward;  // copy at (+Shift, +Shift)
    std::optional<QColor> backward; // copy at (-Shift, -Shift)
    QColor text;
};
QUENBY_PRINT_CASE_BY_NAME(CopyCase)

class Label3DCopies : public ::testing::TestWithParam<CopyCase>
{
};

// Every pixel is predicted from the text's own pixels: the text on top, then the
// backward copy, then the forward copy, then the background.
TEST_P(Label3DCopies, CopiesLieUnderTheTextAtTheirOffsets)
{
    const CopyCase& c = GetParam();
    TLabel3D label;
    setUpPlain(label, QStringLiteral("Hg"), QSize(90, 60));
    label.setEnabled(c.enabled);
    label.setTextStyle(tsNone);
    // The tsNone render gives the text mask. The styled render must keep the text in the same
    // place and only add copies.
    const Mask text(render(label, Qt::magenta), background);
    ASSERT_GT(text.count(), 50);

    label.setTextStyle(c.style);
    label.setShift(c.shift);
    const QImage image = render(label, Qt::magenta);
    // Precedence worked through with shift 2: a pixel off the text, with the text at (x+2, y+2),
    // takes the backward colour even if the text also lies at (x-2, y-2).
    const int s = c.shift;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor expected = background;
            if (text.at(x, y))
                expected = c.text;
            else if (c.backward && text.at(x + s, y + s))
                expected = *c.backward;
            else if (c.forward && text.at(x - s, y - s))
                expected = *c.forward;
            ASSERT_EQ(QColor(image.pixel(x, y)), expected) << "pixel " << x << "," << y;
        }
    }
}

const QColor red(255, 0, 0);
const QColor yellow(255, 255, 0);
const QColor shadow(160, 160, 160);
const QColor highlight(255, 255, 255);
const QColor grayText(109, 109, 109);

// tsRaised is expected to draw its forward copy in pure red at shifts 1 and 3, and also when
// disabled, where only the text turns gray. lightRaised and heavyRecessed draw both copies, with
// shadow and highlight in opposite places.
INSTANTIATE_TEST_SUITE_P(Styles, Label3DCopies,
                         ::testing::Values(CopyCase{"none", tsNone, 1, true, {}, {}, yellow},
                                           CopyCase{"raised", tsRaised, 1, true, red, {}, yellow},
                                           CopyCase{"raisedShift3", tsRaised, 3, true, red, {}, yellow},
                                           CopyCase{"lightRaised", tsLightRaised, 2, true, shadow, highlight, yellow},
                                           CopyCase{"recessed", tsRecessed, 2, true, highlight, {}, yellow},
                                           CopyCase{"heavyRecessed", tsHeavyRecessed, 2, true, highlight, shadow,
                                                    yellow},
                                           CopyCase{"shadow", tsShadow, 2, true, shadow, {}, yellow},
                                           CopyCase{"disabled", tsRaised, 1, false, red, {}, grayText}),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected values reduce the angle modulo 360. Positive multiples of 360 stay 360, while zero
// and negative multiples become 0. For example, -390 gives 330, and INT_MIN and INT_MAX give their
// remainders 232 and 127.
TEST(Label3DTest, EscapementIsBroughtIntoZeroTo360)
{
    const struct
    {
        int given;
        int stored;
    } cases[] = {{-30, 330}, {400, 40}, {360, 360}, {720, 360},     {-360, 0},     {-390, 330},
                 {0, 0},     {90, 90},  {361, 1},   {INT_MIN, 232}, {INT_MAX, 127}};
    for (const auto& c : cases) {
        TLabel3D label;
        // A prior non-zero angle makes sure that a stored 0 comes from the given value and not
        // from the default.
        label.setEscapement(45);
        label.setEscapement(c.given);
        EXPECT_EQ(label.Escapement(), c.stored) << c.given;
    }
}

// Auto-size starts on. esEnd and esPath are expected to turn it off, esNone to leave it on, and
// the chosen style is kept in every case.
TEST(Label3DTest, ShorteningTextSwitchesAutoSizeOff)
{
    const struct
    {
        TEllipsesStyle style;
        bool autoSizeAfter;
    } cases[] = {{esEnd, false}, {esPath, false}, {esNone, true}};
    for (const auto& c : cases) {
        TLabel3D label;
        ASSERT_TRUE(label.AutoSize());
        label.setEllipsesStyle(c.style);
        EXPECT_EQ(label.AutoSize(), c.autoSizeAfter) << c.style;
        EXPECT_EQ(label.EllipsesStyle(), c.style);
    }
}

TEST(Label3DTest, AutoSizeFitsTheTextAndKeepsTheRightEdgeWhenRightJustified)
{
    const struct
    {
        const char* caption;
        const char* measured; // an empty label is as high as one line
        TAlignment alignment;
    } cases[] = {
        {"Atualizar", "Atualizar", taLeftJustify},
        {"Atualizar", "Atualizar", taRightJustify},
        {"Atualizar", "Atualizar", taCenter},
        {"", " ", taLeftJustify},
        {"&", "& ", taRightJustify},
        {"A\nBBBB", "A\nBBBB", taLeftJustify},
    };
    for (const auto& c : cases) {
        TLabel3D label;
        label.setFont(widgettest::crispFont(20));
        label.setAlignment(c.alignment);
        // A caption and then a 300-wide geometry at x 100 fix the box edges before the real
        // caption auto-sizes it. The left edge stays at 100, or for right justification the right
        // edge stays at 100 + 300 - 1 = 399.
        label.setCaption(QStringLiteral("x"));
        label.setGeometry(100, 10, 300, 40);
        label.setCaption(QString::fromLatin1(c.caption));
        // The expected size is the font's own measure with '&' treated as a mnemonic and tabs
        // expanded, taken on the measured string rather than the caption.
        const QSize expected =
            QFontMetrics(label.font()).size(Qt::TextShowMnemonic | Qt::TextExpandTabs, QString::fromLatin1(c.measured));
        EXPECT_EQ(label.size(), expected) << c.caption;
        EXPECT_EQ(c.alignment == taRightJustify ? label.geometry().right() : label.x(),
                  c.alignment == taRightJustify ? 399 : 100)
            << c.caption;
    }
}

// A right-justified path keeps its file name whole; the end ellipsis cuts it.
TEST(Label3DTest, EllipsisShortensTextThatDoesNotFit)
{
    const QString path = QStringLiteral("C:\\Lanovira\\Programas\\Atualizacao\\Grupex.exe");
    const QString name = QStringLiteral("\\Grupex.exe");
    // tail draws only the file name, right-justified in the same box. Its rightmost tailWidth
    // columns are what the full path should show when it keeps the name whole.
    TLabel3D tail;
    setUpPlain(tail, name, QSize(150, 30));
    tail.setFont(widgettest::crispFont(16));
    tail.setTextStyle(tsNone);
    tail.setAlignment(taRightJustify);
    const QImage tailImage = render(tail, Qt::magenta);
    const int tailWidth = QFontMetrics(tail.font()).horizontalAdvance(name);

    const struct
    {
        TEllipsesStyle style;
        bool fits;
        bool endsWithName;
    } cases[] = {{esNone, false, true}, {esEnd, true, false}, {esPath, true, true}};
    for (const auto& c : cases) {
        TLabel3D label;
        setUpPlain(label, path, QSize(150, 30));
        label.setFont(tail.font());
        label.setTextStyle(tsNone);
        label.setAlignment(taLeftJustify);
        label.setEllipsesStyle(c.style);
        const QRect box = Mask(render(label, Qt::magenta), background).bounds();
        // Left-justified text fits when its rightmost drawn pixel lies left of column 148 in the
        // 150-wide box; without an ellipsis the path runs past it.
        EXPECT_EQ(box.right() < 148, c.fits) << c.style;

        label.setAlignment(taRightJustify);
        const QImage image = render(label, Qt::magenta);
        // Compares every row of the rightmost tailWidth columns with the tail render. esNone and
        // esPath end in the full name, while esEnd replaces the end with its ellipsis.
        bool same = true;
        for (int y = 0; y < 30; ++y) {
            for (int x = 150 - tailWidth; x < 150; ++x)
                same = same && image.pixel(x, y) == tailImage.pixel(x, y);
        }
        EXPECT_EQ(same, c.endsWithName) << c.style;
    }
}

// In a 100 by 120 box, "HH HH" is expected to wrap onto two lines with top layout, while centre
// and bottom layouts draw a single line. One line is told from two by the drawn height against the
// font's line height.
TEST(Label3DTest, CentreAndBottomLayoutDrawOneLineEvenWithWordWrap)
{
    const struct
    {
        TTextLayout layout;
        int lines;
    } cases[] = {{tlTop, 2}, {tlCenter, 1}, {tlBottom, 1}};
    for (const auto& c : cases) {
        TLabel3D label;
        setUpPlain(label, QStringLiteral("HH HH"), QSize(100, 120));
        label.setTextStyle(tsNone);
        label.setWordWrap(true);
        label.setTextLayout(c.layout);
        const QRect box = Mask(render(label, Qt::magenta), background).bounds();
        const int lineHeight = QFontMetrics(label.font()).height();
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(box.height() > lineHeight, c.lines == 2) << "layout " << c.layout;
        if (c.layout == tlCenter) {
            EXPECT_NEAR(box.center().y(), 60, lineHeight / 2);
        }
        if (c.layout == tlBottom) {
            // Bottom layout must put the whole line within the last line height of the 120-pixel
            // box.
            EXPECT_GT(box.top(), 120 - lineHeight);
        }
    }
}

// The origin moves so that rotated text stays inside a label that takes the rotated size.
TEST(Label3DTest, RotatedTextFitsTheAutoSizedLabel)
{
    TLabel3D label;
    label.setFont(widgettest::crispFont(24));
    label.setCaption(QStringLiteral("HHHH"));
    label.setColor(clNavy);
    label.setFontColor(clYellow);
    label.setTextStyle(tsNone);
    const QFontMetrics metrics(label.font());
    // w and h are the upright text's advance and line height. The auto-sized label is expected to
    // swap them at 90 and 270 degrees and keep them at 180 and 360; diagonal angles have no
    // checked size.
    const int w = metrics.horizontalAdvance(label.Caption());
    const int h = metrics.height();
    const int upright = Mask(render(label, Qt::magenta), background).count();
    ASSERT_GT(upright, 100);

    const struct
    {
        int angle;
        std::optional<QSize> size;
    } cases[] = {{45, {}},  {90, QSize(h, w)},  {135, {}}, {180, QSize(w, h)},
                 {225, {}}, {270, QSize(h, w)}, {315, {}}, {360, QSize(w, h)}};
    for (const auto& c : cases) {
        label.setEscapement(c.angle);
        if (c.size) {
            EXPECT_EQ(label.size(), *c.size) << c.angle;
        }
        const int drawn = Mask(render(label, Qt::magenta), background).count();
        // Rotated glyphs gain or lose pixels in rounding, so the count may differ from the upright
        // one by less than 15%. With 1000 upright pixels, 851 to 1149 pass, and clipped text falls
        // below that.
        EXPECT_GT(drawn, upright * 85 / 100) << "text cut off at " << c.angle;
        EXPECT_LT(drawn, upright * 115 / 100) << c.angle;
    }
}

// At 90 degrees in a fixed 200-pixel square, the text is expected to be centred horizontally
// within 6 pixels and not pushed above the top edge.
TEST(Label3DTest, RotatedTextIsCentredInAFixedLabel)
{
    TLabel3D label;
    setUpPlain(label, QStringLiteral("HHHH"), QSize(200, 200));
    label.setTextStyle(tsNone);
    label.setEscapement(90);
    const QRect box = Mask(render(label, Qt::magenta), background).bounds();
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(box.center().x(), 100, 6);
    EXPECT_GE(box.top(), 0);
}

// Samples the middle of each edge, the centre, and the pixel at (1,1) just inside the corner.
// Because (1,1) must match the inside, a frame of width 1 covers only the outermost ring.
TEST(Label3DTest, BackgroundAndFrames)
{
    const QColor gray(128, 128, 128);
    const QColor white(255, 255, 255);
    const QColor blue(0, 0, 255);
    const QColor navy = background;
    const QColor magenta(255, 0, 255);
    // A transparent label leaves the magenta fill showing, and a border of width 0 draws nothing.
    // btDefault uses the border colour; recessed puts gray on the top and left and white on the
    // bottom and right, and raised does the reverse.
    const struct
    {
        const char* name;
        bool transparent;
        bool border;
        TBorderType type;
        int width;
        QColor top, left, bottom, right, inside;
    } cases[] = {
        {"opaque", false, false, btDefault, 1, navy, navy, navy, navy, navy},
        {"transparent", true, false, btDefault, 1, magenta, magenta, magenta, magenta, magenta},
        {"widthZero", false, true, btDefault, 0, navy, navy, navy, navy, navy},
        {"plain", false, true, btDefault, 1, blue, blue, blue, blue, navy},
        {"recessed", false, true, btRecessed, 1, gray, gray, white, white, navy},
        {"raised", true, true, btRaised, 1, white, white, gray, gray, magenta},
    };
    for (const auto& c : cases) {
        TLabel3D label;
        setUpPlain(label, QString(), QSize(40, 30));
        label.setTransparent(c.transparent);
        label.setBorder(c.border);
        label.setBorderType(c.type);
        label.setBorderWidth(c.width);
        // clBlue is set in every case, yet only the btDefault frame shows it.
        label.setBorderColor(clBlue);
        const QImage image = render(label, Qt::magenta);
        EXPECT_EQ(QColor(image.pixel(20, 0)), c.top) << c.name;
        EXPECT_EQ(QColor(image.pixel(0, 15)), c.left) << c.name;
        EXPECT_EQ(QColor(image.pixel(20, 29)), c.bottom) << c.name;
        EXPECT_EQ(QColor(image.pixel(39, 15)), c.right) << c.name;
        EXPECT_EQ(QColor(image.pixel(20, 15)), c.inside) << c.name;
        EXPECT_EQ(QColor(image.pixel(1, 1)), c.inside) << c.name;
    }
}

} // namespace

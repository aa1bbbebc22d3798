/*
 * Checks the gradient panel's bands, caption, range and defaults by rendering it into an image.
 * roundedRatio and expectedColumn predict each column's colour with their own arithmetic, and the
 * parameterised test compares every column at three heights against them. Other tests cover the
 * two-band split, rebuilding the bands after property changes, clamping NumberOfColors and where
 * the caption lands.
 */
#include "widgets/GradientPanel.h"
#include "Pixels.h"

#include "tests/support/PrintCase.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using widgettest::render;

// Reference rounding written differently from the widget's: |a*b| / |c| rounded half
// up on magnitudes, then the sign put back.
int roundedRatio(long long a, long long b, long long c)
{
    // Example: (1, 906, 255) gives num 906 and (1812 + 255) / 510 = 4; (-3, 1, 2) gives (6 + 2) /
    // 4 = 2 with the sign put back, so -2.
    const long long num = a * b;
    const long long magnitude = (2 * std::llabs(num) + std::llabs(c)) / (2 * std::llabs(c));
    return static_cast<int>(((num < 0) != (c < 0)) ? -magnitude : magnitude);
}

QColor expectedColumn(int x, int width, int bands, QColor s, QColor e)
{
    // With fewer than two bands the whole width takes the start colour, which also avoids dividing
    // by bands - 1 = 0.
    if (bands < 2)
        return s;
    // Band i covers x from round(i*width/bands) up to round((i+1)*width/bands) and takes step i of
    // bands - 1, so band 0 is s and the last band is e; for 255 bands band 0 is columns 0..3.
    for (int i = 0; i < bands; ++i) {
        if (x >= roundedRatio(i, width, bands) && x < roundedRatio(i + 1, width, bands)) {
            return QColor(s.red() + roundedRatio(i, e.red() - s.red(), bands - 1),
                          s.green() + roundedRatio(i, e.green() - s.green(), bands - 1),
                          s.blue() + roundedRatio(i, e.blue() - s.blue(), bands - 1));
        }
    }
    // Reached only for x outside 0..width-1, since the last band ends exactly at width.
    return QColor();
}

// leftColumn and rightColumn are the colours expected at the top-left and bottom-right pixels.
struct GradientCase
{
    const char* name;
    int bands;
    TColor begin;
    TColor end;
    TFillDirection direction;
    QColor leftColumn;
    QColor rightColumn;
};
QUENBY_PRINT_CASE_BY_NAME(GradientCase)

class GradientBands : public ::testing::TestWithParam<GradientCase>
{
};

// The confirmation screen's background at full size.
TEST_P(GradientBands, EveryColumnHasItsBandColour)
{
    const GradientCase& c = GetParam();
    TGradientPanel panel;
    panel.resize(906, 610);
    // A single space paints nothing (as the caption test checks), so only the gradient is
    // compared.
    panel.setCaption(QStringLiteral(" "));
    panel.setBeginColor(c.begin);
    panel.setEndColor(c.end);
    panel.setFillDirection(c.direction);
    panel.setNumberOfColors(c.bands);
    const QImage image = render(panel, Qt::magenta);

    EXPECT_EQ(QColor(image.pixel(0, 0)), c.leftColumn);
    EXPECT_EQ(QColor(image.pixel(905, 609)), c.rightColumn);
    // Right-to-left swaps the colours, so s is always the leftmost colour the reference starts
    // from.
    const QColor s = ColorToRGB(c.direction == fdLeftToRight ? c.begin : c.end);
    const QColor e = ColorToRGB(c.direction == fdLeftToRight ? c.end : c.begin);
    // Column where the top-row colour last changed, used to measure each band's width.
    int bandStart = 0;
    for (int x = 0; x < 906; ++x) {
        const QRgb top = image.pixel(x, 0);
        ASSERT_EQ(QColor(top), expectedColumn(x, 906, c.bands, s, e)) << "column " << x;
        // The middle and bottom rows must match the top row: bands are vertical stripes.
        ASSERT_EQ(image.pixel(x, 305), top) << "column " << x;
        ASSERT_EQ(image.pixel(x, 609), top) << "column " << x;
        if (x > 0 && top != image.pixel(x - 1, 0)) {
            // Bands are 3 or 4 pixels; two neighbours may share a colour and look like one.
            if (c.bands == 255) {
                EXPECT_TRUE(x - bandStart >= 3 && x - bandStart <= 8) << "band ending at " << x;
            }
            bandStart = x;
        }
    }
}

// With equal begin and end colours every column has the same colour, even when reversed.
INSTANTIATE_TEST_SUITE_P(
    Widths, GradientBands,
    ::testing::Values(
        GradientCase{"oneBand", 1, clGreen, clBtnFace, fdLeftToRight, QColor(0, 128, 0), QColor(0, 128, 0)},
        GradientCase{"twoBands", 2, clGreen, clBtnFace, fdLeftToRight, QColor(0, 128, 0), QColor(240, 240, 240)},
        GradientCase{"confirmation", 255, clGreen, clBtnFace, fdLeftToRight, QColor(0, 128, 0), QColor(240, 240, 240)},
        GradientCase{"reversed", 255, clGreen, clBtnFace, fdRightToLeft, QColor(240, 240, 240), QColor(0, 128, 0)},
        GradientCase{"errorScreen", 255, clMaroon, clBtnFace, fdLeftToRight, QColor(128, 0, 0), QColor(240, 240, 240)},
        GradientCase{"sameColours", 255, clTeal, clTeal, fdRightToLeft, QColor(0, 128, 128), QColor(0, 128, 128)}),
    [](const auto& info) { return std::string(info.param.name); });

// Green to the button face in two bands, without a caption.
void makeTwoBands(TGradientPanel& panel)
{
    // A height of 10 keeps each render small; only columns matter here.
    panel.resize(906, 10);
    panel.setCaption(QString());
    panel.setBeginColor(clGreen);
    panel.setEndColor(clBtnFace);
    panel.setNumberOfColors(2);
}

TEST(GradientPanelTest, TwoBandsSplitAtTheMiddle)
{
    TGradientPanel panel;
    makeTwoBands(panel);
    const QImage image = render(panel, Qt::magenta);
    // roundedRatio(1, 906, 2) is 453, so column 452 ends band 0 and 453 starts band 1.
    EXPECT_EQ(QColor(image.pixel(452, 5)), QColor(0, 128, 0));
    EXPECT_EQ(QColor(image.pixel(453, 5)), QColor(240, 240, 240));
}

// The bands are kept between paints; every change that moves them shows on the next one.
TEST(GradientPanelTest, BandsFollowEveryChangeAfterAFirstPaint)
{
    TGradientPanel panel;
    makeTwoBands(panel);
    // Each change is followed by a new render, so bands kept from an earlier paint would show the
    // old colour.
    EXPECT_EQ(QColor(render(panel, Qt::magenta).pixel(10, 5)), QColor(0, 128, 0));
    panel.setBeginColor(clRed);
    EXPECT_EQ(QColor(render(panel, Qt::magenta).pixel(10, 5)), QColor(255, 0, 0));
    panel.setFillDirection(fdRightToLeft);
    EXPECT_EQ(QColor(render(panel, Qt::magenta).pixel(10, 5)), QColor(240, 240, 240));
    panel.setNumberOfColors(1);
    // With one band and right-to-left the whole width takes the end colour, since the swap makes
    // it the start colour.
    EXPECT_EQ(QColor(render(panel, Qt::magenta).pixel(900, 5)), QColor(240, 240, 240));
    panel.setNumberOfColors(2);
    panel.setFillDirection(fdLeftToRight);
    panel.resize(100, 10);
    const QImage narrow = render(panel, Qt::magenta);
    // At 100 pixels the split moves to 50: column 49 is red, column 50 the button face.
    EXPECT_EQ(QColor(narrow.pixel(49, 5)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(narrow.pixel(50, 5)), QColor(240, 240, 240));
}

TEST(GradientPanelTest, NumberOfColorsIsClampedToItsRange)
{
    const struct
    {
        int given;
        int stored;
    } cases[] = {{0, 1}, {-7, 1}, {1, 1}, {128, 128}, {255, 255}, {256, 255}, {100000, 255}};
    for (const auto& c : cases) {
        TGradientPanel panel;
        panel.setNumberOfColors(c.given);
        EXPECT_EQ(panel.NumberOfColors(), c.stored) << c.given;
    }
}

TEST(GradientPanelTest, CaptionIsWrittenAtTextLeftAndTextTop)
{
    TGradientPanel panel;
    panel.resize(200, 60);
    panel.setBeginColor(clBlack);
    panel.setEndColor(clBlack);
    // A crisp font keeps the caption's pixels pure white, so they can be counted exactly.
    panel.setFont(widgettest::crispFont(20));
    panel.setFontColor(clWhite);

    panel.setCaption(QStringLiteral(" "));
    const QImage blank = render(panel, Qt::magenta);
    // All 12000 pixels stay black.
    EXPECT_EQ(widgettest::countColor(blank, Qt::black), 200 * 60) << "a single space paints nothing";

    const struct
    {
        int left, top;
    } positions[] = {{12, 5}, {40, 20}};
    panel.setCaption(QStringLiteral("W"));
    QRect previous;
    for (const auto& p : positions) {
        panel.setTextLeft(p.left);
        panel.setTextTop(p.top);
        const QImage image = render(panel, Qt::magenta);
        const QRect box = widgettest::Mask(image, Qt::black).bounds();
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(widgettest::countColor(image, Qt::white), widgettest::Mask(image, Qt::black).count())
            << "caption in the font colour on an untouched background";
        // The glyph's box may start up to 3 pixels right of TextLeft and up to 6 below TextTop.
        EXPECT_GE(box.left(), p.left);
        EXPECT_LE(box.left(), p.left + 3);
        EXPECT_GE(box.top(), p.top);
        EXPECT_LE(box.top(), p.top + 6);
        if (!previous.isEmpty()) {
            // The box moves by exactly the change in TextLeft and TextTop, (28, 15).
            EXPECT_EQ(box.topLeft() - previous.topLeft(), QPoint(40 - 12, 20 - 5));
        }
        previous = box;
    }
}

TEST(GradientPanelTest, DefaultsOfANewPanel)
{
    TGradientPanel panel;
    EXPECT_EQ(panel.size(), QSize(400, 25));
    EXPECT_EQ(panel.BeginColor(), clGray);
    EXPECT_EQ(panel.EndColor(), clBtnFace);
    EXPECT_EQ(panel.FillDirection(), fdLeftToRight);
    EXPECT_EQ(panel.NumberOfColors(), 255);
    EXPECT_EQ(panel.Caption(), QStringLiteral("TGradientPanel"));
    EXPECT_EQ(panel.TextLeft(), 12);
    EXPECT_EQ(panel.TextTop(), 5);
    EXPECT_FALSE(panel.AutoSize());
    EXPECT_TRUE(panel.font().bold());
}

} // namespace

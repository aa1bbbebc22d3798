/*
 * Checks the gauge's clamping, percentage and painting, then the state images, check marks, memo
 * lines and status panels of the standard controls through their accessors. The gauge tests set
 * the range before the progress and read back the stored value and percentage; the painting test
 * renders onto magenta and samples single pixels and a window around the centre.
 */
#include "widgets/Gauge.h"
#include "tests/widgets/Pixels.h"
#include "widgets/StdControls.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Gauge, LimitsEveryValueToItsRange)
{
    struct Case
    {
        int min;
        int max;
        int value;
        int stored;
        int percent;
    };
    // The percentage is taken within the range, e.g. 15 in 10..20 gives 50; extreme ints clamp to
    // the ends, and a range of 0..0 gives 0.
    const Case cases[] = {
        {0, 100, 61, 61, 61},        {0, 100, -5, 0, 0},
        {0, 100, 250, 100, 100},     {0, 100, INT_MIN, 0, 0},
        {0, 100, INT_MAX, 100, 100}, {10, 20, 15, 15, 50},
        {10, 20, 5, 10, 0},          {0, 0, 7, 0, 0}, // an empty range: no percentage to divide by
    };
    for (const Case& c : cases) {
        TGauge gauge;
        gauge.setMinValue(c.min);
        gauge.setMaxValue(c.max);
        gauge.setProgress(c.value);
        EXPECT_EQ(gauge.Progress(), c.stored) << c.min << ".." << c.max << " <- " << c.value;
        EXPECT_EQ(gauge.PercentDone(), c.percent) << c.min << ".." << c.max << " <- " << c.value;
    }
}

// Shrinking the maximum pulls a higher progress down to 50, and raising the minimum to 60 pushes
// it up again.
TEST(Gauge, NarrowingTheRangeMovesTheProgressIntoIt)
{
    TGauge gauge;
    gauge.setProgress(90);
    gauge.setMaxValue(50);
    EXPECT_EQ(gauge.Progress(), 50);
    gauge.setMinValue(60);
    EXPECT_EQ(gauge.Progress(), 60);
}

TEST(Gauge, PaintsTheDonePartInItsForegroundAndThePercentageInTheMiddle)
{
    TGauge gauge;
    // A one-pixel frame on each side leaves 200 inner columns, half of which are filled at 50.
    gauge.resize(202, 22);
    gauge.setForeColor(clYellow);
    gauge.setProgress(50);
    const QImage image = widgettest::render(gauge, Qt::magenta);
    // Inside the one-pixel frame: the left half yellow, the right half the white background.
    EXPECT_EQ(image.pixelColor(5, 3).rgb(), QColor(Qt::yellow).rgb());
    EXPECT_EQ(image.pixelColor(195, 3).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(Qt::black).rgb());
    // The text "50%" lies around the centre.
    int dark = 0;
    // A 42 by 14 window around the centre; more than 10 pixels with lightness under 100 count as
    // the drawn text.
    for (int x = 80; x < 122; ++x)
        for (int y = 4; y < 18; ++y)
            dark += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
    EXPECT_GT(dark, 10);
}

TEST(StdControls, TreeViewStateImagesAndCheckListMarks)
{
    TImageList images(16, 16);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.Add(red);
    TTreeView tree;
    tree.setStateImages(&images);
    EXPECT_EQ(tree.AddNode(QStringLiteral("a")), 0);
    EXPECT_EQ(tree.AddNode(QStringLiteral("b")), 1);
    // A new node has no state image (-1), an unknown node also gives -1, and an image index past
    // the list gives a null image.
    EXPECT_EQ(tree.StateIndex(0), -1);
    tree.setStateIndex(1, 0);
    EXPECT_EQ(tree.StateIndex(1), 0);
    EXPECT_EQ(tree.NodeText(1), QStringLiteral("b"));
    EXPECT_EQ(tree.StateIndex(5), -1); // no such node
    EXPECT_TRUE(images.Image(9).isNull());
    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);

    TCheckListBox list;
    EXPECT_EQ(list.AddItem(QStringLiteral("MATRIZ")), 0);
    EXPECT_FALSE(list.Checked(0));
    list.setChecked(0, true);
    EXPECT_TRUE(list.Checked(0));
    // An index past the end reads as unchecked instead of failing.
    EXPECT_FALSE(list.Checked(3));
    EXPECT_EQ(list.Items(0), QStringLiteral("MATRIZ"));

    TMemo memo;
    const std::vector<std::string> lines = {"-rw-r--r-- 1 ftp ftp 10 Jan 01 2024 a b", "", "\tx\r"};
    memo.setLines(lines);
    // Empty lines, tabs and a trailing CR all survive.
    EXPECT_EQ(memo.Lines(), lines); // raw lines come back unchanged
    EXPECT_EQ(memo.LineCount(), 3);

    TStatusBar bar;
    bar.addPanel(50, QStringLiteral("QuenbyUpdate"));
    bar.setPanelText(0, QStringLiteral("Conectando.."));
    // Text for a panel that doesn't exist is dropped and adds no panel.
    bar.setPanelText(4, QStringLiteral("ignored"));
    EXPECT_EQ(bar.PanelText(0), QStringLiteral("Conectando.."));
    EXPECT_EQ(bar.PanelCount(), 1);
}

} // namespace

/*
 * Checks the markup that a coloured TLabel3D reads from its caption: colour tags, tags that stay
 * as text, style tags, and the tones its 3D copies take from a tag's colour. Each label comes from
 * makeLabel with a black background and white text in a crisp font. Each is painted by render over
 * magenta and judged by pixel counts or masks against black. Labels with colouring off give the
 * reference counts and shapes that the marked labels are compared with.
 */
#include "Pixels.h"
#include "widgets/Label3D.h"

#include "tests/support/PrintCase.h"

#include <gtest/gtest.h>

namespace {

using widgettest::countColor;
using widgettest::Mask;
using widgettest::render;

// Matches the clBlack that makeLabel sets, so every pixel of another colour belongs to text or a
// copy.
const QColor background(0, 0, 0);
const QColor white(255, 255, 255);
const QColor red(255, 0, 0);

// Returns a new label that the caller owns, and every caller wraps it in a unique_ptr. Auto-size
// is off so that resize holds a fixed 160x50 box. tsNone draws no copies and the accelerator
// character is hidden, so only the caption's glyphs differ from the background. colored decides
// whether caption tags are read.
TLabel3D* makeLabel(const QString& caption, bool colored)
{
    auto* label = new TLabel3D;
    label->setAutoSize(false);
    label->resize(160, 50);
    label->setFont(widgettest::crispFont(30));
    label->setColor(clBlack);
    label->setFontColor(clWhite);
    label->setTextStyle(tsNone);
    label->setShowAccelChar(false);
    label->setColored(colored);
    label->setCaption(caption);
    return label;
}

// Pixel count of a caption drawn with colouring off, used as the expected size of one segment when
// it is drawn inside a marked caption.
int textPixels(const QString& caption)
{
    std::unique_ptr<TLabel3D> label(makeLabel(caption, false));
    return Mask(render(*label, Qt::magenta), background).count();
}

// Red pixels come from the first segment only and all lie left of the white ones.
TEST(Label3DMarkupTest, ColourTagsColourTheirSegment)
{
    // The counts for A and B alone serve as the expected red and white counts, since without
    // anti-aliasing a segment is expected to cover the same number of pixels wherever it sits.
    const int a = textPixels(QStringLiteral("A"));
    const int b = textPixels(QStringLiteral("B"));
    // redA says whether the first segment should come out red. The name is matched without regard
    // to case, and the $-hex form is expected to give the same red as the name.
    const struct
    {
        const char* caption;
        bool redA;
    } cases[] = {
        {"<c:Red>A</c>B", true},     {"<C:RED>A</C>B", true},
        {"<c:$0000FF>A</c>B", true}, {"<c:Nonsense>A</c>B", false}, // no such colour: the tag changes nothing
        {"<c:>A</c>B", false},       {"<c:clRed>A</c>B", false},    // "cl" is put in front of the name
    };
    for (const auto& c : cases) {
        std::unique_ptr<TLabel3D> label(makeLabel(QString::fromLatin1(c.caption), true));
        const QImage image = render(*label, Qt::magenta);
        const int reds = countColor(image, red);
        const int whites = countColor(image, white);
        // Any pixel that is neither black, red nor white fails here, so the two counts below cover
        // every drawn pixel.
        EXPECT_EQ(reds + whites, Mask(image, background).count()) << c.caption << ": only red and white";
        EXPECT_EQ(reds, c.redA ? a : 0) << c.caption;
        // When the tag has no effect, A keeps the white font colour, so all a + b pixels are
        // white.
        EXPECT_EQ(whites, c.redA ? b : a + b) << c.caption;
        if (c.redA) {
            // -1 and the image width lie outside every column, so a side with no pixels cannot
            // fail the check; the counts above already make sure both sides have pixels.
            int rightmostRed = -1;
            int leftmostWhite = image.width();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixel(x, y) == red.rgb())
                        rightmostRed = std::max(rightmostRed, x);
                    else if (image.pixel(x, y) == white.rgb())
                        leftmostWhite = std::min(leftmostWhite, x);
                }
            EXPECT_LT(rightmostRed, leftmostWhite) << c.caption;
        }
    }
}

// Text that is no tag is written as it stands, two pixels right of where plain text starts.
TEST(Label3DMarkupTest, UnknownTagsAreText)
{
    // A tag that is not known, a lone '<', and a doubled '<' before <i>, the only part expected to
    // be read as a tag.
    const char* captions[] = {"<x>", "a<b", "<<i>"};
    for (const char* caption : captions) {
        const QString text = QString::fromLatin1(caption);
        // The plain reference drops "<i>", so "<<i>" is compared with "<" and the other captions
        // with themselves.
        std::unique_ptr<TLabel3D> plain(makeLabel(QString(text).replace(QStringLiteral("<i>"), QString()), false));
        std::unique_ptr<TLabel3D> marked(makeLabel(text, true));
        const Mask expected(render(*plain, Qt::magenta), background);
        const Mask actual(render(*marked, Qt::magenta), background);
        // Guards against an empty render, which would let the shifted comparison pass with nothing
        // drawn.
        ASSERT_GT(expected.count(), 20) << caption;
        // expected.at(x - 2, y) reads the plain mask two columns to the left. at() gives false
        // outside the mask, so the two leftmost columns of the marked render must stay empty.
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x)
                ASSERT_EQ(actual.at(x, y), expected.at(x - 2, y)) << caption << " at " << x << "," << y;
    }
}

// crispFont is bold, so plain holds the bold HHH count. The marked label switches to the same font
// without bold, so <u> is measured against an unstyled reference and <B> has to add the boldness
// itself.
TEST(Label3DMarkupTest, StyleTagsChangeTheGlyphs)
{
    const int plain = textPixels(QStringLiteral("HHH"));
    std::unique_ptr<TLabel3D> label(makeLabel(QStringLiteral("<u>HHH</u>"), true));
    label->setFont([] {
        QFont f = widgettest::crispFont(30);
        f.setBold(false);
        return f;
    }());
    std::unique_ptr<TLabel3D> reference(makeLabel(QStringLiteral("HHH"), true));
    reference->setFont(label->font());
    const int regular = Mask(render(*reference, Qt::magenta), background).count();
    EXPECT_GT(Mask(render(*label, Qt::magenta), background).count(), regular) << "underline adds pixels";
    // The opening and closing tags differ in case, so tags are expected to match regardless of
    // case. Bold markup on the non-bold font should give exactly the bold font's pixels.
    label->setCaption(QStringLiteral("<B>HHH</b>"));
    EXPECT_EQ(Mask(render(*label, Qt::magenta), background).count(), plain) << "bold as the bold font";
}

// One copy colour check. The caption names a colour, style picks which copies are drawn, offset
// selects the copy whose lone pixels are checked, and expected is their colour.
struct ToneCase
{
    const char* name;
    TTextStyle style;
    const char* caption;
    int offset; // +1: the forward copy, -1: the backward copy
    QColor expected;
};
QUENBY_PRINT_CASE_BY_NAME(ToneCase)

class Label3DMarkupTones : public ::testing::TestWithParam<ToneCase>
{
};

// Colours named in the markup are lightened or darkened for the copies under the text.
TEST_P(Label3DMarkupTones, CopiesUseTheChangedColour)
{
    const ToneCase& c = GetParam();
    const int shift = 3;
    std::unique_ptr<TLabel3D> label(makeLabel(QString::fromLatin1(c.caption), true));
    // The background is olive, which none of the expected tones equals. The mask of the text alone
    // is taken against it before a style is set.
    label->setColor(clOlive);
    const QColor olive(128, 128, 0);
    const Mask text(render(*label, Qt::magenta), olive);
    ASSERT_GT(text.count(), 20);
    label->setTextStyle(c.style);
    label->setShift(shift);
    const QImage image = render(*label, Qt::magenta);
    int checked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // A pixel is checked only when the selected copy covers it and neither the opposite
            // copy nor the text does, so its colour can come from that copy alone. With shift 3
            // and offset -1, pixel (10,10) is checked when the text covers (13,13) but neither
            // (7,7) nor (10,10).
            const bool copyHere = text.at(x - c.offset * shift, y - c.offset * shift);
            const bool otherCopy = text.at(x + c.offset * shift, y + c.offset * shift);
            if (copyHere && !otherCopy && !text.at(x, y)) {
                ASSERT_EQ(QColor(image.pixel(x, y)), c.expected) << x << "," << y;
                ++checked;
            }
        }
    // Requires more than 20 checked pixels, so a style that draws no such copy cannot pass with
    // nothing checked.
    EXPECT_GT(checked, 20);
}

const QColor darkened(0, 2, 26);       // R 5, G 15, B 255 each divided by ten, half to even
const QColor lightened(230, 232, 255); // the same plus 230, kept at most 255

// Raised darkens the forward copy and recessed lightens it; light-raised does both, forward and
// backward. White darkens to 26 in each channel and stays 255 when lightened. The last case closes
// its tag before the text, so the copy falls back to the pure red that tsRaised uses without
// markup.
INSTANTIATE_TEST_SUITE_P(
    Copies, Label3DMarkupTones,
    ::testing::Values(ToneCase{"raised", tsRaised, "<c:$00FF0F05>H", 1, darkened},
                      ToneCase{"recessed", tsRecessed, "<c:$00FF0F05>H", 1, lightened},
                      ToneCase{"heavyRecessedFirst", tsHeavyRecessed, "<c:White>H", 1, QColor(255, 255, 255)},
                      ToneCase{"heavyRecessedSecond", tsHeavyRecessed, "<c:White>H", -1, QColor(26, 26, 26)},
                      ToneCase{"lightRaisedFirst", tsLightRaised, "<c:$00FF0F05>H", 1, darkened},
                      ToneCase{"lightRaisedSecond", tsLightRaised, "<c:$00FF0F05>H", -1, lightened},
                      ToneCase{"shadow", tsShadow, "<c:White>H", 1, QColor(26, 26, 26)},
                      ToneCase{"restoredCopyColour", tsRaised, "<c:White></c>H", 1, QColor(255, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

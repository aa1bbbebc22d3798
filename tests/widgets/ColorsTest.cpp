/*
 * Checks the colour and arithmetic helpers against fixed tables: conversion of plain and system
 * colours to QColor, parsing of colour names and $-hex text, MulDiv's rounding and overflow
 * results, and the markup helpers that shade a colour and split text into lines. Each test walks
 * an array of cases and prints the failing input beside every assertion.
 */
#include "widgets/Colors.h"
#include "widgets/LabelMarkup.h"
#include "widgets/MulDiv.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ColorsTest, ColorToRGBResolvesPlainAndSystemColours)
{
    struct Case
    {
        TColor color;
        int r, g, b;
    };
    // Plain colours keep red in the low byte, so 0x00123456 gives r 0x56, g 0x34, b 0x12; system
    // colours map to the fixed values listed, and an unknown one gives black.
    const Case cases[] = {
        {clRed, 255, 0, 0},          {clGreen, 0, 128, 0},         {clMaroon, 128, 0, 0},
        {clBlue, 0, 0, 255},         {clYellow, 255, 255, 0},      {0x00123456, 0x56, 0x34, 0x12},
        {clBtnFace, 240, 240, 240},  {clBtnShadow, 160, 160, 160}, {clBtnHighlight, 255, 255, 255},
        {clGrayText, 109, 109, 109}, {clWindowText, 0, 0, 0},      {clWindow, 255, 255, 255},
        {systemColor(200), 0, 0, 0}, // no such system colour
    };
    for (const Case& c : cases) {
        const QColor rgb = ColorToRGB(c.color);
        // std::hex prints the failing TColor in hex.
        EXPECT_EQ(rgb, QColor(c.r, c.g, c.b)) << std::hex << c.color;
    }
}

TEST(ColorsTest, IdentToColorReadsNamesAndHexText)
{
    struct Case
    {
        const char* text;
        bool ok;
        TColor value;
    };
    // Names need the cl prefix but match in any case; hex text uses the same low-byte-red order,
    // so "$0000FF" is red. Leading zeros don't count toward the 32-bit limit ("$000000000A" is
    // 10), all 32 bits set read as -1, while a 33rd bit, no digits, a non-hex digit, a space,
    // empty text, a name without prefix, a doubled prefix or decimal text are refused.
    const Case cases[] = {
        {"clRed", true, clRed},
        {"CLRED", true, clRed},
        {"clbtnface", true, clBtnFace},
        {"clWindowText", true, clWindowText},
        {"$0000FF", true, clRed},
        {"$00ff0000", true, clBlue},
        {"$FFFFFFFF", true, -1},
        {"$000000000A", true, 10},
        {"$1FFFFFFFF", false, 0}, // more than 32 bits
        {"$", false, 0},
        {"$12G4", false, 0},
        {"$ 12", false, 0},
        {"", false, 0},
        {"Red", false, 0},
        {"clclRed", false, 0},
        {"255", false, 0},
    };
    for (const Case& c : cases) {
        // The sentinel shows that a refused text leaves the output untouched.
        TColor out = 12345;
        EXPECT_EQ(IdentToColor(QString::fromLatin1(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 12345) << c.text;
    }
}

TEST(ColorsTest, MulDivRoundsHalvesAwayFromZero)
{
    struct Case
    {
        int a, b, c, expected;
    };
    // Halves round away from zero: 3/2 = 1.5 gives 2, -3/2 gives -2, 5/-2 = -2.5 gives -3, and
    // 1*906/255 = 3.55 gives 4. INT_MAX*INT_MAX needs a wider product, while a result outside int
    // or a zero divisor gives -1.
    const Case cases[] = {
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {1, -1, -2, 1},
        {3, 1, 2, 2},
        {-3, 1, 2, -2},
        {5, 1, -2, -3},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {1, 906, 255, 4},
        {2, 906, 255, 7},
        {254, 906, 255, 902},
        {255, 906, 255, 906},
        {127, 240, 254, 120},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the product needs 62 bits
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MAX, 2, 1, -1}, // result beyond 32 bits
        {7, 3, 0, -1},       // division by zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(ColorsTest, MarkupToneRoundsHalfToEvenAndCapsLightening)
{
    struct Case
    {
        TColor color;
        markup::Tone tone;
        TColor expected;
    };
    // The table expects Darken to give a tenth of each channel rounded half to even (5 to 0, 15 to
    // 2, 25 to 2, 35 to 4, 255 to 26) and Lighten to add 230 to that tenth, capped at 255 (250
    // gives 255, white stays white).
    const Case cases[] = {
        {rgbColor(5, 15, 25), markup::Tone::Darken, rgbColor(0, 2, 2)},
        {rgbColor(35, 44, 46), markup::Tone::Darken, rgbColor(4, 4, 5)},
        {rgbColor(5, 15, 25), markup::Tone::Lighten, rgbColor(230, 232, 232)},
        {clWhite, markup::Tone::Darken, rgbColor(26, 26, 26)},
        {clWhite, markup::Tone::Lighten, clWhite}, // 26 + 230 would wrap to 0
        {rgbColor(250, 0, 0), markup::Tone::Lighten, rgbColor(255, 230, 230)},
        {clBtnFace, markup::Tone::Darken, rgbColor(24, 24, 24)},
        {clRed, markup::Tone::AsNamed, clRed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markup::toneColor(c.color, c.tone), c.expected) << std::hex << c.color;
}

TEST(ColorsTest, MarkupLinesSplitAtEveryLineBreak)
{
    const struct
    {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\n", {"a"}},
        {"", {}},
    };
    // CR LF, a lone CR and a lone LF each end one line; a trailing break adds no empty line, and
    // empty text gives no lines.
    for (const auto& c : cases)
        EXPECT_EQ(markup::splitLines(QString::fromLatin1(c.text)), c.lines) << c.text;
}

} // namespace

/*
 * Converts between the form-file colour values declared in Colors.h and Qt colours. ColorToRGB
 * reads a plain colour from its low three bytes, red lowest. For a system colour it uses the low
 * byte as an index into a fixed table. IdentToColor turns either a colour name or "$" hexadecimal
 * text into a TColor. The two read-only tables here, namedColors and systemRgb, are the only data
 * the functions share.
 */
#include "widgets/Colors.h"

#include <array>
#include <cstdint>

namespace {

struct NamedColor
{
    const char* name;
    TColor value;
};

// Searched in this order with a case-insensitive comparison; clSilver and clLtGray, and clGray and
// clDkGray, share values but are distinct names, so each name still resolves.
constexpr NamedColor namedColors[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clLtGray", clLtGray},
    {"clDkGray", clDkGray},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clNone", clNone},
    {"clDefault", clDefault},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clHotLight", clHotLight},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuBar", clMenuBar},
};

// Gives the value of one hexadecimal digit in either letter case, or -1 for any other character.
int hexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Indexed by the system colour number; 25 is unused by Windows.
constexpr std::array<std::uint32_t, 31> systemRgb{{
    0xC8C8C8, // scroll bar
    0x000000, // desktop background
    0x99B4D1, // active caption
    0xBFCDDB, // inactive caption
    0xF0F0F0, // menu
    0xFFFFFF, // window
    0x646464, // window frame
    0x000000, // menu text
    0x000000, // window text
    0x000000, // caption text
    0xB4B4B4, // active border
    0xF4F7FC, // inactive border
    0xABABAB, // application workspace
    0x0078D7, // highlight
    0xFFFFFF, // highlight text
    0xF0F0F0, // button face
    0xA0A0A0, // button shadow
    0x6D6D6D, // grey text
    0x000000, // button text
    0x000000, // inactive caption text
    0xFFFFFF, // button highlight
    0x696969, // 3-D dark shadow
    0xE3E3E3, // 3-D light
    0x000000, // tooltip text
    0xFFFFE1, // tooltip background
    0x000000, // unused
    0x0066CC, // hot-tracked item
    0xB9D1EA, // active caption gradient
    0xD7E4F2, // inactive caption gradient
    0x0078D7, // menu highlight
    0xF0F0F0, // menu bar
}};

} // namespace

QColor ColorToRGB(TColor color)
{
    if (color < 0) {
        // A negative value has the high bit set, as systemColor produces; only its low byte picks
        // the entry, so clBtnFace (0x8000000F) reads index 15 and gives 240,240,240.
        const auto index = static_cast<std::uint32_t>(color) & 0xFFu;
        // Indexes 31 to 255 fall past the table and give black.
        if (index >= systemRgb.size())
            return QColor(0, 0, 0);
        const std::uint32_t rgb = systemRgb[index];
        // The table stores 0xRRGGBB, so red comes from the high byte here, the opposite of
        // TColor's layout.
        return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                      static_cast<int>(rgb & 0xFF));
    }
    // Plain values keep red in the low byte: clRed 0x0000FF gives 255,0,0. Bits above 23 are
    // dropped, so clNone 0x1FFFFFFF comes out white and clDefault 0x20000000 comes out black.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

bool IdentToColor(const QString& name, TColor& out)
{
    // Digits are gathered in 64 bits so that the 32-bit limit can be checked after each one. For
    // example, "$80000005" gives 0x80000005, which reads back as clWindow once cast to the signed
    // TColor.
    if (name.startsWith(QLatin1Char('$'))) {
        const QString digits = name.mid(1);
        // A lone "$" is rejected.
        if (digits.isEmpty())
            return false;
        std::uint64_t value = 0;
        for (const QChar ch : digits) {
            const int digit = hexDigit(ch);
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<std::uint64_t>(digit);
            // The text is rejected as soon as the value passes 32 bits; leading zeros are
            // accepted, since the value stays small.
            if (value > 0xFFFFFFFFu)
                return false;
        }
        out = static_cast<TColor>(static_cast<std::uint32_t>(value));
        return true;
    }
    for (const NamedColor& named : namedColors) {
        if (name.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) {
            out = named.value;
            return true;
        }
    }
    return false;
}

/*
 * Checks platform::toWindows1252 on UTF-8 input. Characters the code page has become its single
 * byte, and each valid character it lacks becomes one '?' whatever its length. Bytes that do not
 * form valid UTF-8, such as overlong forms, surrogates or a cut sequence, are copied unchanged.
 */
#include "platform/core/Windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case
{
    const char* name;
    std::string utf8;
    std::string expected;
};

TEST(Windows1252, EncodesWhatTheCodePageHasAndKeepsForeignBytes)
{
    const Case cases[] = {
        {"ascii and line breaks", "abc\r\n;", "abc\r\n;"},
        {"Latin-1 letters", "EXECUÇÃO é", "EXECU\xC7\xC3O \xE9"},
        {"the 0x80 row", "€‚…’“”–—™Ÿ", "\x80\x82\x85\x92\x93\x94\x96\x97\x99\x9F"},
        {"characters the code page lacks", "日本 \xC2\x81", "?? ?"},
        {"four-byte character", "a\xF0\x9F\x98\x80z", "a?z"},
        {"lone high byte kept", "caf\xE9", "caf\xE9"},
        {"sequence cut at the end kept", "x\xC3", "x\xC3"},
        {"overlong form kept byte by byte", "\xC0\xAF", "\xC0\xAF"},
        {"surrogate kept byte by byte", "\xED\xA0\x80", "\xED\xA0\x80"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::toWindows1252(c.utf8), c.expected) << c.name;
}

} // namespace

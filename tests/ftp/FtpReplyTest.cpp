/*
 * Tests for the FTP reply layer and the low-level helpers beneath it, most of them tables of cases
 * run under SCOPED_TRACE or as parameterized rows so that a failing row names itself. The
 * replyFrom helper plays the control connection: it hands readReply one line per call and reports
 * how many lines the parser took, so a test can show that a reply stops at its closing line and
 * leaves the next reply unread. The other tests feed exact strings or byte buffers straight to the
 * parsers, the line scanner, the input buffer, the socket error texts, the IPv4 check and the
 * status text builder, and compare exact results.
 */
#include "ftp/FtpReply.h"
#include "ftp/FtpErrors.h"
#include "ftp/FtpTypes.h"
#include "ftp/InputBuffer.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketErrors.h"
#include "tests/ftp/FtpClientTestSupport.h"

#include "tests/support/PrintCase.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace ftp;

namespace {

// Feeds lines to readReply as the control connection would.
TCommandReply replyFrom(std::vector<std::string> lines, std::size_t* used = nullptr)
{
    // Counts the lines handed out; once readReply returns it equals the number of lines the parser
    // consumed.
    std::size_t next = 0;
    TCommandReply reply = readReply([&]() -> std::string {
        // Running out of lines is reported as a graceful close, so a parser that reads past the
        // end of its reply fails with that exception instead of indexing out of range.
        if (next == lines.size())
            throw EConnClosedGracefully();
        return lines[next++];
    });
    if (used)
        *used = next;
    return reply;
}

// One row of the reply table: the raw lines, the expected numeric and three-character codes, the
// text of each line with its four-character prefix removed, and how many lines the parser must
// take.
struct ReplyCase
{
    const char* name;
    std::vector<std::string> lines;
    // 0 when the three characters are not digits, as in the "abc" rows, while TextCode still keeps
    // them.
    int code;
    std::string textCode;
    std::vector<std::string> text;
    std::size_t linesUsed;
};
QUENBY_PRINT_CASE_BY_NAME(ReplyCase)

const ReplyCase kReplies[] = {
    {"single", {"220 Ready"}, 220, "220", {"Ready"}, 1},
    {"continuation with stray line",
     {"220-Welcome", "second line", "220 Ready"},
     220,
     "220",
     {"Welcome", "nd line", "Ready"},
     3},
    {"blank lines skipped", {"", "   ", "\t", "230 Ok"}, 230, "230", {"Ok"}, 4},
    {"blank lines inside skipped", {"211-a", "", "211 b"}, 211, "211", {"a", "b"}, 3},
    {"short line ends reply", {"220-Hi", "220"}, 220, "220", {"Hi", ""}, 2},
    {"short stray line ends reply", {"220-Hi", "ab", "220 later"}, 220, "220", {"Hi", ""}, 2},
    {"end marker any case", {"abc-x", "ABC y", "ABC z"}, 0, "abc", {"x", "y"}, 2},
    {"non-numeric code", {"abc foo"}, 0, "abc", {"foo"}, 1},
    {"code only", {"226"}, 226, "226", {""}, 1},
    {"four characters", {"226 "}, 226, "226", {""}, 1},
    {"trimmed both ends", {"  250 Done  \r"}, 250, "250", {"Done"}, 1},
    {"other code's space line does not end", {"220-a", "230 b", "220 c"}, 220, "220", {"a", "b", "c"}, 3},
    {"dash later does not continue", {"220 a-b"}, 220, "220", {"a-b"}, 1},
    {"next reply stays unread", {"200 one", "201 two"}, 200, "200", {"one"}, 1},
};

class ReplyParsing : public testing::TestWithParam<ReplyCase>
{
};

// Worked row: {"220-Welcome", "second line", "220 Ready"} yields the middle text "nd line",
// because the first four characters of every line are dropped whether or not they form a code and
// a dash; "220 Ready" ends the reply, so 3 lines are used. A line shorter than four characters,
// such as "ab", also ends it, and the closing code is compared without regard to case ("abc-" ends
// at "ABC y").
TEST_P(ReplyParsing, CodeAndText)
{
    const ReplyCase& c = GetParam();
    std::size_t used = 0;
    // The line count is checked as well, so a parser that read on into the following "201 two"
    // would fail this row even with the right text.
    TCommandReply reply = replyFrom(c.lines, &used);
    EXPECT_EQ(reply.NumericCode, c.code);
    EXPECT_EQ(reply.TextCode, c.textCode);
    EXPECT_EQ(reply.Text, c.text);
    EXPECT_EQ(used, c.linesUsed);
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyParsing, testing::ValuesIn(kReplies),
                         [](const auto& info) { return testsupport::caseName(info.param.name); });

TEST(ReplyParsing, UnfinishedContinuationNeedsMoreLines)
{
    // A continuation with no closing line drains the source, so the helper's graceful-close
    // exception is what comes out of readReply.
    EXPECT_THROW(replyFrom({"220-a", "more text"}), EConnClosedGracefully);
}

TEST(ReplyCheck, AcceptedCodesAndMessage)
{
    // An empty accepted list accepts any code, 0 included; a non-empty list must contain the code.
    EXPECT_TRUE(replyCodeAccepted(0, {}));
    EXPECT_FALSE(replyCodeAccepted(0, {220}));
    EXPECT_TRUE(replyCodeAccepted(331, {230, 331}));
    EXPECT_FALSE(replyCodeAccepted(530, {230, 331}));
    EXPECT_TRUE(replyCodeAccepted(65536 + 220, {220})); // compared as 16-bit values
    EXPECT_EQ(replyMessage(replyFrom({"530 Login incorrect."})), "Login incorrect.\r\n");
    EXPECT_EQ(replyMessage(replyFrom({"550-No", "550 file"})), "No\r\nfile\r\n");
}

struct PasvCase
{
    std::string line;
    std::string host;
    int port; // -1: conversion error, -2: refused as out of range
};

TEST(PassiveReply, AddressAndPort)
{
    // Port is high*256+low: 19*256+137 = 5001, 4*256+1 = 1025, 1*256+2 = 258. Only the first group
    // of six numbers is used, so the second group in the "Mode" row is ignored (5*256+6 = 1286).
    // The leading '=' stays in the host, so host fields are carried over as text. A port field
    // that is not an integer (x, "2 ", a value too long to convert) raises EConvertError, while an
    // integer outside 0..255 (256, -1, 8388608) is refused with EProtocolReplyError.
    const PasvCase cases[] = {
        {"Entering Passive Mode (192,168,1,10,19,137).", "192.168.1.10", 5001},
        {"Entering Passive Mode 10,0,0,5,4,1", "10.0.0.5", 1025},
        {"127,0,0,1,0,21", "127.0.0.1", 21},
        {"Entering Passive Mode (127,0,0,1,255,255)", "127.0.0.1", 65535},
        {"=127,0,0,1,1,2", "=127.0.0.1", 258},
        {"Mode (1,2,3,4,5,6) and (7,8,9,10,11,12)", "1.2.3.4", 1286},
        {"Entering Passive Mode (127,0,0,1,x,1)", "", -1},
        {"Entering Passive Mode (127,0,0,1,1,2 )", "", -1},
        {"Entering Passive Mode (127,0,0,1)", "", -1},
        {"", "", -1},
        {"Entering Passive Mode (127,0,0,1,256,0)", "", -2},
        {"(127,0,0,1,100000000000000001,1)", "", -1},
        {"(127,0,0,1,8388608,0)", "", -2},
        {"Entering Passive Mode (127,0,0,1,-1,0)", "", -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The sentinel ports in the table select which exception the row expects.
        if (c.port == -1) {
            EXPECT_THROW(parsePassiveReply(c.line), EConvertError);
        } else if (c.port == -2) {
            EXPECT_THROW(parsePassiveReply(c.line), EProtocolReplyError);
        } else {
            PassiveAddress a = parsePassiveReply(c.line);
            EXPECT_EQ(a.host, c.host);
            EXPECT_EQ(a.port, c.port);
        }
    }
    try {
        // The conversion message quotes the exact field text, here "1x".
        parsePassiveReply("(127,0,0,1,1x,2)");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1x' is not a valid integer value");
    }
}

TEST(SizeReply, Values)
{
    // -1 means no usable size: a code other than 213, a text with no number, a value above
    // 2147483647, a multi-line reply or an empty text. The row "213 size 2048" shows that a
    // leading word before the number is accepted.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"213 1048576"}, 1048576},
        {{"213 size 2048"}, 2048},
        {{"550 No such file"}, -1},
        {{"213 abc"}, -1},
        {{"213 0"}, 0},
        {{"213 4294967296"}, -1},
        {{"213 2147483647"}, 2147483647},
        {{"213-x", "213 5"}, -1},
        {{"213"}, -1},
    };
    for (const auto& [lines, size] : cases) {
        SCOPED_TRACE(lines[0]);
        EXPECT_EQ(parseSizeReply(replyFrom(lines)), size);
    }
}

TEST(TextLines, Terminators)
{
    // CRLF, a lone LF and a lone CR each end a line, so "a\n\rb" is two terminators with an empty
    // line between them. A final terminator adds no empty line, and empty input gives no lines at
    // all.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        // A NUL is a byte like any other: the parser, not the split, judges the line.
        {std::string("a\nb\0c\n", 6), {"a", std::string("b\0c", 3)}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(splitTextLines(text), lines) << testing::PrintToString(text);
}

// With max 8 a line fits when its bytes before the LF, counting a CR, are at most 8: "abcdefg\r\n"
// is 7 plus CR and fits, while "abcdefgh\r\n" is 9 and is too long. Eight unterminated bytes still
// wait for a LF (NeedMore), but nine already exceed the limit. length leaves out the terminator
// and consumed includes it.
TEST(LineScanning, LengthLimit)
{
    struct Case
    {
        std::string buffered;
        LineScan result;
        std::size_t length;
        std::size_t consumed;
    };
    const std::size_t max = 8;
    const Case cases[] = {
        {"abc\r\nx", LineScan::Line, 3, 5},
        {"abc\nx", LineScan::Line, 3, 4},
        {"\n", LineScan::Line, 0, 1},
        {"abcdefgh\n", LineScan::Line, 8, 9},
        {"abcdefg\r\n", LineScan::Line, 7, 9},
        {"abcdefgh\r\n", LineScan::TooLong, 0, 0}, // the CR counts
        {"abcdefghi\n", LineScan::TooLong, 0, 0},
        {"abcdefgh", LineScan::NeedMore, 0, 0},
        {"abcdefghi", LineScan::TooLong, 0, 0},
        {"", LineScan::NeedMore, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffered);
        // Both outputs start at 0 and must still be 0 after any result other than Line.
        std::size_t length = 0, consumed = 0;
        EXPECT_EQ(scanLine(c.buffered, max, length, consumed), c.result);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(consumed, c.consumed);
    }
}

TEST(LineScanning, TakeLineByAction)
{
    struct Case
    {
        std::string buffered;
        TMaxLineAction action;
        const char* line; // nullptr: needs more bytes
        std::size_t consumed;
    };
    // With maSplit an overlong line is cut at exactly 8 bytes and only those 8 are consumed, so
    // for "abcdefgh\r\n" the CRLF stays buffered for the next call. With maException an incomplete
    // line gives an empty optional, and an overlong one throws.
    const Case cases[] = {
        {"abc\r\nx", maException, "abc", 5},      {"abcdefgh", maException, nullptr, 0},
        {"abcdefghij\n", maSplit, "abcdefgh", 8}, {"abcdefghi", maSplit, "abcdefgh", 8},
        {"abcdefgh\r\n", maSplit, "abcdefgh", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffered);
        auto taken = takeLine(c.buffered, 8, c.action);
        ASSERT_EQ(taken.has_value(), c.line != nullptr);
        if (taken) {
            EXPECT_EQ(taken->text, c.line);
            EXPECT_EQ(taken->consumed, c.consumed);
        }
    }
    EXPECT_THROW(takeLine("abcdefghi", 8, maException), EMaxLineLengthExceeded);
}

TEST(InputBuffering, KeepsOrderAcrossGrowthAndConsumption)
{
    // Each round appends through reserveTail and commit, then consumes a third of what is held, so
    // the buffer grows and drains at once: in round 0 the 1000 bytes lose 333 and 667 remain. The
    // front slice is compared before each consume and the whole remainder after it.
    InputBuffer buffer;
    std::string expected;
    for (int round = 0; round < 50; ++round) {
        std::string chunk(static_cast<std::size_t>(1000 + round * 37), static_cast<char>('a' + round % 26));
        std::copy(chunk.begin(), chunk.end(), buffer.reserveTail(chunk.size()));
        buffer.commit(chunk.size());
        expected += chunk;
        std::size_t take = expected.size() / 3;
        ASSERT_EQ(buffer.view().substr(0, take), std::string_view(expected).substr(0, take));
        buffer.consume(take);
        expected.erase(0, take);
        ASSERT_EQ(buffer.view(), expected);
    }
}

TEST(SocketErrorsText, Messages)
{
    // Messages are "Socket Error # N\r\n" followed by the text for the code and must match byte
    // for byte, the trailing space of the 10035 text included; an unknown code such as 12345 gets
    // nothing after the CRLF.
    const std::pair<int, const char*> cases[] = {
        {10061, "Socket Error # 10061\r\nConnection refused."},
        {10054, "Socket Error # 10054\r\nConnection reset by peer."},
        {11001, "Socket Error # 11001\r\nHost not found."},
        {10035, "Socket Error # 10035\r\nOperation would block. "},
        {10066, "Socket Error # 10066\r\nDirectory not empty"},
        {12345, "Socket Error # 12345\r\n"},
    };
    for (const auto& [code, message] : cases)
        EXPECT_STREQ(ESocketError(code).what(), message);
}

TEST(SocketErrorsText, SystemErrorsMapOntoWindowsCodes)
{
    // Each errno value must map to the socket error number that the message table above uses.
    const std::pair<int, int> cases[] = {
        {ECONNREFUSED, 10061}, {ECONNRESET, 10054},   {EADDRINUSE, 10048},   {ETIMEDOUT, 10060},
        {ENOTCONN, 10057},     {ECONNABORTED, 10053}, {EHOSTUNREACH, 10065}, {EWOULDBLOCK, 10035},
    };
    for (const auto& [err, code] : cases)
        EXPECT_EQ(platform::net::socketErrorFromErrno(err), code) << err;
}

TEST(HostRules, DottedAddresses)
{
    // Only four decimal parts of 0..255 pass; an empty part, a fifth part, a trailing space, a
    // letter or a four-digit part such as 0001 makes the text not dotted.
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},  {"0.0.0.0", true},    {"255.255.255.255", true}, {"192.168.0.300", false},
        {"1.2.3", false},     {"1.2.3.4.5", false}, {"1.2.3.", false},         {".1.2.3", false},
        {"localhost", false}, {"1..2.3", false},    {"1.2.3.4 ", false},       {"0001.2.3.4", false},
        {"", false},          {"a.b.c.d", false},
    };
    for (const auto& [text, dotted] : cases)
        EXPECT_EQ(platform::net::isDottedIPv4(text), dotted) << text;
}

TEST(StatusTexts, Defaults)
{
    // The host text appears only in the resolving and connecting texts; ftpReady passes its text
    // through unchanged, and hsStatusText with no text gives an empty string.
    EXPECT_EQ(statusText(hsResolving, "host"), "Resolving hostname host.");
    EXPECT_EQ(statusText(hsConnecting, "1.2.3.4"), "Connecting to 1.2.3.4.");
    EXPECT_EQ(statusText(hsConnected, "host"), "Connected.");
    EXPECT_EQ(statusText(hsDisconnecting), "Disconnecting.");
    EXPECT_EQ(statusText(hsDisconnected), "Disconnected.");
    EXPECT_EQ(statusText(ftpReady, "Transfer complete"), "Transfer complete");
    EXPECT_EQ(statusText(hsStatusText), "");
}

} // namespace

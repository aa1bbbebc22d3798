/*
 * Exercises the listing collection: guessing a layout from one line, loading lines under a chosen
 * layout, and the helpers that build or cache a listing. LoadList skips a first 'total' line and
 * blank lines. A line that fails to parse drops the items gathered before it, while the failure is
 * counted and its message kept. buildDirectoryListing reads the layout from the first line only
 * and applies it to every later line. Hooks may supply the collection, override the layout and
 * parse custom lines. The fixture pins today at 10 January 2026, 09:00.
 */
#include "ftp/FtpList.h"

#include "tests/ftp/DateTimeTestUtil.h"

#include <gtest/gtest.h>

using namespace ftp;
using testsupport::dateTime;

namespace {

using Lines = std::vector<std::string>;

// Collects file names in list order through Count and Items, so tests can compare whole listings
// at once.
Lines names(const TFtpListItems& list)
{
    Lines out;
    for (int i = 0; i < list.Count(); ++i) {
        out.push_back(list.Items(i).FileName);
    }
    return out;
}

// Builds a complete nine-column Unix line. Passing a month such as "Foo" makes the same line fail
// to parse, which the failure tests rely on.
std::string unixLine(const std::string& name, const std::string& month = "Jan")
{
    return "-rw-r--r-- 1 owner group 100 " + month + " 15 2024 " + name;
}

// Both lines use the aligned layout of the DOS parser tests, so each is detected as DOS on its
// own.
const std::string dosDirLine = "01-15-24  03:45PM       <DIR>          textil";
const std::string dosFileLine = "01-15-24  03:45PM              123456 Balcao.rar";

class FtpListLoad : public ::testing::Test
{
protected:
    // Fixed for every test here, so Unix lines that carry a time instead of a year get a year that
    // does not drift.
    platform::FixedClock m_clock{dateTime(2026, 1, 10, 9, 0)};
};

} // namespace

// With detail wanted, 'total' in any case, a bare mode string or a full Unix line counts as Unix.
// A short mode, an eleven-character mode or a c type is unknown. Both cases of DSK: give VAX. DOS
// needs dash or slash separators with a size of digits and commas, or <DIR> in either case. A
// dotted date, a letter in the size, a lone date, blank text or a bare name is unknown.
TEST_F(FtpListLoad, DetectsTheLayoutFromOneLine)
{
    const struct
    {
        std::string line;
        TFtpListFormat format;
    } cases[] = {
        {"total 12", TFtpListFormat::flfUnix},
        {"TOTAL 0", TFtpListFormat::flfUnix},
        {unixLine("a"), TFtpListFormat::flfUnix},
        {"drwxr-xr-x", TFtpListFormat::flfUnix},
        {"lrwxrwxrwx 1 root root 7 Jan 15 12:34 latest -> release", TFtpListFormat::flfUnix},
        {"drwxr-xr-x 2 ftp ftp 4096 Mar 03 2023 textil", TFtpListFormat::flfUnix},
        // Set-id letters where the owner's and group's execute letters go, the sticky letter
        // where the others' does, in either case; nowhere else.
        {"-rwsr-xr-x 1 root root 10 Jan 1 2020 x", TFtpListFormat::flfUnix},
        {"drwxrwsr-x 2 0 0 4096 Dec  1 10:00 compartilhado", TFtpListFormat::flfUnix},
        {"drwxrwxrwt 9 root root 4096 Jan 1 2020 tmp", TFtpListFormat::flfUnix},
        {"-rwSr-Sr-T 1 root root 10 Jan 1 2020 x", TFtpListFormat::flfUnix},
        {"-rwxr-xr-s 1 root root 10 Jan 1 2020 x", TFtpListFormat::flfUnknown},
        {"-rwtr-xr-x 1 root root 10 Jan 1 2020 x", TFtpListFormat::flfUnknown},
        {"-srwxr-xr-x 1 root root 10 Jan 1 2020 x", TFtpListFormat::flfUnknown},
        {"-rw-r--r", TFtpListFormat::flfUnknown},
        {"crw-r--r-- 1 root root 1, 3 Jan 1 2020 null", TFtpListFormat::flfUnknown},
        {"USER1:[DIR]FILE.TXT;1 DSK:", TFtpListFormat::flfVax},
        {"dsk:[x]", TFtpListFormat::flfVax},
        {dosDirLine, TFtpListFormat::flfDos},
        {dosFileLine, TFtpListFormat::flfDos},
        {"01/15/24  03:45PM       <dir>          textil", TFtpListFormat::flfDos},
        {"01-15-24  03:45PM                1,234 comma.rar", TFtpListFormat::flfDos},
        // A size that reaches into the directory-mark columns is not recognised.
        {"12-31-99  11:59PM  1,234,567 big file.rar", TFtpListFormat::flfUnknown},
        {"01-15-24  03:45PM              12a456 x.rar", TFtpListFormat::flfUnknown},
        {"01.15.24  03:45PM       <DIR>          textil", TFtpListFormat::flfUnknown},
        {"01-15-24", TFtpListFormat::flfUnknown},
        {"", TFtpListFormat::flfUnknown},
        {"   ", TFtpListFormat::flfUnknown},
        {"readme.txt", TFtpListFormat::flfUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TFtpListItems::CheckListFormat(c.line, true), c.format);
        // Without detail wanted, the answer is flfNoDetails for every line, whatever it looks
        // like.
        EXPECT_EQ(TFtpListItems::CheckListFormat(c.line, false), TFtpListFormat::flfNoDetails);
    }
}

TEST_F(FtpListLoad, SkipsALeadingTotalLineAndBlankLines)
{
    TFtpListItems list;
    // A new collection starts in the Unix layout, which is why LoadList is called here without
    // choosing one.
    ASSERT_EQ(list.ListFormat(), TFtpListFormat::flfUnix);
    // Empty lines and lines of only blanks or tabs are skipped wherever they stand. The items that
    // remain keep their raw line untouched.
    list.LoadList({"total 12", unixLine("a"), "", " \t ", unixLine("b"), "\t", unixLine("c")});
    EXPECT_EQ(names(list), (Lines{"a", "b", "c"}));
    EXPECT_EQ(list.Items(1).RawLine, unixLine("b"));
    EXPECT_EQ(list.FailedLineCount(), 0);
}

TEST_F(FtpListLoad, OnlyAFirstTotalLineIsSkipped)
{
    struct Case
    {
        TFtpListFormat format;
        Lines lines;
        Lines expected;
    };
    // Under flfNoDetails the 'total' line is kept as a name, and surrounding blanks are trimmed,
    // so "  x  " gives x.
    const Case cases[] = {
        // A later 'total' line fails and drops what came before it.
        {TFtpListFormat::flfUnix, {unixLine("a"), "total 3", unixLine("b")}, {"b"}},
        // A blank line before it makes the 'total' line an ordinary, failing line.
        {TFtpListFormat::flfUnix, {"", "total 3", unixLine("b")}, {"b"}},
        {TFtpListFormat::flfVax, {"total 3", unixLine("b")}, {"b"}},
        {TFtpListFormat::flfNoDetails, {"total 3", "  x  "}, {"total 3", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        TFtpListItems list;
        list.setListFormat(c.format);
        list.LoadList(c.lines);
        EXPECT_EQ(names(list), c.expected);
    }
}

// A failure clears what was gathered, but loading goes on. With bad, a, a short line and b, only b
// survives and two failures are counted. LastFailure is empty only when nothing failed.
TEST_F(FtpListLoad, AFailingLineDropsTheItemsBeforeIt)
{
    const struct
    {
        Lines lines;
        Lines expected;
        int failures;
    } cases[] = {
        {{unixLine("a"), unixLine("b"), unixLine("bad", "Foo"), unixLine("c"), unixLine("d")}, {"c", "d"}, 1},
        {{unixLine("a"), unixLine("bad", "Foo")}, {}, 1},
        {{unixLine("bad", "Foo"), unixLine("a"), "short line", unixLine("b")}, {"b"}, 2},
        {{unixLine("a"), unixLine("b")}, {"a", "b"}, 0},
    };
    for (const auto& c : cases) {
        TFtpListItems list;
        list.LoadList(c.lines);
        EXPECT_EQ(names(list), c.expected);
        EXPECT_EQ(list.FailedLineCount(), c.failures);
        EXPECT_EQ(list.LastFailure().empty(), c.failures == 0);
    }
}

// flfUnknown loads nothing and records a fixed message, while flfCustom without a handler fails
// every line. Once a handler is set, an exception it throws fails that line like any parse error,
// dropping a so only b and c stay.
TEST_F(FtpListLoad, FormatsWithoutRulesOfTheirOwn)
{
    TFtpListItems list;
    list.setListFormat(TFtpListFormat::flfUnknown);
    list.LoadList({"a", "b"});
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.LastFailure(), "Unknown FTP listing format");

    list.setListFormat(TFtpListFormat::flfCustom);
    list.LoadList({"a", "b"});
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FailedLineCount(), 2);

    list.OnParseCustomListFormat = [](TFtpListItem& item) {
        if (item.RawLine == "bad") {
            throw std::runtime_error("no");
        }
        item.FileName = "<" + item.RawLine + ">";
    };
    list.LoadList({"a", "bad", "b", "c"});
    EXPECT_EQ(names(list), (Lines{"<b>", "<c>"}));

    // No parsing at all: the items carry their line and the defaults.
    list.setListFormat(TFtpListFormat::flfNone);
    // flfNone does not skip a leading 'total' line either, so both lines become items.
    list.LoadList({"total 1", "raw line"});
    ASSERT_EQ(list.Count(), 2);
    const TFtpListItem& item = list.Items(1);
    EXPECT_EQ(item.RawLine, "raw line");
    EXPECT_EQ(item.FileName, "");
    EXPECT_EQ(item.Size, 0);
    EXPECT_EQ(item.ModifiedDate, 0.0);
    EXPECT_EQ(item.ItemType, TFtpItemType::File);
    EXPECT_EQ(item.OwnerPermissions, "???");
    EXPECT_EQ(item.GroupPermissions, "???");
    EXPECT_EQ(item.OtherPermissions, "???");
    EXPECT_EQ(item.LinkCount, 0);
    EXPECT_EQ(item.OwnerName, "????????");
    EXPECT_EQ(item.GroupName, "????????");
    EXPECT_EQ(item.LinkTarget, "");
}

TEST_F(FtpListLoad, ReloadingReplacesTheItems)
{
    TFtpListItems list;
    list.LoadList({unixLine("a"), unixLine("b")});
    // The second load starts from an empty collection rather than appending to the first.
    list.LoadList({unixLine("c")});
    EXPECT_EQ(names(list), (Lines{"c"}));
}

TEST_F(FtpListLoad, IndexOutsideTheItemsRaisesAListError)
{
    TFtpListItems list;
    list.LoadList({unixLine("a"), unixLine("b")});
    // For a two-item list, -1 and 2 (one past the last index) are both out of range, and the
    // message carries the index.
    for (int index : {-1, 2, 1000}) {
        try {
            (void)list.Items(index);
            ADD_FAILURE() << index;
        } catch (const EListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
}

// No lines give an empty Unix listing. The third DOS row parses even though alone it is unknown. A
// Unix line read under DOS rules gets the tail of the line as its name. Set-id modes detect as
// Unix in first or later position.
TEST_F(FtpListLoad, BuildsTheListingWithTheFirstLinesLayout)
{
    const struct
    {
        Lines lines;
        TFtpListFormat format;
        Lines expected;
    } cases[] = {
        {{}, TFtpListFormat::flfUnix, {}},
        {{"total 12", unixLine("a"), unixLine("b")}, TFtpListFormat::flfUnix, {"a", "b"}},
        {{dosDirLine, dosFileLine, "12-31-99  11:59PM  1,234,567 big file.rar"},
         TFtpListFormat::flfDos,
         {"textil", "Balcao.rar", "big file.rar"}},
        // Later lines are read with the first line's rules, whatever they look like.
        {{dosDirLine, unixLine("a")}, TFtpListFormat::flfDos, {"textil", "owner group 100 Jan 15 2024 a"}},
        {{"-rwsr-xr-x 1 root root 10 Jan 1 2020 x", unixLine("a")}, TFtpListFormat::flfUnix, {"x", "a"}},
        {{unixLine("a"), "-rwsr-xr-x 1 root root 10 Jan 1 2020 x"}, TFtpListFormat::flfUnix, {"a", "x"}},
        {{"USER1:[DIR] DSK: x"}, TFtpListFormat::flfVax, {}},
    };
    for (const auto& c : cases) {
        const auto list = buildDirectoryListing(c.lines);
        EXPECT_EQ(list->ListFormat(), c.format);
        EXPECT_EQ(names(*list), c.expected);
    }
}

TEST_F(FtpListLoad, ListingHooksAreHonoured)
{
    TFtpListHooks hooks;
    TFtpListItems* supplied = nullptr;
    std::string seenFirstLine;
    // The create hook replaces the collection the builder would make, and the pointer is kept to
    // prove the returned listing is that very object.
    hooks.OnCreateFTPList = [&](std::unique_ptr<TFtpListItems>& list) {
        list = std::make_unique<TFtpListItems>();
        supplied = list.get();
    };
    // The check hook sees the first line and the format already guessed, flfUnknown for "one", and
    // may overwrite it; here it switches to the custom parser.
    hooks.OnCheckListFormat = [&](const std::string& firstLine, TFtpListFormat& format) {
        seenFirstLine = firstLine;
        EXPECT_EQ(format, TFtpListFormat::flfUnknown);
        format = TFtpListFormat::flfCustom;
    };
    hooks.OnParseCustomListFormat = [](TFtpListItem& item) { item.FileName = item.RawLine + "!"; };
    const auto list = buildDirectoryListing({"one", "two"}, hooks);
    EXPECT_EQ(list.get(), supplied);
    EXPECT_EQ(seenFirstLine, "one");
    EXPECT_EQ(names(*list), (Lines{"one!", "two!"}));
}

TEST_F(FtpListLoad, CachedListingIsBuiltOnFirstReadAndDroppedOnDiscard)
{
    // The cache builds on its first get and ignores the lines of later gets until discard. After
    // that, the next get builds from the lines it is given.
    DirectoryListingCache cache;
    EXPECT_FALSE(cache.isBuilt());
    const TFtpListItems& first = cache.get({unixLine("a")});
    EXPECT_TRUE(cache.isBuilt());
    // Later reads return the same collection, untouched by other lines.
    const TFtpListItems& again = cache.get({unixLine("b"), unixLine("c")});
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(names(again), (Lines{"a"}));
    cache.discard();
    EXPECT_FALSE(cache.isBuilt());
    EXPECT_EQ(names(cache.get({unixLine("b"), unixLine("c")})), (Lines{"b", "c"}));
}

// Listings as other servers send them: set-id and sticky bits, names with runs of blanks.
TEST_F(FtpListLoad, ListingsFromOtherServers)
{
    // Expected shape of one parsed entry.
    struct Item
    {
        std::string name;
        TFtpItemType type;
        std::string permissions; // owner, group and other letters as sent
        std::string linkTarget;
    };
    const struct
    {
        const char* what;
        Lines lines;
        std::vector<Item> items;
    } cases[] = {
        {"set-gid folder first",
         {"drwxrwsr-x   2 0  0  4096 Dec  1 10:00 compartilhado", unixLine("a.rar")},
         {{"compartilhado", TFtpItemType::Directory, "rwxrwsr-x", ""}, {"a.rar", TFtpItemType::File, "rw-r--r--", ""}}},
        {"sticky folder and set-uid file later",
         {unixLine("a.rar"), "drwxrwxrwt 9 0 0 4096 Jan  1  2020 tmp", "-rwSr-Sr-T 1 0 0 10 Jan  1  2020 odd"},
         {{"a.rar", TFtpItemType::File, "rw-r--r--", ""},
          {"tmp", TFtpItemType::Directory, "rwxrwxrwt", ""},
          {"odd", TFtpItemType::File, "rwSr-Sr-T", ""}}},
        {"set-uid file first",
         {"-rwsr-xr-x   1 0  0  10 Jan  2  2026 setup.exe"},
         {{"setup.exe", TFtpItemType::File, "rwsr-xr-x", ""}}},
        {"double and trailing blanks in names",
         {"total 8", "-rw-r--r--   1 0  0  32768 Jan  2  2026 dois  espaços.txt",
          "-rw-r--r--   1 0  0  1 Jan  2 10:00 final  ", "-rw-r--r--   1 0  0  1 Jan  2  2026  lead"},
         {{"dois  espaços.txt", TFtpItemType::File, "rw-r--r--", ""},
          {"final  ", TFtpItemType::File, "rw-r--r--", ""},
          {" lead", TFtpItemType::File, "rw-r--r--", ""}}},
        {"link whose name and target have blanks",
         {"lrwxrwxrwx   1 0  0  7 Jan 15 12:34 my  link -> release  dir"},
         {{"my  link", TFtpItemType::SymbolicLink, "rwxrwxrwx", "release  dir"}}},
        {"line end characters are no part of the name",
         {"-rw-r--r-- 1 o g 1 Jan 15 12:34 tab\t\x01"},
         {{"tab", TFtpItemType::File, "rw-r--r--", ""}}},
    };
    // Each listing must detect as Unix and parse with no failure, printing the last failure
    // message if one occurs, before its items are compared one by one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = buildDirectoryListing(c.lines);
        EXPECT_EQ(list->ListFormat(), TFtpListFormat::flfUnix);
        EXPECT_EQ(list->FailedLineCount(), 0) << list->LastFailure();
        ASSERT_EQ(list->Count(), static_cast<int>(c.items.size()));
        for (int i = 0; i < list->Count(); ++i) {
            const TFtpListItem& item = list->Items(i);
            const Item& want = c.items[static_cast<std::size_t>(i)];
            EXPECT_EQ(item.FileName, want.name);
            EXPECT_EQ(item.ItemType, want.type);
            // The three permission fields joined give back the nine mode letters as sent, set-id
            // and sticky letters included.
            EXPECT_EQ(item.OwnerPermissions + item.GroupPermissions + item.OtherPermissions, want.permissions);
            EXPECT_EQ(item.LinkTarget, want.linkTarget);
        }
    }
}

// A NUL inside a line fails that line with a message instead of cutting the name short.
TEST_F(FtpListLoad, ALineWithANulByteFailsWithAMessage)
{
    // The two-argument string constructor keeps the NUL as the sixth character, where a plain C
    // string would end at it.
    const Lines lines{unixLine("a"), unixLine(std::string("b\0evil", 6)), unixLine("c")};
    const auto list = buildDirectoryListing(lines);
    EXPECT_EQ(names(*list), (Lines{"c"}));
    EXPECT_EQ(list->FailedLineCount(), 1);
    // The message shows the NUL as a backslash and a zero rather than embedding the byte.
    EXPECT_EQ(list->LastFailure(), "Invalid FTP listing line (NUL byte): " + unixLine("b\\0evil"));
}

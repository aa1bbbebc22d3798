#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ftp {

using platform::TDateTime;

enum class TFtpListFormat {
    flfNone = 0,
    flfDos = 1,
    flfUnix = 2,
    flfVax = 3,
    flfNoDetails = 4,
    flfUnknown = 5,
    flfCustom = 6,
};

enum class TFtpItemType {
    Directory = 0,
    File = 1,
    SymbolicLink = 2,
};

// Raised by Items() for a position outside the collection; escapes to the caller.
class EListError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raised while parsing one line; LoadList catches it and applies its line-failure rule.
class EInvalidFtpListingFormat : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One entry of a directory listing. The defaults are what an entry holds before its line is parsed.
struct TFtpListItem
{
    std::string RawLine;
    std::string FileName;
    std::int64_t Size = 0;
    TDateTime ModifiedDate = 0;
    TFtpItemType ItemType = TFtpItemType::File;
    std::string OwnerPermissions = "???";
    std::string GroupPermissions = "???";
    std::string OtherPermissions = "???";
    int LinkCount = 0;
    std::string OwnerName = "????????";
    std::string GroupName = "????????";
    std::string LinkTarget;
};

// Parses one item whose RawLine is set; throwing makes the line fail.
using TParseCustomListFormatEvent = std::function<void(TFtpListItem& item)>;

// The parsed lines of one listing, in listing order.
class TFtpListItems
{
public:
    TFtpListItems() = default;
    TFtpListItems(const TFtpListItems&) = delete;
    TFtpListItems& operator=(const TFtpListItems&) = delete;
    virtual ~TFtpListItems() = default;

    int Count() const { return static_cast<int>(m_items.size()); }
    // Throws EListError "List index out of bounds (<index>)" outside 0..Count()-1.
    const TFtpListItem& Items(int index) const;

    TFtpListFormat ListFormat() const { return m_format; }
    void setListFormat(TFtpListFormat format) { m_format = format; }

    // The layout a listing has, judged from one line; details off always gives flfNoDetails.
    static TFtpListFormat CheckListFormat(std::string_view line, bool details);

    // Rebuilds the collection from the lines with the current ListFormat. A line that fails
    // to parse empties the collection and the work goes on with the next line.
    void LoadList(const std::vector<std::string>& lines);

    // Diagnostics of the last LoadList: how many lines failed and the message of the last one.
    int FailedLineCount() const { return m_failedLines; }
    const std::string& LastFailure() const { return m_lastFailure; }

    TParseCustomListFormatEvent OnParseCustomListFormat;

private:
    void parseLine(TFtpListItem& item) const;

    std::vector<TFtpListItem> m_items;
    TFtpListFormat m_format = TFtpListFormat::flfUnix;
    int m_failedLines = 0;
    std::string m_lastFailure;
};

// Line parsers behind LoadList, usable on their own; they throw EInvalidFtpListingFormat.
// Unix (and VAX) lines: dates without a year are placed relative to platform::now().
void parseUnixListLine(TFtpListItem& item);
// DOS lines: an unreadable date leaves ModifiedDate 0 and does not fail.
void parseDosListLine(TFtpListItem& item);

// The client's hooks around building its listing; each is skipped when empty.
struct TFtpListHooks
{
    // May supply the collection object before one is created.
    std::function<void(std::unique_ptr<TFtpListItems>& list)> OnCreateFTPList;
    // May change the format detected from the first line.
    std::function<void(const std::string& firstLine, TFtpListFormat& format)> OnCheckListFormat;
    TParseCustomListFormatEvent OnParseCustomListFormat;
};

// Builds a listing from the lines of a List: format from the first line (details on), then LoadList.
// No lines give an empty collection. Never throws for bad lines.
std::unique_ptr<TFtpListItems> buildDirectoryListing(const std::vector<std::string>& listLines,
                                                     const TFtpListHooks& hooks = {});

// The client's cached DirectoryListing: built on the first get() after a List, the same
// object afterwards, dropped by discard() (which every List calls).
class DirectoryListingCache
{
public:
    const TFtpListItems& get(const std::vector<std::string>& listLines, const TFtpListHooks& hooks = {});
    void discard() { m_listing.reset(); }
    bool isBuilt() const { return m_listing != nullptr; }

private:
    std::unique_ptr<TFtpListItems> m_listing;
};

} // namespace ftp

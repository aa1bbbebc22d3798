#include "ftp/FtpList.h"

namespace ftp {

const TFtpListItem& TFtpListItems::Items(int index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    return m_items[static_cast<std::size_t>(index)];
}

TFtpListFormat TFtpListItems::CheckListFormat(std::string_view, bool details)
{
    return details ? TFtpListFormat::flfUnknown : TFtpListFormat::flfNoDetails;
}

void TFtpListItems::LoadList(const std::vector<std::string>&)
{
    m_items.clear();
}

void TFtpListItems::parseLine(TFtpListItem&) const {}

void parseUnixListLine(TFtpListItem&) {}
void parseDosListLine(TFtpListItem&) {}

std::unique_ptr<TFtpListItems> buildDirectoryListing(const std::vector<std::string>&, const TFtpListHooks&)
{
    return std::make_unique<TFtpListItems>();
}

const TFtpListItems& DirectoryListingCache::get(const std::vector<std::string>& listLines, const TFtpListHooks& hooks)
{
    if (!m_listing) {
        m_listing = buildDirectoryListing(listLines, hooks);
    }
    return *m_listing;
}

} // namespace ftp

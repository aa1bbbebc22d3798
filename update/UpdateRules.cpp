/*
 * Holds the fixed table of product lines and the rules the update run applies to them: reading FTP
 * directory listings, deciding whether a remote file differs from the local one, checking
 * downloaded names, and building the paths and extraction command for a replacement. pairListing
 * matches raw listing lines to parsed items in order. remoteFileDiffers compares timestamps to the
 * minute. replacementFor turns a table entry and an executable path into the Replacement that
 * ArchiveReplacer consumes.
 */
#include "update/UpdateRules.h"

#include "platform/core/Paths.h"
#include "platform/core/Text.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace update {

const std::vector<ProductLine>& productLines()
{
    // The table is built once on the first call and returned by reference. Only the MultiCompany
    // entry uses 'e' and has no trailing quote, matching replacementFor, which closes the quote
    // only for the other kinds.
    static const std::vector<ProductLine> lines = {
        {LineKind::MultiCompany,
         "multempresa",
         "textil/multempresa",
         {"textil", "multempresa"},
         0,
         "Grupex.rar",
         "Grupex.old",
         "\\winrar\\WinRAR.exe e -o+ Grupex.rar ",
         true},
        {LineKind::Headquarters,
         "matriz",
         "textil/matriz",
         {"matriz", nullptr},
         1,
         "BalcaoLoja.rar",
         "BalcaoLoja.old",
         "\\winrar\\WinRAR.exe x -o+ BalcaoLoja.rar *.exe \"",
         false},
        {LineKind::Branches,
         "filiais",
         "lanovira/filiais",
         {"lanovira", "filiais"},
         2,
         "Balcao.rar",
         "Balcao.old",
         "\\winrar\\WinRAR.exe x -o+ Balcao.rar *.exe \"",
         false},
        {LineKind::Factory,
         "fabrica",
         "lanovira/fabrica",
         {"fabrica", nullptr},
         1,
         "BalcaoF.rar",
         "Balcao.old",
         "\\winrar\\WinRAR.exe x -o+ BalcaoF.rar *.exe \"",
         false},
        {LineKind::Payroll,
         "folha",
         "lanovira/folha",
         {"folha", nullptr},
         1,
         "Holerite.rar",
         "Holerite.old",
         "\\winrar\\WinRAR.exe x -o+ Holerite.rar *.exe \"",
         false},
    };
    return lines;
}

std::string lastListingToken(std::string_view line)
{
    // Codes 1 to 32 plus NUL are trimmed, so tabs and line ends are removed as well as spaces.
    const std::string controls = [] {
        std::string s;
        for (int c = 1; c <= 32; ++c)
            s += static_cast<char>(c);
        s += '\0';
        return s;
    }();
    const std::string s = platform::trimmed(line, controls);
    // The name is taken as the token after the last space, so a name containing spaces keeps only
    // its final word, and at most 1000 characters are kept; from "... 512 Balcao.rar" it returns
    // "Balcao.rar".
    const std::size_t blank = s.rfind(' ');
    if (blank == std::string::npos)
        return s;
    return platform::trimmed(std::string_view(s).substr(blank, 1000), controls);
}

std::string minuteText(platform::TDateTime value)
{
    const platform::DateParts d = platform::decodeDate(value);
    const platform::TimeParts t = platform::decodeTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d", d.day, d.month, d.year, t.hour, t.minute);
    return buf;
}

bool remoteFileDiffers(const std::string& localName, platform::TDateTime remoteDate)
{
    // This one name is never reported as changed.
    if (localName == "Arquivos_dlls")
        return false;
    // A missing file or unreadable time falls back to platform::today(), which counts as differing
    // unless the remote stamp formats to the same minute.
    platform::TDateTime local = platform::today();
    std::error_code ec;
    const auto native = platform::toNativePath(localName);
    if (!localName.empty() && std::filesystem::exists(native, ec)) {
        const auto stamp = std::filesystem::last_write_time(native, ec);
        if (!ec)
            local = platform::fromFileTime(stamp);
    }
    // Comparing the formatted text ignores seconds, so times within the same minute count as
    // equal.
    return minuteText(local) != minuteText(remoteDate);
}

bool isSafeDownloadName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127)
            return false;
        switch (c) {
        case '/':
        case '\\':
        case ':': // also catches drive letters
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool isSummaryLine(std::string_view rawLine)
{
    // Blank lines count as summary lines; otherwise the line must be TOTAL, then at least one
    // blank, then only digits, as in "total 48".
    const std::string t = platform::trimmed(rawLine, std::string_view(" \t\r\n\f\v", 6));
    if (t.empty())
        return true;
    if (platform::upperAscii(t.substr(0, 5)) != "TOTAL")
        return false;
    const std::string rest = platform::trimmed(std::string_view(t).substr(5), " \t");
    return !rest.empty() && rest.size() < t.size() - 5 && rest.find_first_not_of("0123456789") == std::string::npos;
}

PairedListing pairListing(const std::vector<std::string>& rawLines, const ftp::TFtpListItems& items)
{
    PairedListing out;
    int next = 0;
    for (const std::string& raw : rawLines) {
        ListingEntry e{raw, nullptr, -1};
        // The search resumes after the last matched item, so items are matched in order and each
        // at most once; an unmatched line keeps a null item and index -1.
        for (int j = next; j < items.Count(); ++j) {
            if (items.Items(j).RawLine == raw) {
                e.item = &items.Items(j);
                e.itemIndex = j;
                next = j + 1;
                break;
            }
        }
        // Only the first unmatched line that is not a summary line is recorded.
        if (!e.item && !isSummaryLine(raw) && !out.firstUnreadableLine)
            out.firstUnreadableLine = raw;
        out.entries.push_back(std::move(e));
    }
    return out;
}

std::string directoryPart(std::string_view path)
{
    // ':' counts as a separator, so a drive-relative path such as C:prog.exe gives C:.
    const std::size_t sep = path.find_last_of("\\/:");
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

Replacement replacementFor(const ProductLine& line, const std::string& winRarBaseDir, const std::string& exePath)
{
    Replacement r;
    r.archive = line.archive;
    if (line.kind == LineKind::MultiCompany) {
        r.executable = "Grupex.exe";
        r.backup = "Grupex.old";
        // Grupex always extracts into the current directory, using names relative to it.
        r.commandLine = winRarBaseDir + line.commandText + ".\\";
        return r;
    }
    const std::string dir = directoryPart(exePath);
    r.executable = exePath;
    r.backup = dir + line.backupName;
    r.commandLine = winRarBaseDir + line.commandText + (dir.empty() ? std::string(".\\") : dir) + "\"";
    return r;
}

std::string executablePathFromMarker(std::string_view caption)
{
    // Without the marker, find returns npos and the whole caption is returned.
    const std::size_t at = caption.find(" - Será");
    return std::string(caption.substr(0, at));
}

} // namespace update

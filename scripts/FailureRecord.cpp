/*
 * Builds the file name of a failure record, puts an error header in front of a failed script's
 * lines and writes those lines to disk. The name comes from a date, a time and an entry name, with
 * the characters that would act as path separators turned into "-". The header and the script are
 * one vector of lines, which saveFailureRecord encodes and writes in a single pass; any failure to
 * open, flush or close the file raises EFailureRecordError.
 */
#include "scripts/FailureRecord.h"

#include "platform/core/LocaleFormat.h"
#include "platform/core/Windows1252.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace scripts {

namespace {

// Takes the text by value and returns the changed copy, so callers can pass their own strings
// unchanged.
std::string replaced(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Lines of a text split at CR LF, LF or CR; a final line break starts no further line.
std::vector<std::string> messageLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // Empty text still yields one empty line, so the header always holds a message line. For
    // "a\r\nb\n" the result is "a", "b"; for "\n" it is just "".
    if (!line.empty() || lines.empty())
        lines.push_back(std::move(line));
    return lines;
}

} // namespace

// The reason is kept apart from the "file: reason" message so a caller can show it without the
// path.
EFailureRecordError::EFailureRecordError(const std::string& fileName, const std::string& reason)
    : std::runtime_error(fileName + ": " + reason), m_reason(reason)
{}

std::string failureRecordName(const std::string& date, const std::string& time, const std::string& entry)
{
    // For example, an entry "dir/x.sql" gives "... dir-x.sql.TXT", which keeps the record in the
    // current directory.
    return "SCRIPT_ERRO_DT_" + replaced(date, '/', '-') + "_HR_" + replaced(time, ':', '-') + " " +
           replaced(entry, '/', '-') + ".TXT";
}

std::string failureRecordName(platform::TDateTime moment, const std::string& entry)
{
    return failureRecordName(platform::shortDateText(moment), platform::longTimeText(moment), entry);
}

void prependFailureHeader(std::vector<std::string>& script, const std::string& message)
{
    // Two opening lines, one line per message line, then three closing lines: a one-line message
    // makes six lines in all.
    std::vector<std::string> header = {"/* ERRO: ", " "};
    for (std::string& line : messageLines(message))
        header.push_back(std::move(line));
    header.insert(header.end(), {" ", ".....  */", " "});
    // Inserted at the front, so the header and the script keep their own order.
    script.insert(script.begin(), header.begin(), header.end());
}

void saveFailureRecord(const std::filesystem::path& file, const std::vector<std::string>& lines)
{
    const auto fail = [&](int error) {
        // An errno of zero means the stream gave no system reason, so a generic text is used.
        throw EFailureRecordError(file.string(), error ? std::strerror(error) : "write failed");
    };
    // Cleared first so a value left by an earlier call is not reported as this file's reason.
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        fail(errno);
    for (const std::string& line : lines) {
        const std::string encoded = platform::toWindows1252(line);
        out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
        out.write("\r\n", 2);
    }
    errno = 0;
    // Flushing before the check lets buffered write failures surface while errno still belongs to
    // them.
    out.flush();
    if (!out)
        fail(errno);
    out.close();
    // Closing writes out what remains in the buffer and can fail on its own, so it is checked
    // separately.
    if (out.fail())
        fail(errno);
}

} // namespace scripts

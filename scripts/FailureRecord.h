#pragma once

// The failure record: a text file in the current directory holding the error of a failed update
// script and the whole script as it ran. Its presence blocks every later start of the program
// until somebody removes it.

#include "platform/core/DateTime.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace scripts {

// The record could not be written; the message gives the file and the system's reason.
class EFailureRecordError : public std::runtime_error
{
public:
    EFailureRecordError(const std::string& fileName, const std::string& reason);
    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};

// "SCRIPT_ERRO_DT_" + date + "_HR_" + time + " " + entry + ".TXT", with every "/" of the date and
// every ":" of the time replaced by "-". A "/" in the entry would put the file into another
// directory, so it becomes "-" as well.
std::string failureRecordName(const std::string& date, const std::string& time, const std::string& entry);
// The same from a moment in the user's short date and long time formats.
std::string failureRecordName(platform::TDateTime moment, const std::string& entry);

// Puts the six comment lines in front of the script; an error message holding line breaks
// occupies one line per line of its own.
void prependFailureHeader(std::vector<std::string>& script, const std::string& message);

// Writes the lines in Windows-1252, each ended by CR LF, replacing a file of the same name.
// Raises EFailureRecordError when the file cannot be written completely.
void saveFailureRecord(const std::filesystem::path& file, const std::vector<std::string>& lines);

} // namespace scripts

#pragma once

#include "scripts/SqlScriptParser.h"

#include <string>
#include <vector>

namespace parsertest {

// One row of a splitting table: a script and what the splitter reports for it, one entry
// per event ("stmtDML INSERT ..." for a statement, "error <message> [<text>] @<line>" for a
// splitting error).
struct SplitCase
{
    const char* name;
    std::string script;
    std::vector<std::string> events;
};

// Collects the events of a parser as readable strings.
class EventLog
{
public:
    // With pauseOnError the log behaves like the script runner: a splitting error stops.
    explicit EventLog(scripts::TSqlScriptParser& parser, bool pauseOnError = false);

    std::vector<std::string> events;
    // Line position of each statement handed on, in order.
    std::vector<int> lines;
};

// Splits a script text (LF or CR LF line breaks) with a fresh parser and returns its events.
std::vector<std::string> splitEvents(const std::string& script);

} // namespace parsertest

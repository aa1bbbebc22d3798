/*
 * Turns parser callbacks into strings for the tests. EventLog installs OnParse and OnError on a
 * parser it does not own, so the parser must stay alive while it runs. splitEvents runs a fresh
 * parser over one script and returns what was logged.
 */
#include "tests/scripts/ParserTestSupport.h"

namespace parsertest {

using scripts::TSqlScriptParser;
using scripts::TSqlStatementKind;

EventLog::EventLog(TSqlScriptParser& parser, bool pauseOnError)
{
    parser.OnParse = [this, &parser](TSqlStatementKind kind, const std::string& text) {
        events.push_back(std::string(scripts::statementKindName(kind)) + " " + text);
        // Read inside the callback, lineIndex gives the line of the statement just handed on.
        lines.push_back(parser.lineIndex());
    };
    parser.OnError = [this, &parser, pauseOnError](const std::string& error, const std::string& text, int line) {
        events.push_back("error " + error + " [" + text + "] @" + std::to_string(line));
        if (pauseOnError)
            parser.setPaused(true);
    };
}

std::vector<std::string> splitEvents(const std::string& script)
{
    TSqlScriptParser parser;
    EventLog log(parser);
    parser.setScript(scripts::splitScriptLines(script));
    parser.start();
    return log.events;
}

} // namespace parsertest

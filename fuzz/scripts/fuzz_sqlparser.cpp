// Feeds arbitrary text to the splitter as a script, the way the runner drives it: one
// parser for several runs, pausing on splitting errors and resuming. INPUT files come from
// memory so that no run touches the disk.
#include "scripts/SqlScriptParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool pauseOnError = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    scripts::TSqlScriptParser parser;
    parser.OnParse = [&parser](scripts::TSqlStatementKind kind, const std::string&) {
        if (kind == scripts::TSqlStatementKind::stmtUNK || kind == scripts::TSqlStatementKind::stmtEMPTY)
            std::abort(); // never handed on
        if (parser.terminator().empty())
            std::abort();
    };
    parser.OnError = [&parser, pauseOnError](const std::string&, const std::string&, int line) {
        if (line < 0)
            std::abort();
        if (pauseOnError)
            parser.setPaused(true);
    };
    parser.setInputLoader([](const std::string& name) {
        if (name.size() % 3 == 0)
            throw std::runtime_error("Cannot open file \"" + name + "\".");
        // The file holds its own name as a line and names a further file, so nested INPUT gets exercised.
        return std::vector<std::string>{"SELECT 1 FROM A;", name, "INPUT " + name + "x;"};
    });

    parser.setScript(scripts::splitScriptLines(text));
    parser.start();
    for (int i = 0; i < 4 && parser.paused(); ++i)
        parser.resume();
    // A second run through the same parser, as for the next script of a database.
    parser.setScript(scripts::splitScriptLines(text.substr(text.size() / 2)));
    parser.start();
    return 0;
}

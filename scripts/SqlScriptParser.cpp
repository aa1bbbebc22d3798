#include "scripts/SqlScriptParser.h"

#include <stdexcept>

namespace scripts {

struct TSqlScriptParser::State
{
    std::vector<std::string> script;
    std::string terminator = ";";
    bool paused = false;
    std::vector<std::string> tokens;
    int lineIndex = 0;
    int scriptPos = 0;
    InputLoader loader;
};

const char* statementKindName(TSqlStatementKind) { return "stmtUNK"; }
TSqlStatementKind classifyStatement(const std::vector<std::string>&) { return TSqlStatementKind::stmtERR; }
std::vector<std::string> splitScriptLines(std::string_view) { return {}; }

TSqlScriptParser::TSqlScriptParser() : m_state(std::make_unique<State>()) {}
TSqlScriptParser::~TSqlScriptParser() = default;
TSqlScriptParser::TSqlScriptParser(TSqlScriptParser&&) noexcept = default;
TSqlScriptParser& TSqlScriptParser::operator=(TSqlScriptParser&&) noexcept = default;

const std::vector<std::string>& TSqlScriptParser::script() const { return m_state->script; }
void TSqlScriptParser::setScript(std::vector<std::string> lines) { m_state->script = std::move(lines); }
const std::string& TSqlScriptParser::terminator() const { return m_state->terminator; }
void TSqlScriptParser::setTerminator(std::string terminator)
{
    if (terminator.empty())
        throw std::invalid_argument("empty statement terminator");
    m_state->terminator = std::move(terminator);
}
bool TSqlScriptParser::paused() const { return m_state->paused; }
void TSqlScriptParser::setPaused(bool paused) { m_state->paused = paused; }
void TSqlScriptParser::start() {}
void TSqlScriptParser::resume() {}
void TSqlScriptParser::run() {}
const std::vector<std::string>& TSqlScriptParser::tokens() const { return m_state->tokens; }
int TSqlScriptParser::lineIndex() const { return m_state->lineIndex; }
int TSqlScriptParser::scriptLinePosition() const { return m_state->scriptPos; }
bool TSqlScriptParser::readingInput() const { return false; }
std::string TSqlScriptParser::pendingText() const { return {}; }
void TSqlScriptParser::setInputLoader(InputLoader loader) { m_state->loader = std::move(loader); }

} // namespace scripts

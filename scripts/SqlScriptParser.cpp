#include "scripts/SqlScriptParser.h"

#include "platform/core/Paths.h"
#include "scripts/SqlScriptParserText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace scripts {

namespace {

// Nested INPUT files deeper than this are refused rather than followed.
constexpr std::size_t maxInputDepth = 32;

std::vector<std::string> loadInputFile(const std::string& fileName)
{
    std::ifstream in(platform::toNativePath(fileName), std::ios::binary);
    if (!in) {
        const int err = errno;
        throw std::runtime_error("Cannot open file \"" + fileName + "\". " + std::strerror(err));
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw std::runtime_error("Cannot read file \"" + fileName + "\".");
    return splitScriptLines(text);
}

std::string stripQuotes(std::string name)
{
    if (!name.empty() && (name.front() == '\'' || name.front() == '"'))
        name.erase(0, 1);
    if (!name.empty() && (name.back() == '\'' || name.back() == '"'))
        name.pop_back();
    return name;
}

} // namespace

// Lines of one INPUT file. Files sit on a stack: the top one is read first, and when it
// runs out reading goes on with the file (or script) that named it.
struct InputSource
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    int id = 0;
    std::vector<std::string> chain; // file names from the outermost INPUT down to this one

    bool exhausted() const { return pos >= lines.size(); }
};

struct TSqlScriptParser::State
{
    std::vector<std::string> script;
    std::string terminator = ";";
    bool paused = false;
    InputLoader loader = loadInputFile;

    // Work buffer: consumed text is dropped by moving `off`, and the dead prefix is erased
    // only once it outweighs the rest, so eating a long statement stays linear.
    std::string buf;
    std::size_t off = 0;

    std::size_t scriptPos = 0;
    std::vector<InputSource> inputs;
    int nextInputId = 1;
    bool fromInput = false;
    int lastSourceId = 0; // 0: the script
    std::vector<std::string> lastChain;

    // The statement being assembled.
    std::vector<std::string> tokens;
    std::string text;
    int lineIndex = 0;
    int stmtSourceId = 0;
    std::vector<std::string> stmtChain;
    bool block = false;
    bool inSingle = false;
    bool inDouble = false;
    bool inComment = false;

    std::size_t left() const { return buf.size() - off; }
    bool blank() const { return std::all_of(buf.begin() + static_cast<std::ptrdiff_t>(off), buf.end(), isBlankChar); }
    bool inputsLeft() const
    {
        return std::any_of(inputs.begin(), inputs.end(), [](const InputSource& s) { return !s.exhausted(); });
    }
    void trimLeft()
    {
        while (off < buf.size() && isBlankChar(buf[off]))
            ++off;
    }
    void consume(std::size_t count) { off += std::min(count, left()); }
    void compact()
    {
        if (off == buf.size()) {
            buf.clear();
            off = 0;
        } else if (off > buf.size() / 2) {
            buf.erase(0, off);
            off = 0;
        }
    }

    bool fetch();
    bool skipLeadingComments(const ErrorEvent& onError);
    bool takeToken();
    void finishToken(std::size_t start, std::size_t end);
    void complete(std::size_t start, std::size_t at);
    void assemble(const ErrorEvent& onError);
    void loadInput(const ErrorEvent& onError);
};

// Appends CR LF and the next line until a non-blank character arrives or every source is
// exhausted. Returns whether anything was appended. May move text inside the buffer.
bool TSqlScriptParser::State::fetch()
{
    compact();
    bool any = false;
    for (;;) {
        while (!inputs.empty() && inputs.back().exhausted())
            inputs.pop_back();
        const std::string* line = nullptr;
        if (!inputs.empty()) {
            InputSource& src = inputs.back();
            line = &src.lines[src.pos++];
            fromInput = true;
            lastSourceId = src.id;
            lastChain = src.chain;
        } else if (scriptPos < script.size()) {
            line = &script[scriptPos++];
            fromInput = false;
            lastSourceId = 0;
            lastChain.clear();
        } else {
            return any;
        }
        buf += "\r\n";
        buf += *line;
        any = true;
        if (!std::all_of(line->begin(), line->end(), isBlankChar))
            return true;
    }
}

// Drops comments standing before the statement. Returns false after "Invalid Comment".
bool TSqlScriptParser::State::skipLeadingComments(const ErrorEvent& onError)
{
    trimLeft();
    while (left() >= 2 && buf.compare(off, 2, "/*") == 0) {
        std::size_t searched = 0; // relative to off: text already searched for "*/"
        std::size_t close;
        while ((close = buf.find("*/", off + (searched > 0 ? searched - 1 : 0))) == std::string::npos) {
            searched = left();
            if (!fetch()) {
                // Nothing can close it: drop it, or a loop without a pausing handler would
                // meet the same comment forever.
                buf.clear();
                off = 0;
                if (onError)
                    onError("Invalid Comment", std::string(), lineIndex);
                return false;
            }
        }
        off = close + 2;
        trimLeft();
        if (left() == 0)
            fetch();
        trimLeft();
    }
    return true;
}

void TSqlScriptParser::State::finishToken(std::size_t start, std::size_t end)
{
    while (end < buf.size() && isBlankChar(buf[end]))
        ++end;
    const std::string_view raw(buf.data() + start, end - start);
    text += raw;
    const std::string_view trimmed = trimBlanks(raw);
    if (!trimmed.empty()) {
        tokens.emplace_back(trimmed);
        const std::string word = upperAscii(trimmed);
        if (tokens.size() == 2 && terminator == ";" && (word == "PROCEDURE" || word == "TRIGGER")) {
            const std::string first = upperAscii(tokens[0]);
            if (first == "CREATE" || first == "ALTER")
                block = true;
        }
        if (block && word == "END;") {
            tokens.back().resize(3);
            tokens.emplace_back(";");
        }
        if (block && tokens.size() == 4 && (word == "ACTIVE;" || word == "INACTIVE;") &&
            upperAscii(tokens[0]) == "ALTER" && upperAscii(tokens[1]) == "TRIGGER") {
            tokens.back().pop_back();
            tokens.emplace_back(";");
        }
    }
    off = end;
}

void TSqlScriptParser::State::complete(std::size_t start, std::size_t at)
{
    const bool byBlockRule = block;
    if (block) {
        if (!text.empty())
            text.pop_back();
        block = false;
    }
    text.append(buf, start, at - start);
    std::string token = upperAscii(trimBlanks(std::string_view(buf.data() + start, at - start)));
    off = at;
    // A body closed by "END;" has its ";" inside the last token already; nothing stands at
    // this position to be skipped, and skipping anyway would eat the next statement's first
    // character.
    if (!byBlockRule)
        consume(terminator.size());
    if (!token.empty())
        tokens.push_back(std::move(token));
}

// Takes one token from the front of the buffer. Returns true when the statement is complete.
bool TSqlScriptParser::State::takeToken()
{
    const std::size_t start = off;
    const std::size_t n = buf.size();
    std::size_t i = off;
    while (i < n) {
        if (!inSingle && !inDouble && !inComment) {
            if (!block && buf.compare(i, terminator.size(), terminator) == 0) {
                complete(start, i);
                return true;
            }
            if (block) {
                const std::size_t k = tokens.size();
                if (k >= 2 && tokens[k - 1] == ";" && upperAscii(tokens[k - 2]) == "END") {
                    complete(start, i);
                    return true;
                }
                if (k == 5 && tokens[4] == ";" && upperAscii(tokens[0]) == "ALTER" &&
                    upperAscii(tokens[1]) == "TRIGGER") {
                    const std::string state = upperAscii(tokens[3]);
                    if (state == "ACTIVE" || state == "INACTIVE") {
                        complete(start, i);
                        return true;
                    }
                }
            }
        }
        const char c = buf[i];
        bool ends = false;
        if (!inSingle && !inDouble && c == '/') {
            if (i + 1 < n && buf[i + 1] == '*')
                inComment = true;
            else if (inComment && i > off && buf[i - 1] == '*')
                inComment = false;
        }
        if (!inComment) {
            if (c == ' ' && !inSingle && !inDouble) {
                ends = true;
            } else if (c == '"' && !inSingle) {
                ends = inDouble;
                inDouble = !inDouble;
            } else if (c == '\'' && !inDouble) {
                ends = inSingle;
                inSingle = !inSingle;
            }
        }
        ++i;
        if (ends)
            break;
    }
    finishToken(start, i);
    return false;
}

void TSqlScriptParser::State::assemble(const ErrorEvent& onError)
{
    tokens.clear();
    text.clear();
    block = false;
    if (blank())
        fetch();
    if (!fromInput)
        lineIndex = static_cast<int>(std::min<std::size_t>(scriptPos, std::numeric_limits<int>::max()));
    if (!skipLeadingComments(onError))
        return;
    stmtSourceId = lastSourceId;
    stmtChain = lastChain;
    inSingle = inDouble = inComment = false;
    for (;;) {
        if (left() == 0) {
            if (!fetch())
                return;
        } else if (takeToken()) {
            return;
        }
    }
}

TSqlScriptParser::TSqlScriptParser() : m_state(std::make_unique<State>()) {}
TSqlScriptParser::~TSqlScriptParser() = default;
TSqlScriptParser::TSqlScriptParser(TSqlScriptParser&&) noexcept = default;
TSqlScriptParser& TSqlScriptParser::operator=(TSqlScriptParser&&) noexcept = default;

const std::vector<std::string>& TSqlScriptParser::script() const
{
    return m_state->script;
}
void TSqlScriptParser::setScript(std::vector<std::string> lines)
{
    m_state->script = std::move(lines);
}
const std::string& TSqlScriptParser::terminator() const
{
    return m_state->terminator;
}

void TSqlScriptParser::setTerminator(std::string terminator)
{
    // An empty terminator would match everywhere and never consume anything.
    if (terminator.empty())
        throw std::invalid_argument("empty statement terminator");
    m_state->terminator = std::move(terminator);
}

bool TSqlScriptParser::paused() const
{
    return m_state->paused;
}
void TSqlScriptParser::setPaused(bool paused)
{
    m_state->paused = paused;
}
const std::vector<std::string>& TSqlScriptParser::tokens() const
{
    return m_state->tokens;
}
int TSqlScriptParser::lineIndex() const
{
    return m_state->lineIndex;
}
int TSqlScriptParser::scriptLinePosition() const
{
    return static_cast<int>(m_state->scriptPos);
}
bool TSqlScriptParser::readingInput() const
{
    return m_state->fromInput;
}
std::string TSqlScriptParser::pendingText() const
{
    return m_state->buf.substr(m_state->off);
}

void TSqlScriptParser::setInputLoader(InputLoader loader)
{
    m_state->loader = loader ? std::move(loader) : InputLoader(loadInputFile);
}

void TSqlScriptParser::start()
{
    State& s = *m_state;
    s.scriptPos = 0;
    s.inputs.clear();
    s.fromInput = false;
    s.lastSourceId = 0;
    s.lastChain.clear();
    // Text left by a stopped run belongs to the script (and maybe the database) before;
    // running it at the head of this one would be wrong.
    s.buf.clear();
    s.off = 0;
    s.paused = false;
    run();
}

void TSqlScriptParser::resume()
{
    m_state->paused = false;
    run();
}

void TSqlScriptParser::run()
{
    State& s = *m_state;
    while ((s.scriptPos < s.script.size() || !s.blank() || s.inputsLeft()) && !s.paused) {
        s.assemble(OnError);
        const TSqlStatementKind kind = classifyStatement(s.tokens);
        switch (kind) {
        case TSqlStatementKind::stmtEMPTY:
            break;
        case TSqlStatementKind::stmtSET: {
            std::string setting;
            for (std::size_t i = 1; i < s.tokens.size(); ++i) {
                if (i > 1)
                    setting += ' ';
                setting += s.tokens[i];
            }
            if (OnParse)
                OnParse(kind, setting);
            break;
        }
        case TSqlStatementKind::stmtTERM: {
            const std::string term = s.tokens[2];
            if (OnParse)
                OnParse(kind, term);
            s.terminator = term;
            break;
        }
        case TSqlStatementKind::stmtINPUT:
            s.loadInput(OnError);
            break;
        case TSqlStatementKind::stmtERR:
            if (OnError)
                OnError("Invalid statement", s.text, s.lineIndex);
            break;
        default:
            if (OnParse)
                OnParse(kind, s.text);
            break;
        }
    }
}

void TSqlScriptParser::State::loadInput(const ErrorEvent& onError)
{
    State& s = *this;
    const std::string name = stripQuotes(s.tokens[1]);
    std::string error;
    const auto sameName = [&](const std::string& other) { return upperAscii(other) == upperAscii(name); };
    if (std::any_of(s.stmtChain.begin(), s.stmtChain.end(), sameName))
        error = "INPUT file \"" + name + "\" is already being read";
    else if (s.stmtChain.size() >= maxInputDepth)
        error = "INPUT files nested too deeply at \"" + name + "\"";
    InputSource src;
    if (error.empty()) {
        try {
            src.lines = s.loader(name);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (!error.empty()) {
        if (onError)
            onError(error, s.text, s.lineIndex);
        return;
    }
    src.id = s.nextInputId++;
    src.chain = s.stmtChain;
    src.chain.push_back(name);
    // The file's lines follow the source that named it: after files named earlier on the
    // same line, before the rest of a file that names another.
    auto pos = s.inputs.end();
    if (s.stmtSourceId == 0) {
        pos = s.inputs.begin();
    } else {
        const auto owner = std::find_if(s.inputs.begin(), s.inputs.end(),
                                        [&](const InputSource& in) { return in.id == s.stmtSourceId; });
        if (owner != s.inputs.end())
            pos = owner + 1;
    }
    s.inputs.insert(pos, std::move(src));
}

} // namespace scripts

/*
 * Turns the text of a mode file into argument vectors in one pass over its characters, then checks
 * each stage's program against a fixed list. A refusal at either step gives no pipeline at all,
 * never a shortened one. Reading the file is kept apart from parsing it, so the parser needs only
 * text.
 */
#include "platform/language/ApertiumMode.h"

#include <array>
#include <fstream>
#include <sstream>

namespace pelmora {

namespace {

// The programs a mode may run: Apertium's stream processors. Anything else in a mode file is
// refused rather than run.
constexpr std::array<std::string_view, 14> knownPrograms{
    "lt-proc",          "apertium-tagger",   "apertium-pretransfer", "apertium-transfer",
    "apertium-interchunk", "apertium-postchunk", "lrx-proc",          "cg-proc",
    "lsx-proc",         "rtx-proc",          "apertium-anaphora",    "apertium-wblank-attach",
    "apertium-wblank-detach", "apertium-posttransfer"};

bool isKnownProgram(std::string_view name) {
    for (std::string_view known : knownPrograms)
        if (known == name) return true;
    return false;
}

// The cast keeps bytes above 127 from reaching isalnum as negative values, which would be
// undefined.
bool isPlain(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
           c == '/' || c == '+' || c == ',' || c == '=' || c == ':';
}

}  // namespace

// For example, "lt-proc 'a b.bin' | lrx-proc $2 c.bin" gives {lt-proc, -z, a b.bin} and {lrx-proc,
// -z, c.bin}.
std::optional<std::vector<ArgumentVector>> parseApertiumMode(std::string_view text) {
    std::vector<ArgumentVector> stages(1);
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (c == '|') {
            if (stages.back().empty()) return std::nullopt;
            stages.emplace_back();
            ++i;
        } else if (c == '\'') {
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            // Quoted text is taken as it stands: spaces, "|" and "$1" inside the quotes stay part
            // of this one argument.
            stages.back().emplace_back(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '$') {
            if (i + 1 >= text.size()) return std::nullopt;
            if (text[i + 1] == '1')
                stages.back().emplace_back("-n");
            else if (text[i + 1] != '2')
                return std::nullopt;
            i += 2;
        } else if (isPlain(c)) {
            std::size_t end = i;
            while (end < text.size() && isPlain(text[end])) ++end;
            stages.back().emplace_back(text.substr(i, end - i));
            i = end;
        } else {
            return std::nullopt;  // redirections, substitutions, variables
        }
    }
    // Refuses empty text and a trailing "|"; with the check at each "|", it guarantees that
    // front() and begin() + 1 below exist.
    if (stages.back().empty()) return std::nullopt;
    for (ArgumentVector& stage : stages) {
        if (!isKnownProgram(stage.front())) return std::nullopt;
        stage.insert(stage.begin() + 1, "-z");
    }
    return stages;
}

std::optional<std::vector<ArgumentVector>> readApertiumModeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) return std::nullopt;
    return parseApertiumMode(text.str());
}

}  // namespace pelmora

/*
 * Reads mode file names into pairs of normalised language sides and picks the pair that best
 * serves a request. Each name is split at its dash, and each half is read as a code with an
 * optional region. A search parses the requested identifiers, scores both sides of every direction
 * and keeps the highest score. Norwegian and Malay codes are folded alike when names are read and
 * when requests are matched, so the two must change together.
 */
#include "platform/language/ApertiumPairs.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/language/LanguageTag.h"

namespace pelmora {

namespace {

bool isLetters(std::string_view text, std::size_t from, std::size_t to) {
    // An empty range counts as no letters, so "en_" is refused for its missing region.
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (!std::isalpha(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// How well a side serves an identifier's parts: 0 not at all, 1 by its language, 2 by its
// exact regional variant.
int fit(const ApertiumSide& side, const LanguageTag& tag) {
    if (tag.language.empty()) return 0;
    std::string language = tag.language;
    // Sides were stored under the folded codes, so the request must be folded too or it would
    // never equal them.
    if (language == "no" || language == "nn") language = "nb";
    if (language == "zlm") language = "ms";
    if (side.language != language) return 0;
    if (side.region.empty()) return 1;
    // A regional side serves only its own region: "pt_BR" fits a Brazilian request with 2 but a
    // plain "pt" with 0, while a side without a region fits both with 1.
    return side.region == tag.region ? 2 : 0;
}

}  // namespace

std::filesystem::path defaultApertiumModes() {
    return "/usr/share/apertium/modes";
}

std::optional<ApertiumSide> readApertiumCode(std::string_view code) {
    const std::size_t underscore = code.find('_');
    const std::size_t end = underscore == std::string_view::npos ? code.size() : underscore;
    if (end < 2 || end > 3 || !isLetters(code, 0, end)) return std::nullopt;
    std::string region;
    if (underscore != std::string_view::npos) {
        if (!isLetters(code, underscore + 1, code.size()) || code.size() - underscore - 1 != 2)
            return std::nullopt;
        region = upper(code.substr(underscore + 1));
    }
    ApertiumSide side;
    const std::string raw = lower(code.substr(0, end));
    const LanguageTag tag = parseLanguageTag(raw);
    if (tag.language.empty()) return std::nullopt;
    side.language = tag.language;
    if (side.language == "no" || side.language == "nn") {
        // Only codes that already mean "nb" count as unfolded: "nno" and "no" are marked, so a
        // search can prefer a real "nob" mode.
        side.folded = raw != "nob" && raw != "nb";
        side.language = "nb";
    } else if (side.language == "zlm") {
        side.language = "ms";
    }
    side.region = region;
    return side;
}

std::optional<ApertiumDirection> readApertiumMode(std::string_view mode) {
    const std::size_t dash = mode.find('-');
    // Exactly one dash is allowed, so a name with a further suffix, such as "eng-spa-x", is no
    // direction.
    if (dash == std::string_view::npos || mode.find('-', dash + 1) != std::string_view::npos)
        return std::nullopt;
    const std::optional<ApertiumSide> source = readApertiumCode(mode.substr(0, dash));
    const std::optional<ApertiumSide> target = readApertiumCode(mode.substr(dash + 1));
    if (!source || !target) return std::nullopt;
    return ApertiumDirection{std::string(mode), *source, *target};
}

std::vector<ApertiumDirection> listApertiumDirections(const std::filesystem::path& modesFolder) {
    std::vector<ApertiumDirection> directions;
    std::error_code error;
    std::filesystem::directory_iterator it(modesFolder, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::filesystem::path& file = it->path();
        // An error from the file check only skips this entry: a successful increment clears it
        // before the loop tests it again.
        if (file.extension() != ".mode" || !it->is_regular_file(error)) continue;
        if (std::optional<ApertiumDirection> direction = readApertiumMode(file.stem().string()))
            directions.push_back(std::move(*direction));
    }
    // Folder order is unspecified; sorting makes the search's choice between equal scores
    // repeatable.
    std::sort(directions.begin(), directions.end(),
              [](const ApertiumDirection& a, const ApertiumDirection& b) { return a.mode < b.mode; });
    return directions;
}

std::optional<ApertiumDirection> findApertiumDirection(
    const std::vector<ApertiumDirection>& directions, std::string_view source,
    std::string_view target) {
    const LanguageTag from = parseLanguageTag(source);
    const LanguageTag to = parseLanguageTag(target);
    const ApertiumDirection* best = nullptr;
    int bestScore = 0;
    for (const ApertiumDirection& direction : directions) {
        const int a = fit(direction.source, from), b = fit(direction.target, to);
        if (a == 0 || b == 0) continue;
        // Exact regional variants first, then sides read without folding.
        const int score = (a + b) * 4 - (direction.source.folded ? 1 : 0) -
                          (direction.target.folded ? 1 : 0);
        // Folding costs at most 2 points and a regional match adds 4, so region outweighs folding:
        // 12 for one exact region, 8 for plain languages, 7 with one side folded. On a tie the
        // earlier direction stays.
        if (score > bestScore) {
            bestScore = score;
            best = &direction;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace pelmora

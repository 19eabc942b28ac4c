/*
 * Runs CLD2 over a text and turns its answer into a BCP-47 identifier. The public function bounds
 * the length, asks for a language, asks again for the well-formed head when the UTF-8 breaks off,
 * and maps the last answer's code.
 */
#include "platform/language/LanguageDetector.h"

#include <climits>
#include <cstdio>  // the CLD2 header uses FILE without including it

#include <cld2/public/compact_lang_det.h>

namespace pelmora {

namespace {

CLD2::Language detect(const char* text, int length, int* validPrefix) {
    CLD2::Language top3[3];
    int percent3[3];
    double scores3[3];
    int textBytes = 0;
    bool reliable = false;
    // The text goes in as plain text, so markup is not skipped, and without hints. The ranked
    // languages and scores are required outputs that nobody reads afterwards.
    return CLD2::ExtDetectLanguageSummaryCheckUTF8(text, length, true, nullptr, 0, top3, percent3,
                                                   scores3, nullptr, &textBytes, &reliable,
                                                   validPrefix);
}

// CLD2's codes in BCP-47: its few older or private codes made current.
std::optional<std::string> bcp47(CLD2::Language language) {
    if (language == CLD2::UNKNOWN_LANGUAGE || language == CLD2::TG_UNKNOWN_LANGUAGE)
        return std::nullopt;
    const char* code = CLD2::LanguageCode(language);
    if (!code || !*code) return std::nullopt;
    std::string out(code);
    if (out == "un" || out == "xxx") return std::nullopt;
    if (out == "iw") return "he";
    if (out == "jw") return "jv";
    if (out == "in") return "id";
    return out;
}

}  // namespace

std::optional<std::string> detectDominantLanguage(std::string_view text) {
    // The cap keeps the cast to int from overflowing; bytes past it are not looked at.
    const int length = text.size() > static_cast<std::size_t>(INT_MAX / 2)
                           ? INT_MAX / 2
                           : static_cast<int>(text.size());
    if (length == 0) return std::nullopt;
    int validPrefix = length;
    CLD2::Language language = detect(text.data(), length, &validPrefix);
    if (validPrefix < length) {
        // Ill-formed bytes at the very start leave no head to judge.
        if (validPrefix <= 0) return std::nullopt;
        language = detect(text.data(), validPrefix, &validPrefix);
    }
    return bcp47(language);
}

}  // namespace pelmora

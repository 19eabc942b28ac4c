/*
 * Covers both sides of a model call: it turns a `Brief` into the instructions and prompt, and the
 * model's answer into a finished `CarouselScript`. `readPoint` reads one JSON point leniently, and
 * `buildScript` then polishes every line and drops slides without a title. The brief's language
 * steers both sides, since "fr" changes the instructions here and the spacing in `polish`. Small
 * helpers convert engines and voices to and from their raw names and guess a slide count and a
 * language from text.
 */
#include "cloud/CarouselWriter.h"

#include "cloud/CarouselCharacters.h"
#include "platform/language/LanguageDetector.h"
#include "platform/language/LanguageTag.h"
#include "platform/language/TextPattern.h"

namespace pelmora::CarouselWriter {

using namespace carousel;

// `engineFromRaw` compares against these same strings, so changing one also changes what it
// accepts.
std::string_view rawValue(Engine engine) {
    switch (engine) {
        case Engine::mac:
            return "mac";
        case Engine::claude:
            return "claude";
        case Engine::own:
            return "own";
    }
    // Reached only by a value that has no case above.
    return "own";
}

std::optional<Engine> engineFromRaw(std::string_view raw) {
    // The match is exact, so "Mac" gives none. An engine has to be in `allEngines` to be found.
    for (const Engine e : allEngines)
        if (rawValue(e) == raw) return e;
    return std::nullopt;
}

std::string_view rawValue(Voice voice) {
    // Every voice other than casual reads as professional, here and in `label`.
    return voice == Voice::casual ? "casual" : "professional";
}

std::string_view label(Voice voice) {
    return voice == Voice::casual ? "Casual" : "Professional";
}

std::optional<Voice> voiceFromRaw(std::string_view raw) {
    for (const Voice v : allVoices)
        if (rawValue(v) == raw) return v;
    return std::nullopt;
}

// Looks for a number at the start of the subject and turns a number of points into a number of
// slides: "5 habits for better sleep" gives 7.
std::optional<int> detectSlideCount(std::string_view subject) {
    std::size_t at = 0;
    while (at < subject.size() && subject[at] == ' ') ++at;
    const std::u16string rest = toUtf16(subject.substr(at));
    std::size_t end = 0;
    while (end < rest.size()) {
        // `isNumber` is wider than 0 to 9, so the run may hold other number characters. The loop
        // below then refuses the whole run instead of reading just its ASCII part.
        const char32_t c = firstCharacter(std::u16string_view(rest).substr(end));
        if (!isNumber(c)) break;
        end += c > 0xFFFF ? 2 : 1;
    }
    if (end == 0) return std::nullopt;
    // Read as a decimal integer: ASCII digits only, and a run too long for an integer reads
    // as none rather than wrapping round.
    long long value = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const char16_t c = rest[i];
        if (c < u'0' || c > u'9') return std::nullopt;
        // Tested before multiplying, so `value` never passes about ten billion, well inside a
        // `long long`.
        if (value > 1'000'000'000) return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    // From 2 to 8 points are accepted, which gives 4 to 10 slides. "1 idea" and "2024 trends" name
    // no usable count.
    if (value < 2 || value > 8) return std::nullopt;
    // A space must follow, so "5", "5% more" and "3-step plan" give none.
    if (end >= rest.size() || rest[end] != u' ') return std::nullopt;
    // Two more slides for the hook and the call to action, which `buildScript` puts around the
    // points.
    return static_cast<int>(value) + 2;
}

std::string detectLanguage(std::string_view text) {
    // A sample from the start is enough for the guess and limits the work on a long text.
    const std::u16string sample(prefixCharacters(toUtf16(text), languageSampleCharacters));
    const std::optional<std::string> found = detectDominantLanguage(toUtf8(sample));
    if (!found || found->empty()) return std::string(fallbackLanguage);
    // Only the part before the first "-" is kept: "fr-CA" becomes "fr", the exact form that
    // `polish` and `instructions` compare with. Without a "-" the whole code is kept.
    std::string code = found->substr(0, found->find('-'));
    return code.empty() ? std::string(fallbackLanguage) : code;
}

std::string languageName(std::string_view code) {
    if (auto name = englishLanguageName(code)) return *name;
    // A code without a known English name goes into the instructions as it is.
    return std::string(code);
}

std::string instructions(const Brief& brief) {
    // French needs a choice between "tu" and "vous", so each voice has its own French line; for
    // other languages the tone alone is described.
    const bool french = brief.language == "fr";
    std::string voiceLine;
    if (brief.voice == Voice::casual) {
        voiceLine = french ? "Speak to the reader as a friend: use \"tu\", never \"vous\"."
                           : "Speak to the reader as a friend would: direct, warm, simple words.";
    } else {
        voiceLine = french ? "Speak to the reader with respect: use \"vous\", never \"tu\"."
                           : "Speak to the reader as an expert would: precise, calm, no slang.";
    }
    // Several rules have a counterpart in `polish`, which takes off wrapping quotes and list
    // numbers and turns dashes into commas when the model uses them anyway. Emoji and hashtags
    // inside slides are not removed there, so for them this text is the only means.
    return "You write carousels for Instagram and TikTok. A carousel teaches one thing in a few "
           "slides: a hook, then one clear point a slide, then a call to action.\n"
           "Rules:\n"
           "- Write everything in " +
           languageName(brief.language) + ", with correct grammar and spelling. " + voiceLine +
           "\n"
           "- Plain, concrete words. Say what to do or what is true, not what to feel. No "
           "filler, no clich\xC3\xA9s.\n"
           "- Every point is about the subject given, is true, and says something the others "
           "don't.\n"
           "- Never say how many points there are, unless the subject itself gives the number.\n"
           "- No emoji, no hashtags and no numbering inside the slides. No quotation marks "
           "around the lines. No dash between two parts of a sentence: use a comma or a period.";
}

std::string prompt(const Brief& brief, std::size_t sourceBudget) {
    const std::u16string subject = toUtf16(brief.subject);
    std::string text = "Subject of the carousel: " + toUtf8(trimWhitespaceAndLineBreaks(subject)) +
                       "\nNumber of points: " + std::to_string(brief.points()) + ".";
    const std::u16string source16 = toUtf16(brief.source);
    // Trimmed before it is cut, so blank space at the start does not use up `sourceBudget`. The
    // view points into `source16`, which therefore needs a name. A source of white space only adds
    // no paragraph.
    const std::u16string_view source = trimWhitespaceAndLineBreaks(source16);
    if (!source.empty()) {
        text += "\n\nDraw the points from this page. Use its facts, in your own words:\n";
        text += toUtf8(prefixCharacters(source, sourceBudget));
    }
    return text;
}

// Never fails on an odd shape: a point that is no object, or a key that is absent or not a string,
// reads as empty text. `{"title": 5, "text": "x"}` gives an empty title, and `buildScript` then
// leaves that point out.
Point readPoint(const nlohmann::json& point) {
    const auto text = [&](const char* key) {
        if (!point.is_object()) return std::string();
        const auto found = point.find(key);
        return found != point.end() && found->is_string() ? found->get<std::string>()
                                                          : std::string();
    };
    return {text("title"), text("text")};
}

CarouselScript buildScript(std::string_view hook, std::string_view promise,
                           const std::vector<Point>& points, std::string_view callToAction,
                           std::string_view caption, const std::vector<std::string>& hashtags,
                           const Brief& brief) {
    const std::string_view language = brief.language;
    std::vector<CarouselScript::Slide> slides;
    const auto add = [&](std::string title, std::string text) {
        // Tested after polishing, so a title that polishing leaves empty drops its slide too,
        // along with the text.
        if (title.empty()) return;
        slides.push_back({Uuid::random(), std::move(title), std::move(text)});
    };
    add(polish(hook, language, PolishMode::title), polish(promise, language, PolishMode::text));
    // Extra points are cut off before empty ones are dropped. With 5 wanted and 7 given, the first
    // 5 are used; if one of those has no title, 4 remain and the sixth does not take its place.
    const std::size_t kept = std::min(points.size(), static_cast<std::size_t>(brief.points()));
    for (std::size_t i = 0; i < kept; ++i) {
        add(polish(points[i].title, language, PolishMode::title),
            polish(points[i].text, language, PolishMode::text));
    }
    // Added last and without body text, so the call to action closes the carousel.
    add(polish(callToAction, language, PolishMode::title), "");
    // `polish` turns line breaks into spaces, so the caption ends up as one paragraph.
    return {std::move(slides), polish(caption, language, PolishMode::text),
            cleanHashtags(hashtags)};
}

// A field added to `Brief` has to be listed here as well, or briefs that differ only in it hash
// alike.
PELMORA_DEFINE_HASH(Brief, subject, source, slides, language, voice)

}  // namespace pelmora::CarouselWriter

// make_carousel: the slides given, or written from a topic or a web page, laid out as a new
// project of pages with the brand kit, then opened.

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/CarouselTools.h"
#include "agent/ToolArguments.h"
#include "appmodel/AppModel.h"
#include "cloud/CarouselWriter.h"
#include "model/AIError.h"
#include "model/CarouselScript.h"
#include "model/CarouselValues.h"
#include "model/UnicodeText.h"
#include "state/MediaLibrary.h"

namespace pelmora::CarouselTools {

namespace make_carousel {

// Thrown when a usable "slides" array keeps fewer than two titled slides. An empty or malformed
// array doesn't get this message, since it counts as no slides at all.
constexpr std::string_view tooFewSlidesMessage =
    "slides needs at least two slides with a title: the hook and the call to action.";
// Reached when the topic is blank and no page title fills in for it: no url, a url that doesn't
// parse, or a page with an empty title, even one that has text.
constexpr std::string_view nothingToWriteMessage =
    "Give slides (the best), or a topic or a url for the app to write from.";
constexpr std::string_view notLaidOutMessage = "The carousel couldn't be laid out.";

// The slides of a "slides" array of objects; none when it is not one (or empty).
std::optional<std::vector<CarouselScript::Slide>> givenSlides(const Json* value) {
    const Json* array = ToolArguments::readArray(value);
    // An empty array counts as absent, so the caller goes on to the topic or the url.
    if (!array || array->empty()) return std::nullopt;
    // One element that isn't an object turns the whole array down, whereas an object without a
    // title is merely skipped below.
    for (const Json& element : *array)
        if (!element.is_object()) return std::nullopt;
    std::vector<CarouselScript::Slide> slides;
    for (const Json& element : *array) {
        const std::optional<std::string> title =
            ToolArguments::readString(ToolArguments::member(element, "title"));
        // The trimmed title serves for this test alone; the slide keeps the title as given. Three
        // objects, one titled with blanks, give two slides.
        if (!title || trimBlanks(*title).empty()) continue;
        CarouselScript::Slide slide;
        slide.id = Uuid::random();
        slide.title = *title;
        slide.text =
            ToolArguments::readString(ToolArguments::member(element, "text")).value_or("");
        slides.push_back(std::move(slide));
    }
    // This can be an empty list, when no object had a title. The caller then refuses it as too few
    // slides instead of writing from the topic.
    return slides;
}

// The strings of an array of strings; none when the value is not one.
std::optional<std::vector<std::string>> readStrings(const Json* value) {
    // An empty array gives an empty list, not nothing, so an empty "hashtags" still takes the
    // place of the writer's. A single element that isn't a string discards the whole list.
    const Json* array = ToolArguments::readArray(value);
    if (!array) return std::nullopt;
    std::vector<std::string> strings;
    for (const Json& element : *array) {
        if (!element.is_string()) return std::nullopt;
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

// The first `count` characters of UTF-8 text, by scalars.
std::string firstScalars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    // Steps over whole scalars so that the cut never splits one: with "é!" and a count of 1, `at`
    // goes from 0 to 2 bytes. Text shorter than the count is returned whole.
    for (std::size_t n = 0; n < count && at < text.size(); ++n) at += decodeUtf8At(text, at).second;
    return std::string(text.substr(0, at));
}

Json answerSlides(const std::vector<CarouselScript::Slide>& slides) {
    Json list = Json::array();
    for (const CarouselScript::Slide& slide : slides)
        list.push_back({{"title", slide.title}, {"text", slide.text}});
    return list;
}

}  // namespace make_carousel

// The arguments are taken by value so that the coroutine's frame owns them: they are still read
// after the page has been fetched and the slides written.
Task<ToolOutput> runMakeCarousel(Json arguments) {
    using namespace make_carousel;
    using ToolArguments::member;
    using ToolArguments::readString;

    CarouselScript script;
    // Kept optional because the writing branch tells an absent value, which leaves the writer's
    // own, from one that was given.
    const std::optional<std::vector<std::string>> hashtags =
        readStrings(member(arguments, "hashtags"));
    const std::optional<std::string> caption = readString(member(arguments, "caption"));

    // Given slides win over everything else: topic, url, count, language, voice and writer are not
    // read on this path, and the number of slides has no upper limit here.
    if (std::optional<std::vector<CarouselScript::Slide>> slides =
            givenSlides(member(arguments, "slides"))) {
        if (slides->size() < 2) throw AIError(std::string(tooFewSlidesMessage));
        script.slides = std::move(*slides);
        script.caption = caption.value_or("");
        if (hashtags) script.hashtags = CarouselWriter::cleanHashtags(*hashtags);
    } else {
        CarouselWriter::Brief brief;
        brief.subject = std::string(
            trimWhitespaceAndNewlines(readString(member(arguments, "topic")).value_or("")));
        brief.slides = 6;
        brief.language = "en";
        brief.voice = CarouselWriter::Voice::casual;
        if (const std::optional<std::string> url = readString(member(arguments, "url"))) {
            // A url that doesn't parse is passed over without an error, and the topic alone must
            // then do.
            if (const std::optional<std::string> address = CarouselWriter::parsePageURL(*url)) {
                Task<CarouselWriter::Page> fetching = CarouselWriter::fetchPage(*address);
                const CarouselWriter::Page page = co_await fetching;
                // A topic from the caller outranks the page's title; the page's text becomes the
                // source in both cases.
                if (brief.subject.empty()) brief.subject = page.title;
                brief.source = CarouselWriter::joinPageText(page);
            }
        }
        // Checked after the fetch, since the page's title may have supplied the subject.
        if (brief.subject.empty()) throw AIError(std::string(nothingToWriteMessage));

        // The count argument comes first, then a number found in the subject, then 6.
        std::int64_t count = 6;
        if (const std::optional<std::int64_t> given =
                ToolArguments::readInteger(member(arguments, "count")))
            count = *given;
        else if (const std::optional<int> detected =
                     CarouselWriter::detectSlideCount(brief.subject))
            count = *detected;
        // Clamped while still 64 bits wide, so a huge count can't wrap when narrowed: 1 becomes 3
        // and 5000000000 becomes 10.
        brief.slides = static_cast<int>(std::clamp<std::int64_t>(count, 3, 10));

        if (const std::optional<std::string> language = readString(member(arguments, "language"))) {
            // Keeps the part before the first hyphen, so "pt-BR" gives "pt". Without a hyphen,
            // find returns npos and substr takes the whole text.
            std::string code = language->substr(0, language->find('-'));
            for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            brief.language = code;
        } else {
            // The source is empty when no page was read, and the subject then decides alone.
            brief.language = CarouselWriter::detectLanguage(brief.subject + " " +
                                                            firstScalars(brief.source, 400));
        }
        if (const std::optional<std::string> voice = readString(member(arguments, "voice")))
            brief.voice = CarouselWriter::voiceFromRaw(*voice).value_or(CarouselWriter::Voice::casual);

        const std::optional<std::string> writer = readString(member(arguments, "writer"));
        // The match is exact: an absent writer, or any other spelling, goes to the on-device one.
        Task<CarouselScript> writing = writer == "claude" ? CarouselWriter::writeWithClaude(brief)
                                                          : CarouselWriter::writeOnDevice(brief);
        CarouselScript written = co_await writing;
        script.slides = std::move(written.slides);
        // A caption from the caller replaces the written one even when it is empty.
        script.caption = caption ? *caption : written.caption;
        script.hashtags = hashtags ? CarouselWriter::cleanHashtags(*hashtags) : written.hashtags;
    }

    // A look that isn't recognised falls back to bold rather than failing the call, and the shape
    // below falls back to portrait in the same way.
    const CarouselLook look =
        parseRawValue<CarouselLook>(readString(member(arguments, "look")).value_or(""))
            .value_or(CarouselLook::bold);
    const CarouselShape shape =
        parseRawValue<CarouselShape>(readString(member(arguments, "shape")).value_or(""))
            .value_or(CarouselShape::portrait);

    AppModel& model = AgentTools::appModel();
    std::vector<CarouselPhoto> photos;
    if (const std::optional<std::vector<std::string>> ids = readStrings(member(arguments, "photos"))) {
        // Ids that are malformed, not in the library or not of an image are dropped silently, so
        // there may be fewer photos than ids; the rest keep their order.
        for (const std::string& text : *ids) {
            const std::optional<Uuid> id = Uuid::parse(text);
            if (!id) continue;
            const std::optional<Asset> asset = model.getLibrary().findAsset(*id);
            if (!asset || asset->kind != AssetKind::image) continue;
            photos.push_back(CarouselPhoto{asset->id, Size{static_cast<double>(asset->pixelWidth),
                                                           static_cast<double>(asset->pixelHeight)}});
        }
    }
    const std::optional<std::string> name = readString(member(arguments, "name"));

    const std::optional<Project> project =
        model.createCarouselProject(script, shape, look, photos, name);
    if (!project) throw AIError(std::string(notLaidOutMessage));

    Json pages = Json::array();
    for (const Design& page : project->designs) pages.push_back(page.name);
    // The slides and caption come from the script, so a caller who gave just a topic or a url sees
    // the text that was written.
    co_return ToolOutput::json(
        {{"project_id", project->id.toString()},
         {"pages", std::move(pages)},
         {"size",
          {static_cast<std::int64_t>(project->format.size.width),
           static_cast<std::int64_t>(project->format.size.height)}},
         {"slides", answerSlides(script.slides)},
         {"caption", SocialPost{script.caption, script.hashtags}.makeText()}});
}

}  // namespace pelmora::CarouselTools

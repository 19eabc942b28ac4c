/*
 * Describes three agent tools as data: each builder fills an AgentTool with a name, a description,
 * a JSON schema of its arguments and the function that does the work. The runs are declared in the
 * header and only pointed to here, so no page is read or written while the table is built. The
 * choices for voice, look and shape are read from the enumerations themselves, so the schema
 * follows them when a case is added. makeTools gathers the three results in one list.
 */
#include "agent/CarouselTools.h"

#include <string>

#include "cloud/CarouselWriter.h"
#include "model/CarouselValues.h"

namespace pelmora::CarouselTools {

namespace {

// E appears in no parameter, so callers must name it, as in rawNames<CarouselLook>(). The names
// keep the order of allCases.
template <class E>
Json rawNames() {
    Json names = Json::array();
    for (const E value : allCases<E>()) names.push_back(std::string(getRawValue(value)));
    return names;
}

// Voice carries its own case list and rawValue inside CarouselWriter, so rawNames does not fit it.
Json voiceNames() {
    Json names = Json::array();
    for (const CarouselWriter::Voice voice : CarouselWriter::allVoices)
        names.push_back(std::string(CarouselWriter::rawValue(voice)));
    return names;
}

AgentTool makeCarouselTool() {
    // The schema fragment reused for each argument that needs no more than a type. The double
    // braces matter: a list of pairs becomes an object, while a single pair would become an array
    // of two strings.
    const Json string = {{"type", "string"}};
    AgentTool tool;
    tool.name = "make_carousel";
    tool.description =
        "Makes a carousel for Instagram or TikTok as a new project of design pages (then open in "
        "Design: every text, shape and picture can be changed with the design tools). Best: "
        "write the slides yourself and give them in `slides`, the first one the hook (title, and "
        "in text what the reader gets), then one point a slide (title of 2 to 6 words, text of "
        "one sentence), the last one the call to action. Or give `topic` (or `url`, a page to "
        "draw it from) and the app writes them: writer mac (the on-device model of this "
        "computer, free, a first draft) or claude (credits). look: bold (big type on the brand "
        "colour), editorial (paper and serif), notes (a card, like a post), photo (the words "
        "over `photos`, library asset ids, cycled). shape: portrait (Instagram 4:5, the "
        "default), tall (TikTok 9:16) or square. The brand kit's colours, fonts, logo and handle "
        "are used. Check the result with view_pages.";
    // Nothing is marked as required at the top level, because slides, topic and url are
    // alternatives; within a slide, title is required and text may be left out. The range of count
    // stands in its description, not as a schema limit.
    tool.properties = {
        {"slides",
         {{"type", "array"},
          {"items",
           {{"type", "object"},
            {"properties", {{"title", string}, {"text", string}}},
            {"required", {"title"}}}}}},
        {"topic", string},
        {"url", string},
        {"count",
         {{"type", "integer"},
          {"description", "Slides in all when the app writes them (3 to 10, default 6)"}}},
        {"writer", {{"type", "string"}, {"enum", {"mac", "claude"}}}},
        {"voice", {{"type", "string"}, {"enum", voiceNames()}}},
        {"language",
         {{"type", "string"}, {"description", "en, fr, es… (found from the topic when left out)"}}},
        {"look", {{"type", "string"}, {"enum", rawNames<CarouselLook>()}}},
        {"shape", {{"type", "string"}, {"enum", rawNames<CarouselShape>()}}},
        {"caption", string},
        {"hashtags", {{"type", "array"}, {"items", string}}},
        {"photos", {{"type", "array"}, {"items", string}}},
        {"name", string},
    };
    tool.run = runMakeCarousel;
    return tool;
}

AgentTool viewPagesTool() {
    AgentTool tool;
    tool.name = "view_pages";
    tool.description =
        "A picture of every page of the open project side by side, in order (a carousel, a "
        "deck): to check them at a glance. render_frame shows one page larger.";
    // No properties are set: the tool declares no arguments and works on the open project.
    tool.run = runViewPages;
    return tool;
}

AgentTool exportPagesTool() {
    AgentTool tool;
    tool.name = "export_pages";
    tool.description =
        "Writes every page of the open project as a picture into a folder, numbered in order "
        "(\"Name 01.png\"), and the caption as a text file next to them when the project has one "
        "(a carousel). format: png (the default) or jpg.";
    tool.properties = {
        {"folder",
         {{"type", "string"},
          {"description", "Absolute path of the folder to write into (made if needed)"}}},
        {"format", {{"type", "string"}, {"enum", {"png", "jpg"}}}},
    };
    // format may be left out, folder may not.
    tool.required = {"folder"};
    tool.run = runExportPages;
    return tool;
}

}  // namespace

std::vector<AgentTool> makeTools() {
    // Built on the first call and kept; the return hands out a copy, so a caller may change its
    // list without touching this one.
    static const std::vector<AgentTool> tools{makeCarouselTool(), viewPagesTool(),
                                              exportPagesTool()};
    return tools;
}

}  // namespace pelmora::CarouselTools

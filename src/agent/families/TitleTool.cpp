// add_title: a styled, animated text over the video, sized so that no word is wider than the
// room it is given, on a text track above what plays at its time.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/ArgumentRanges.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyTools.h"
#include "editor/ProjectEditor.h"
#include "model/TitleStyle.h"
#include "render/TextLayout.h"

namespace pelmora::StudyTools {

namespace {

// The words of a text: the pieces between spaces and line breaks, empty ones dropped.
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is gathered.
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it and is added here.
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

double roundTitleThousandths(double v) {
    return std::round(v * 1000) / 1000;
}

TextStyle readStyle(const Json& arguments, double height) {
    // The size is a fraction of the canvas height: the default 0.06 on a height of 1080 gives
    // 64.8.
    TextStyle style = makeTitleStyle(
        height * std::clamp(readNumber(arguments, "size").value_or(0.06), 0.01, 0.4));
    if (auto font = readText(arguments, "font")) style.fontName = *font;
    // Without a weight the title style keeps its own; a name that matches no weight gives heavy.
    if (auto name = readText(arguments, "weight"))
        style.weight = parseRawValue<FontWeight>(*name).value_or(FontWeight::heavy);
    style.italic = readFlag(arguments, "italic").value_or(false);
    style.fill = readFill(arguments);
    // Spacing is a fraction of the letter height: ten letters apart is already far off screen.
    style.letterSpacing =
        std::clamp(readNumber(arguments, "letter_spacing").value_or(0.0), -10.0, 10.0);
    style.lineHeight = 1.1;
    style.uppercase = readFlag(arguments, "uppercase").value_or(false);
    style.underline = false;
    style.strokeColor = readColor(arguments, "stroke_color");
    // Without a stroke colour the width is 0, whatever stroke_width says.
    style.strokeWidth =
        style.strokeColor
            ? std::clamp(readNumber(arguments, "stroke_width").value_or(0.08), 0.01, 0.3)
            : 0;
    style.highlight.reset();
    style.highlightPadding = 0.25;
    style.highlightRadius = 0.2;
    return style;
}

}  // namespace

// Checks the arguments first, then fits the font, builds the layer and inserts the clip, so a
// refused argument leaves the project untouched. Start and duration are raised to their minimum
// before the check: a start of -3 passes as 0, and only values that are too large can fail.
Task<ToolOutput> addTitle(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Size canvas = readCanvasSize(*editor);
    const double W = canvas.width, H = canvas.height;
    if (auto text = readText(arguments, "text")) ArgumentRanges::requireShortText("add_title", "text", *text);
    if (auto start = readNumber(arguments, "start"))
        ArgumentRanges::requireWithin("add_title", "start", std::max(*start, 0.0), 0,
                                      ArgumentRanges::latestStart(editor->getProject().timeline));
    if (auto duration = readNumber(arguments, "duration"))
        ArgumentRanges::requireWithin("add_title", "duration", std::max(*duration, 0.1), 0.1,
                                      ArgumentRanges::day);

    TextContent content{readText(arguments, "text").value_or(""), readStyle(arguments, H)};

    // The room, and the font shrunk until the widest word fits it.
    const double room = W * std::clamp(readNumber(arguments, "width").value_or(0.92), 0.1, 1.0);
    // Stays 0 for a text without words, so the shrink below is skipped and nothing is divided by
    // zero.
    double widest = 0;
    for (const std::string& word : splitWords(content.text))
        widest = std::max(widest, measureWidth(TextContent{word, content.style}));
    // Shrinks only, never enlarges. With a room of 1000 and a widest word of 1250 the factor is
    // 0.8 * 0.97 = 0.776, which leaves a little slack beside the word.
    if (widest > room) content.style.size *= room / widest * 0.97;

    // Measured after the shrink, because width, height and frame must all belong to the final font
    // size.
    const double w = std::min(measureWidth(content), room);
    const double h = measureHeight(content, w).height;
    const double x = readFraction(arguments, "x").value_or(0.5);
    const double y = readFraction(arguments, "y").value_or(0.5);
    // x and y name the centre: on a width of 1920, x 0.5 and a text 800 wide start the frame at
    // 560.
    const Rect frame{{W * x - w / 2, H * y - h / 2}, {w, h}};

    Layer layer = makeNewLayer(content.text, LayerContent::text(content), frame);
    layer.rotation = readNumber(arguments, "rotation").value_or(0.0);
    // Shadows and glows reach no further than the frame is big: beyond that they are off screen.
    const double reach = std::max(W, H);
    // The colour switches the shadow on; without it the blur and offsets are ignored.
    if (auto color = readColor(arguments, "shadow_color")) {
        const auto offset = [&](std::string_view key, double fallback) {
            return std::clamp(readNumber(arguments, key).value_or(fallback), -reach, reach);
        };
        layer.effects.shadow = ShadowEffect{
            *color, std::clamp(readNumber(arguments, "shadow_blur").value_or(0.0), 0.0, reach),
            offset("shadow_x", 0), offset("shadow_y", 12)};
    }
    if (auto color = readColor(arguments, "glow_color"))
        layer.effects.glow = GlowEffect{*color, 0.25 * content.style.size, 0.9};

    Clip clip =
        makeNewClip(std::move(layer), std::max(readSeconds(arguments, "start").value_or(0.0), 0.0),
                    std::max(readSeconds(arguments, "duration").value_or(2.0), 0.1));
    applyMotionArguments(clip, arguments);
    // Copied now, because the clip is moved into the editor on the next step and the answer still
    // needs its id.
    const Uuid id = clip.id;
    editor->insertLayerClip(std::move(clip), TrackKind::text, "Add title",
                            readFlag(arguments, "above_camera").value_or(false));

    // One letter at a very large width gives the height of a single line; the floor of 1 keeps the
    // division below defined.
    const double lineHeight =
        std::max(measureHeight(TextContent{"X", content.style}, 20000).height, 1.0);
    const double lines = std::max(std::round(h / lineHeight), 1.0);
    // Everything is reported relative to the canvas. font_size is the size after shrinking, so a
    // request for 0.06 cut by 0.776 answers 0.047.
    co_return ToolOutput::json(
        {{"clip_id", id.toString()},
         {"lines", static_cast<std::int64_t>(lines)},
         {"font_size", roundTitleThousandths(content.style.size / H)},
         {"box",
          {roundTitleThousandths(frame.origin.x / W), roundTitleThousandths(frame.origin.y / H),
           roundTitleThousandths(w / W), roundTitleThousandths(h / H)}}});
}

}  // namespace pelmora::StudyTools

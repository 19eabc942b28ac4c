// The number blocks: the count-up that counts to the typed value and pops, and the progress
// card whose bar fills while its percentage counts.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include <QList>
#include <QString>

#include "blocks/BlockMaker.h"
#include "blocks/StrapMotion.h"
#include "model/UnicodeText.h"
#include "platform/core/DecimalText.h"

namespace pelmora::Blocks {

using namespace strap;

namespace {

// The typed value without thousands separators: commas, spaces and no-break spaces.
std::string withoutSeparators(const std::string& typed) {
    std::string out;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] == ',' || typed[i] == ' ') continue;
        // A no-break space is two bytes in UTF-8. The extra step here and the loop's own skip
        // both; dropping only one would leave a broken byte that the parser sees. On the last byte
        // compare() looks at a single byte and cannot match.
        if (typed.compare(i, 2, "\xC2\xA0") == 0) {
            ++i;
            continue;
        }
        out += typed[i];
    }
    return out;
}

}  // namespace

// Gives no value when the strict parser refuses what is left. A comma is dropped wherever it
// stands and is never a decimal sign: "1,250" reads as 1250 and "3,5" as 35.
std::optional<double> readTypedNumber(const std::string& typed) {
    return DecimalText::parseStrict(withoutSeparators(typed));
}

// Counts the number characters of a piece and stops at two, so "5k" gives 1 and "125" gives 2. The
// text is walked by code points, so a digit outside the basic plane, two units in a QString,
// counts once.
int fractionDigits(const std::string& piece) {
    const QString text = QString::fromStdString(piece);
    int count = 0;
    const QList<uint> points = text.toUcs4();
    for (const uint c : points)
        if (QChar::isNumber(c)) ++count;
    return std::min(count, 2);
}

// The typed text only supplies the precision, the value comes from x: with "12.50" typed, 7 is
// formatted with two fraction digits. That keeps the number of decimals steady while a count runs.
std::string formatNumber(double x, const std::string& typed) {
    // The second piece between points, empty pieces left out, sets the fraction digits.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= typed.size()) {
        // find() returns npos after the last point, and the limit to size() turns that into the
        // end of the text. Without it, npos + 1 would wrap to 0 and the loop would start over for
        // ever.
        const std::size_t dot = std::min(typed.find('.', start), typed.size());
        if (dot > start) pieces.push_back(typed.substr(start, dot - start));
        start = dot + 1;
    }
    const int digits = pieces.size() < 2 ? 0 : fractionDigits(pieces[1]);
    const std::optional<std::string> text = DecimalText::formatGrouped(x, digits);
    // When the formatter gives no text, the typed text is shown as it stands.
    return text ? *text : typed;
}

// Works out the number's layer for time t. The count waits at 0 until 0.2 and then follows half a
// cosine wave until 1.85: a target of 1000 shows 500 at t = 1.025. From 1.85 on the target is used
// directly, so the final value carries no rounding from the curve.
Layer countUpLayer(const CountUp& count, double t) {
    double shown = count.target;
    if (t < 1.85) {
        const double p = (t - 0.2) / 1.65;
        const double fraction = p < 0 ? 0 : (1 - std::cos(std::numbers::pi * std::min(p, 1.0))) / 2;
        shown = count.target * fraction;
    }
    // The text is changed in a copy, so the shared CountUp stays as it was and any time can be
    // asked for in any order.
    Layer layer = count.number;
    if (auto* text = layer.content.getMutable<LayerContent::Text>())
        text->text = count.prefix + formatNumber(shown, count.typed) + count.suffix;
    return layer;
}

// The number is measured with its final text, then centered over an optional caption. If the typed
// value is no number, it is shown as typed and stays still.
Scene Maker::makeCountUp() const {
    const double u = block.unit, M = block.maxWidth;
    const std::string heading = block.headingFont.value_or("Avenir Next");
    const std::string typed = block.getText(BlockField::value);
    const std::string prefix = block.getText(BlockField::prefix);
    const std::string suffix = block.getText(BlockField::suffix);
    const std::optional<double> target = readTypedNumber(typed);
    const std::string shown = prefix + (target ? formatNumber(*target, typed) : typed) + suffix;
    const RGBA shadow{0, 0, 0, 0.5};

    TextPart number = makeText("Number", shown,
                               {heading, FontWeight::heavy, 190 * u, kWhite, TextAlign::center, 0,
                                1, false},
                               M, 0, 0);
    setShadow(number.layer, shadow, 22 * u, 2 * u);
    const double w = number.width, h = number.height;
    // The caption's column is at least as wide as the number and otherwise up to 700 units, within
    // M: with u = 1, M = 600 and a number 300 wide, it is 600.
    const double C = std::max(w, std::min(700 * u, M));
    TextPart caption = makeText("Caption", text(BlockField::label),
                                {block.bodyFont.value_or(heading), FontWeight::medium, 40 * u,
                                 RGBA{1, 1, 1, 0.9}, TextAlign::center, 0, 1.12, false},
                                0, 0, 0);
    // The caption was made without a width of its own, so its height has to be measured at the
    // column's width before its frame is set.
    const double hc = measureTextHeight(caption.layer, C);
    setShadow(caption.layer, shadow, 22 * u, 2 * u);
    const bool hasCaption = !trimWhitespaceAndNewlines(block.getText(BlockField::label)).empty();
    const double W = hasCaption ? std::max(w, C) : w;
    // Both are centered in W. In the example of 300 and 600 the number moves to x = 150 and the
    // caption stays at 0.
    number.layer.frame.origin.x = (W - w) / 2;
    caption.layer.frame = Rect{{(W - C) / 2, h - 6 * u}, {C, hc}};

    Scene scene;
    Part numberPart = part(number.layer);
    // The pop to 1.07 begins at 1.85, the moment countUpLayer reaches the target, and is over at
    // 2.18. The two times have to be changed together.
    numberPart.enter = {tween(Property::scale, 0.9, 1, 0.1, 0.4, settle()),
                        tween(Property::scale, 1, 1.07, 1.85, 0.165, fadeIn()),
                        tween(Property::scale, 1.07, 1, 2.015, 0.165, wipe())};
    numberPart.leave = leaveUpward(16 * u, 0.3);
    if (target) {
        // The CountUp is made after the frame and the shadow are final, since the live layer is
        // built from this one. Copies of the callback share the same constant object.
        auto count = std::make_shared<const CountUp>(CountUp{*target, prefix, typed, suffix, number.layer});
        numberPart.live = [count](double t) { return countUpLayer(*count, t); };
    }
    scene.parts.push_back(std::move(numberPart));
    if (hasCaption) {
        Part captionPart = part(caption.layer);
        captionPart.enter = {tween(Property::y, 16 * u, 0, 0.5, 0.5, settle()),
                             tween(Property::opacity, 0, 1, 0.5, 0.32, fadeIn())};
        captionPart.leave = leaveUpward(16 * u, 0.3);
        scene.parts.push_back(std::move(captionPart));
    }
    scene.size = Size{std::ceil(W), std::ceil(hasCaption ? caption.layer.frame.maxY() : h)};
    scene.reach = 70 * u;
    scene.built = 2.3;
    scene.exit = 0.35;
    return scene;
}

// A value that cannot be read counts as 0, 250 becomes 100 and -5 becomes 0. NaN has to be tested
// first: std::min would pass it on and the last line would turn it into 0 instead of 100.
double progressPercent(const std::string& typed) {
    double p = readTypedNumber(typed).value_or(0);
    p = std::isnan(p) ? 100 : std::min(p, 100.0);
    return p >= 0 ? p : 0;
}

// The share of the fill reached at time t, from 0 at 0.4 to the end of the curve at 1.5. Bar and
// percentage both take it from here, which keeps them in step.
double progressFill(double t) {
    return fadeIn().evaluate(std::clamp((t - 0.4) / 1.1, 0.0, 1.0));
}

Layer progressBarLayer(const ProgressFill& fill, double t) {
    Layer layer = fill.bar;
    const Rect& track = fill.track;
    // The width never falls below the track's height, so the bar with its half-height radius
    // starts as a full circle. On a track of 700 by 16 at 50% it goes from 16 to 350.
    layer.frame = Rect{track.origin,
                       {std::max(track.height(), track.width() * fill.percent / 100 * progressFill(t)),
                        track.height()}};
    layer.cornerRadius = track.height() * 0.5;
    return layer;
}

Layer progressPercentLayer(const ProgressFill& fill, double t) {
    Layer layer = fill.number;
    // The rounded value is turned into an integer before printing, because std::to_string would
    // give a double six decimals. The percentage was limited to 0 to 100, so the conversion cannot
    // overflow.
    const double n = std::round(fill.percent / 100 * progressFill(t) * 100);
    if (auto* text = layer.content.getMutable<LayerContent::Text>())
        text->text = std::to_string((long long)n) + " %";
    return layer;
}

// Everything hangs on the caption's height: the track lies below it and the card closes below the
// track. With u = 1 and a caption 34 high, the track starts at 74 and the card is 120 high.
Scene Maker::makeProgress() const {
    const double u = block.unit, M = widthOr(760);
    const std::string heading = block.headingFont.value_or("Avenir Next");
    const RGBA color = accent();
    const double p = progressPercent(block.getText(BlockField::value));

    const TextPart caption = makeText("Caption", text(BlockField::label),
                                      {heading, FontWeight::bold, 30 * u, kWhite,
                                       TextAlign::leading, 0, 1.12, false},
                                      M - 170 * u, 30 * u, 26 * u);
    const double hc = caption.height, ty = 26 * u + hc + 14 * u;
    // The number has a fixed frame of 140 units and trailing alignment, so its right edge stays 30
    // units from the card's edge while the text grows from "0 %" to its last value.
    const Layer number = makePartLayer(
        "Number",
        LayerContent::text(makeTextContent(std::to_string((long long)std::round(p)) + " %",
                                           {heading, FontWeight::bold, 30 * u, color,
                                            TextAlign::trailing, 0, 1.12, false})),
        Rect{{M - 30 * u - 140 * u, 26 * u}, {140 * u, hc}});
    const Rect track{{30 * u, ty}, {M - 60 * u, 16 * u}};
    const Layer trackLayer = makeShapeLayer("Track", RGBA{1, 1, 1, 0.14}, track, 8 * u);
    const double cardHeight = ty + 16 * u + 30 * u;
    Layer card = makeShapeLayer("Card", RGBA{22.0 / 255, 24.0 / 255, 29.0 / 255, 1},
                                Rect{{0, 0}, {M, cardHeight}}, 22 * u);
    setShadow(card, RGBA{0, 0, 0, 0.4}, 50 * u, 18 * u);
    // The bar at rest has its final width under the same minimum as in progressBarLayer: with u =
    // 1, M = 760 and p = 45 it is 315 wide.
    const Layer bar = makeShapeLayer(
        "Bar", color, Rect{track.origin, {std::max(16 * u, (M - 60 * u) * p / 100), 16 * u}}, 8 * u);

    const std::vector<Leave> sink = {leave(Property::y, 20 * u, 0, 0.34, easeIn()),
                                     leave(Property::opacity, 0, 0, 0.34, easeIn())};
    const auto made = [&](const Layer& layer, std::vector<Tween> enter) {
        Part made = part(layer);
        made.enter = std::move(enter);
        made.leave = sink;
        return made;
    };
    const auto fade = [](double at, double length) {
        return std::vector<Tween>{tween(Property::opacity, 0, 1, at, length, fadeIn())};
    };
    // One constant ProgressFill serves both live parts, and each callback holds a share of it, so
    // it outlives this method.
    const auto fill = std::make_shared<const ProgressFill>(ProgressFill{p, track, bar, number});
    Scene scene;
    scene.parts.push_back(made(card, {tween(Property::y, 30 * u, 0, 0.05, 0.45, settle()),
                                      tween(Property::opacity, 0, 1, 0.05, 0.32, fadeIn())}));
    scene.parts.push_back(made(caption.layer, fade(0.25, 0.35)));
    scene.parts.push_back(made(trackLayer, fade(0.25, 0.35)));
    // The bar fades in at 0.4, just when the fill begins, so its starting circle is not seen
    // waiting on the track.
    Part barPart = made(bar, fade(0.4, 0.1));
    barPart.live = [fill](double t) { return progressBarLayer(*fill, t); };
    scene.parts.push_back(std::move(barPart));
    Part numberPart = made(number, fade(0.3, 0.3));
    numberPart.live = [fill](double t) { return progressPercentLayer(*fill, t); };
    scene.parts.push_back(std::move(numberPart));
    scene.size = Size{std::ceil(M), std::ceil(cardHeight)};
    scene.reach = 80 * u;
    // The fill ends at 1.5, within the built time.
    scene.built = 1.7;
    scene.exit = 0.35;
    return scene;
}

}  // namespace pelmora::Blocks

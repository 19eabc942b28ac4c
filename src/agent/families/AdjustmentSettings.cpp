// The settings of an adjustment layer as an image editor shows them (sliders of −100…100,
// levels of 0…255, percentages) read into the model's fractions.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "agent/families/PhotoshopToolSupport.h"
#include "agent/families/PhotoshopTools.h"

namespace pelmora::PhotoshopTools {

namespace {

double clamp(double v, double lo, double hi) {
    // Expects lo <= hi; with lo above hi the result would be hi whatever the value.
    return std::min(std::max(v, lo), hi);
}

// Builds the allowed keys for checkKeys from the same name table the caller then reads by, so the
// two cannot drift apart.
template <class Names>
std::set<std::string> keySet(const Names& names) {
    std::set<std::string> keys;
    for (std::string_view name : names) keys.emplace(name);
    return keys;
}

// The value of `key` when it is an object, else null.
const Json* objectArgument(const Json& settings, std::string_view key) {
    // A value of another type counts as absent: {"levels": 5} passes the key check and leaves the
    // levels as they are.
    return ToolArguments::readObject(args::find(settings, key));
}

// Exactly `n` numbers, or none.
template <std::size_t n>
std::optional<std::array<double, n>> fixedNumbers(const Json& object, std::string_view key) {
    // Elements that are not numbers are dropped before the count, so with n = 3 the list [10, "x",
    // 20, 30] is accepted and [10, 20] is not.
    const std::optional<std::vector<double>> numbers = readNumbers(args::find(object, key));
    if (!numbers || numbers->size() != n) return std::nullopt;
    std::array<double, n> out{};
    std::copy(numbers->begin(), numbers->end(), out.begin());
    return out;
}

// Works on its own copy and does not clamp: 50 becomes 0.5 and 150 becomes 1.5.
template <std::size_t n>
std::array<double, n> percent(std::array<double, n> values) {
    for (double& v : values) v /= 100;
    return values;
}

// [[in, out]…] in 0…255: the pairs of exactly two numbers as points in 0…1, sorted stably by
// input; none with fewer than two points.
std::optional<std::vector<Point>> readPointList(const Json* value) {
    const Json* list = ToolArguments::readArray(value);
    if (!list) return std::nullopt;
    std::vector<Point> points;
    // An element that is not a pair is passed over: [[0, 0], [51, 102], [7]] gives (0, 0) and
    // (0.2, 0.4). Values outside 0…255 are scaled like the rest, not clamped.
    for (const Json& element : *list) {
        const std::optional<std::vector<double>> pair = readNumbers(&element);
        if (pair && pair->size() == 2) points.push_back({(*pair)[0] / 255, (*pair)[1] / 255});
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.x < b.x; });
    // Counted after the filtering, so a list with one usable pair gives nothing and applyCurves
    // keeps the present curve of the channel.
    if (points.size() < 2) return std::nullopt;
    return points;
}

// Writes the settings that are a single number or a flag. A key that is not given leaves its field
// alone, so a call changes just the settings it names.
void applySliders(const Json& settings, AdjustmentLayerContent& content) {
    // Pairs each key with the field it sets, so that one loop handles the settings sharing the
    // −100…100 scale. A new one of that kind needs an entry here and in settingsKeys.
    static constexpr std::array<std::pair<std::string_view, double Adjustments::*>, 14> sliders{{
        {"brightness", &Adjustments::brightness},
        {"contrast", &Adjustments::contrast},
        {"vibrance", &Adjustments::vibrance},
        {"saturation", &Adjustments::saturation},
        {"temperature", &Adjustments::temperature},
        {"tint", &Adjustments::tint},
        {"highlights", &Adjustments::highlights},
        {"shadows", &Adjustments::shadows},
        {"whites", &Adjustments::whites},
        {"blacks", &Adjustments::blacks},
        {"clarity", &Adjustments::clarity},
        {"sharpen", &Adjustments::sharpen},
        {"vignette", &Adjustments::vignette},
        {"grain", &Adjustments::grain},
    }};
    Adjustments& a = content.adjustments;
    // -40 becomes -0.4, and 150 is held at 1.
    for (const auto& [key, member] : sliders)
        if (auto v = args::readDouble(settings, key)) a.*member = clamp(*v / 100, -1, 1);
    // Exposure, gamma and hue keep their own units: they are limited without the division by 100.
    if (auto v = args::readDouble(settings, "exposure")) a.exposure = clamp(*v, -5, 5);
    // Sets the same field as `gamma` inside `levels`. applySettings runs applyLevels afterwards,
    // so the nested value wins when both are given.
    if (auto v = args::readDouble(settings, "gamma")) a.levels.gamma = clamp(*v, 0.1, 9.99);
    if (auto v = args::readDouble(settings, "hue")) a.hue = clamp(*v, -180, 180);
    if (auto v = args::readDouble(settings, "lightness")) content.lightness = clamp(*v / 100, -1, 1);
    if (auto v = args::readFlag(settings, "colorize")) content.colorize = *v;
    // fmod keeps the sign: 390 becomes 30, while -30 stays -30.
    if (auto v = args::readDouble(settings, "colorize_hue")) content.colorizeHue = std::fmod(*v, 360);
    if (auto v = args::readDouble(settings, "colorize_saturation"))
        content.colorizeSaturation = clamp(*v / 100, 0, 1);
}

void applyLevels(const Json& levels, Levels& target) {
    // Throws before a field of this group is written. The name given last opens the message, which
    // tells the caller the group the unknown key was in.
    checkKeys(levels, {"in_black", "in_white", "gamma", "out_black", "out_white"}, "levels");
    // 51 becomes 0.2. The four black and white points are scaled but not clamped, and gamma is
    // taken as given, unlike the top-level one.
    if (auto v = args::readDouble(levels, "in_black")) target.inBlack = *v / 255;
    if (auto v = args::readDouble(levels, "in_white")) target.inWhite = *v / 255;
    if (auto v = args::readDouble(levels, "gamma")) target.gamma = *v;
    if (auto v = args::readDouble(levels, "out_black")) target.outBlack = *v / 255;
    if (auto v = args::readDouble(levels, "out_white")) target.outWhite = *v / 255;
}

void applyCurves(const Json& curves, Curves& target) {
    checkKeys(curves, {"rgb", "red", "green", "blue"}, "curves");
    // Member pointers tie each key to its channel; a list that readPointList refuses leaves that
    // channel unchanged.
    for (auto [key, channel] : {std::pair{"rgb", &Curves::rgb}, std::pair{"red", &Curves::red},
                                std::pair{"green", &Curves::green}, std::pair{"blue", &Curves::blue}})
        if (auto points = readPointList(args::find(curves, key))) target.*channel = std::move(*points);
}

void applyColorBalance(const Json& balance, ColorBalance& target) {
    checkKeys(balance, {"shadows", "midtones", "highlights", "preserve_luminosity"},
              "color_balance");
    // [10, -20, 0] is stored as 0.1, -0.2 and 0. A list without exactly three numbers leaves its
    // range as it was.
    for (auto [key, range] :
         {std::pair{"shadows", &ColorBalance::shadows}, std::pair{"midtones", &ColorBalance::midtones},
          std::pair{"highlights", &ColorBalance::highlights}})
        if (auto values = fixedNumbers<3>(balance, key)) target.*range = percent(*values);
    if (auto v = args::readFlag(balance, "preserve_luminosity")) target.preserveLuminosity = *v;
}

void applyBlackWhite(const Json& blackWhite, BlackWhite& target) {
    checkKeys(blackWhite, {"reds", "yellows", "greens", "cyans", "blues", "magentas", "tint"},
              "black_white");
    // Percentages without limits: 120 becomes 1.2.
    for (auto [key, member] :
         {std::pair{"reds", &BlackWhite::reds}, std::pair{"yellows", &BlackWhite::yellows},
          std::pair{"greens", &BlackWhite::greens}, std::pair{"cyans", &BlackWhite::cyans},
          std::pair{"blues", &BlackWhite::blues}, std::pair{"magentas", &BlackWhite::magentas}})
        if (auto v = args::readDouble(blackWhite, key)) target.*member = *v / 100;
    // Present at all: a colour that does not read removes the tint.
    if (args::find(blackWhite, "tint")) {
        // Without the key, the tint already stored stays.
        const std::optional<std::string> hex = args::readText(blackWhite, "tint");
        target.tint = hex ? RGBA::parseHex(*hex) : std::nullopt;
    }
}

void applyPhotoFilter(const Json& filter, PhotoFilter& target) {
    checkKeys(filter, {"color", "density", "preserve_luminosity"}, "photo_filter");
    // A colour that does not parse keeps the present one here, whereas applyBlackWhite clears its
    // tint in that case.
    if (auto hex = args::readText(filter, "color"))
        if (auto color = RGBA::parseHex(*hex)) target.color = *color;
    if (auto v = args::readDouble(filter, "density")) target.density = clamp(*v / 100, 0, 1);
    if (auto v = args::readFlag(filter, "preserve_luminosity")) target.preserveLuminosity = *v;
}

void applyChannelMixer(const Json& mixer, ChannelMixer& target) {
    checkKeys(mixer, {"red", "green", "blue", "monochrome"}, "channel_mixer");
    // A row needs its four numbers together, as percentages: [80, 20, 0, 0] becomes 0.8, 0.2, 0
    // and 0. With three numbers the row stays as it was.
    for (auto [key, row] : {std::pair{"red", &ChannelMixer::red},
                            std::pair{"green", &ChannelMixer::green},
                            std::pair{"blue", &ChannelMixer::blue}})
        if (auto values = fixedNumbers<4>(mixer, key)) target.*row = percent(*values);
    if (auto v = args::readFlag(mixer, "monochrome")) target.monochrome = *v;
}

void applySelectiveColor(const Json& selective, SelectiveColor& target) {
    const auto& families = EnumNames<SelectiveColorFamily>::values;
    checkKeys(selective, keySet(families), "selective_color");
    // The index doubles as the enum value, so the name table must list the families in enum order,
    // starting from zero.
    for (std::size_t i = 0; i < families.size(); ++i)
        if (auto values = fixedNumbers<4>(selective, families[i]))
            target.shifts[static_cast<SelectiveColorFamily>(i)] = percent(*values);
}

void applyMixer(const Json& mixer, std::optional<ColorMixer>& target) {
    // The position of a name here is the index of its band in `ColorMixer::bands`; reordering the
    // list would send values to other bands.
    static constexpr std::array<std::string_view, ColorMixer::bandCount> bands{
        "red", "orange", "yellow", "green", "aqua", "blue", "purple", "magenta"};
    checkKeys(mixer, keySet(bands), "mixer");
    // Edits a copy that starts from the stored mixer, so bands the call does not name keep their
    // values.
    ColorMixer result = target.value_or(ColorMixer{});
    // A stored mixer may hold fewer bands than eight: the missing ones are neutral.
    if (result.bands.size() < ColorMixer::bandCount)
        result.bands.resize(ColorMixer::bandCount, ColorMixer::Band{0, 0, 0});
    // Relies on the resize above: a stored mixer with fewer bands would otherwise be indexed past
    // its end.
    for (std::size_t i = 0; i < bands.size(); ++i)
        if (auto values = fixedNumbers<3>(mixer, bands[i])) result.bands[i] = percent(*values);
    // A neutral result is stored as no mixer at all, so a mixer left in place by this function is
    // one that is not neutral.
    if (result.isNeutral())
        target.reset();
    else
        target = std::move(result);
}

void applyGrading(const Json& grading, std::optional<ColorGrading>& target) {
    checkKeys(grading, {"shadows", "midtones", "highlights", "balance", "blending"}, "grading");
    // Starts from the stored grading, or from the default one, so wheels the call does not name
    // survive.
    ColorGrading result = target.value_or(ColorGrading{});
    // percent() does not fit here: the first number of a wheel keeps its unit and the other two
    // are divided by 100, so [210, 30, -10] becomes 210, 0.3 and -0.1.
    for (auto [key, wheel] : {std::pair{"shadows", &ColorGrading::shadows},
                              std::pair{"midtones", &ColorGrading::midtones},
                              std::pair{"highlights", &ColorGrading::highlights}})
        if (auto v = fixedNumbers<3>(grading, key))
            result.*wheel = ColorGrading::Wheel{(*v)[0], (*v)[1] / 100, (*v)[2] / 100};
    if (auto v = args::readDouble(grading, "balance")) result.balance = *v / 100;
    if (auto v = args::readDouble(grading, "blending")) result.blending = *v / 100;
    // As in applyMixer, a neutral result empties the optional.
    if (result.isNeutral())
        target.reset();
    else
        target = result;
}

}  // namespace

const std::set<std::string>& settingsKeys() {
    // Has to hold the top-level keys that applySettings and applySliders read: one missing here is
    // refused by checkKeys before it is read, and one that nothing reads would be accepted without
    // effect.
    static const std::set<std::string> keys{
        "brightness",      "contrast",       "exposure",        "gamma",
        "vibrance",        "saturation",     "hue",             "lightness",
        "colorize",        "colorize_hue",   "colorize_saturation",
        "temperature",     "tint",           "highlights",      "shadows",
        "whites",          "blacks",         "clarity",         "sharpen",
        "vignette",        "grain",          "levels",          "curves",
        "color_balance",   "black_white",    "photo_filter",    "channel_mixer",
        "selective_color", "posterize_levels", "threshold",     "gradient",
        "mixer",           "grading"};
    return keys;
}

// Applies the given settings on top of what `content` holds. The top-level keys are checked before
// the first write, but a nested group checks its own when its turn comes, so an AIError from there
// leaves the sliders and the groups before it applied.
void applySettings(const Json& settings, AdjustmentLayerContent& content) {
    checkKeys(settings, settingsKeys(), "settings");
    applySliders(settings, content);
    Adjustments& a = content.adjustments;
    if (const Json* levels = objectArgument(settings, "levels")) applyLevels(*levels, a.levels);
    if (const Json* curves = objectArgument(settings, "curves")) applyCurves(*curves, a.curves);
    if (const Json* balance = objectArgument(settings, "color_balance"))
        applyColorBalance(*balance, content.colorBalance);
    if (const Json* blackWhite = objectArgument(settings, "black_white"))
        applyBlackWhite(*blackWhite, content.blackWhite);
    if (const Json* filter = objectArgument(settings, "photo_filter"))
        applyPhotoFilter(*filter, content.photoFilter);
    if (const Json* mixer = objectArgument(settings, "channel_mixer"))
        applyChannelMixer(*mixer, content.channelMixer);
    if (const Json* selective = objectArgument(settings, "selective_color"))
        applySelectiveColor(*selective, content.selectiveColor);
    // Rounded, then limited: 3.6 becomes 4, 1 becomes 2 and 300 becomes 255.
    if (auto v = args::readDouble(settings, "posterize_levels"))
        content.posterizeLevels = clamp(std::round(*v), 2, 255);
    // Values below 1 are raised to 1, so the stored threshold lies between 1/255 and 1: 0 gives
    // about 0.004, 128 about 0.502 and 255 gives 1.
    if (auto v = args::readDouble(settings, "threshold"))
        content.threshold = *v >= 255 ? 1 : std::max(*v, 1.0) / 255;
    // Both steps must succeed, reading the colours and turning them into stops; otherwise the
    // present gradient stays.
    if (auto colors = readColors(settings, "gradient"))
        if (auto stops = evenStops(*colors)) content.gradient = std::move(*stops);
    // The mixer and the grading are passed as optionals, since their functions may empty them.
    if (const Json* mixer = objectArgument(settings, "mixer")) applyMixer(*mixer, a.mixer);
    if (const Json* grading = objectArgument(settings, "grading")) applyGrading(*grading, a.grading);
}

}  // namespace pelmora::PhotoshopTools

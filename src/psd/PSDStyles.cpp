/*
 * Turns the effect blocks of a layer into one Effects value plus a report, a list of names for
 * whatever that value does not carry over. decodeEffects picks the block, gathers the enabled
 * instances of each kind in effectKinds order and hands the first to decodeInstance, which fills
 * the matching field and adds to the report. Missing or out-of-range numbers are replaced or
 * clamped by small readers on the way, so a damaged setting does not lose the effect. Gradients go
 * through readGradient, which merges separate colour and opacity ramps into one list of stops.
 */
#include "psd/PSDStyles.h"

#include <algorithm>
#include <cmath>

namespace pelmora::PSDStyles {

namespace {

using Report = std::vector<std::string>;

// Used when a glow names no colour, or when its colour or gradient cannot be read.
const RGBA kGlowColor{1, 1, 190.0 / 255, 1};

std::string joined(std::string_view a, std::string_view b) {
    return std::string(a) + std::string(b);
}

// A plain double, a unit value, or a 32-bit or 64-bit integer.
std::optional<double> number(const PSDObject& o, std::string_view key) {
    const std::optional<double> v = o.readDouble(key);
    // Infinity and NaN count as missing, so callers take their fallback and the clamps below never
    // meet a NaN.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Gives a fraction in 0...1. The fallback is in percent as well: 75 returns 0.75.
double percent(const PSDObject& o, std::string_view key, double fallback) {
    const std::optional<double> v = number(o, key);
    if (!v) return fallback / 100;
    if (*v < 0) return 0;
    return std::min(*v, 100.0) / 100;
}

// Clamps a stored value to 0...max; the fallback is returned as it is.
double length(const PSDObject& o, std::string_view key, double fallback, double max) {
    const std::optional<double> v = number(o, key);
    if (!v) return fallback;
    if (*v < 0) return 0;
    return std::min(*v, max);
}

// Clears the residue of trigonometry: -cos(90°) * 5 is about -3e-16 and becomes plain 0.
double round9(double v) {
    const double r = std::round(v * 1e9) / 1e9;
    return r == 0 ? 0 : r;  // no negative zero
}

// The layer's own angle counts only when "uglg" is not true; without a usable "lagl" the global
// angle stands in. The clamp bounds the size but does not wrap: 400 stays 400 until
// normalizeAngle.
double resolvedAngle(const PSDObject& o, double global) {
    if (o.readBool("uglg") == true) return global;
    if (const auto v = number(o, "lagl")) return std::clamp(*v, -360000.0, 360000.0);
    return global;
}

RGBA colorOr(const PSDObject& o, std::string_view key, RGBA fallback) {
    return o.colorForKey(key).value_or(fallback);
}

// A missing contour or curve counts as linear, and so does an empty curve. Otherwise each point
// must have both coordinates, less than 0.5 apart; the negated comparison also makes a NaN fail.
bool isLinearContour(const PSDObject* contour) {
    if (!contour) return true;
    const PSDValue::List* curve = contour->readList("Crv ");
    if (!curve) return true;
    for (const PSDValue& point : *curve) {
        const PSDObject* p = point.asObject();
        if (!p) return false;
        const auto h = p->readDouble("Hrzn");
        const auto v = p->readDouble("Vrtc");
        if (!h || !v || !(std::abs(*h - *v) < 0.5)) return false;
    }
    return true;
}

// Reports settings that have no field filled here. `word` names the "Ckmt" value for the effect at
// hand, as in "Drop Shadow spread" or "Inner Shadow choke"; zero values are not reported.
void extras(const PSDObject& o, std::string_view name, std::string_view word, Report& report) {
    if (const auto v = number(o, "Ckmt"); v && *v > 0) report.push_back(joined(name, " ") + std::string(word));
    if (const auto v = number(o, "Nose"); v && *v > 0) report.push_back(joined(name, " noise"));
    if (!isLinearContour(o.readObject("TrnS"))) report.push_back(joined(name, " contour"));
}

struct Offset {
    double x, y;
};
Offset offsetOf(const PSDObject& o, double global) {
    const double a = resolvedAngle(o, global) * M_PI / 180;
    const double d = length(o, "Dstn", 5, 30000);
    // The offset points away from the light horizontally, hence the minus on the cosine. Angle 120
    // with distance 10 gives x = 5 and y = 8.660254038.
    return {round9(-std::cos(a) * d), round9(std::sin(a) * d)};
}

// The glow colour, and whether it was taken from a gradient.
std::pair<RGBA, bool> glowColor(const PSDObject& o) {
    // A "Clr " entry settles the matter even if it cannot be read as a colour; the gradient is
    // then not looked at.
    if (o.findValue("Clr ")) return {colorOr(o, "Clr ", kGlowColor), false};
    if (const PSDObject* gradient = o.readObject("Grad")) {
        const auto stops = readGradient(*gradient);
        if (stops && !stops->empty()) {
            // readGradient returns stops in order of location, so this is the colour at the start
            // of the ramp. Its alpha is set to 1 because the glow's opacity travels separately in
            // its intensity.
            const RGBA c = stops->front().color;
            return {RGBA{c.r, c.g, c.b, 1}, true};
        }
        // Still true, so that a gradient that yields no stops is reported too.
        return {kGlowColor, true};
    }
    return {kGlowColor, false};
}

// --- ramps ---

double midpointOf(const PSDObject& o) {
    const auto v = number(o, "Mdpn");
    if (!v) return 50;
    return std::clamp(*v, 0.0, 100.0);
}

// Locations are stored as 0...4096 and returned as 0...1: 2048 becomes 0.5.
double locationOf(const PSDObject& o) {
    const auto v = number(o, "Lctn");
    if (!v || *v < 0) return 0;
    return std::min(*v, 4096.0) / 4096;
}

void sortRamp(Ramp& ramp) {
    // Stability matters: two stops at one location form a hard edge, and their file order tells
    // which colour lies on the left. sample relies on it.
    std::stable_sort(ramp.stops.begin(), ramp.stops.end(),
                     [](const Ramp::Stop& a, const Ramp::Stop& b) { return a.location < b.location; });
}

// The places where the ramp bends: each stop, and the midpoint of a segment when it is off centre.
// The finished stops carry only colour and location, so an uneven midpoint survives only as a stop
// of its own. Stops at 0 and 1 with midpoint 25 give 0, 0.25, 1.
std::vector<double> sampleLocations(const Ramp& ramp) {
    std::vector<double> out;
    for (std::size_t i = 0; i < ramp.stops.size(); ++i) {
        const Ramp::Stop& s = ramp.stops[i];
        out.push_back(s.location);
        if (i + 1 < ramp.stops.size()) {
            const Ramp::Stop& n = ramp.stops[i + 1];
            // Coincident stops have no segment between them, and a midpoint within 0.5 of 50 needs
            // no extra stop.
            if (s.location < n.location && std::abs(s.midpoint - 50) > 0.5) {
                out.push_back(s.location + s.midpoint * (n.location - s.location) / 100);
            }
        }
    }
    return out;
}

// Returns the value just left and just right of t; they differ only at a hard edge. The stops must
// be sorted. An empty ramp gives 1, which makes a gradient without opacity stops opaque.
std::pair<std::vector<double>, std::vector<double>> sample(const Ramp& ramp, double t) {
    const auto& stops = ramp.stops;
    if (stops.empty()) return {{1}, {1}};
    const Ramp::Stop* first = nullptr;
    const Ramp::Stop* last = nullptr;
    for (const Ramp::Stop& s : stops) {
        // The tolerance equals the one readGradient uses to merge locations, so a location
        // standing for a near twin still finds both stops.
        if (std::abs(s.location - t) <= 1e-9) {
            if (!first) first = &s;
            last = &s;
        }
    }
    // With several stops at t, the first is where the left segment ends and the last is where the
    // right one begins; those between have no extent.
    if (first) return {first->value, last->value};
    if (t <= stops.front().location) return {stops.front().value, stops.front().value};
    if (t >= stops.back().location) return {stops.back().value, stops.back().value};
    for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
        const Ramp::Stop& a = stops[k];
        const Ramp::Stop& b = stops[k + 1];
        if (!(a.location < t && t < b.location)) continue;
        const double u = (t - a.location) / (b.location - a.location);
        double g = a.midpoint / 100;
        // Keeps g off 0 and 1, since the next line divides by g and by 1 - g.
        g = std::isfinite(g) ? std::clamp(g, 0.01, 0.99) : 0.01;
        // Two straight pieces that meet at an even mix where u equals g. With midpoint 25, u =
        // 0.25 gives 0.5 and u = 0.625 gives 0.375 * 0.5 / 0.75 + 0.5 = 0.75.
        const double e = u <= g ? u * 0.5 / g : (u - g) * 0.5 / (1 - g) + 0.5;
        std::vector<double> v;
        for (std::size_t c = 0; c < std::min(a.value.size(), b.value.size()); ++c) {
            v.push_back(a.value[c] + e * (b.value[c] - a.value[c]));
        }
        return {v, v};
    }
    return {stops.back().value, stops.back().value};
}

// --- one effect instance per kind ---

void readShadow(const PSDObject& o, double global, double& blur, double& x, double& y, RGBA& color) {
    // Shared by the drop and inner shadow, which are separate types, hence the loose output
    // references.
    color = colorOr(o, "Clr ", RGBA{0, 0, 0, 1});
    // The opacity replaces whatever alpha the colour came with.
    color.a = percent(o, "Opct", 75);
    blur = length(o, "blur", 5, 250);
    const Offset offset = offsetOf(o, global);
    x = offset.x;
    y = offset.y;
}

// `kind` is an index into effectKinds(), so the case numbers must follow the order of that table.
// A case fills at most one field of `effects`; what the field cannot express goes to `report`.
void decodeInstance(std::size_t kind, const PSDObject& o, double global, Effects& effects,
                    Report& report) {
    const std::string_view name = effectKinds()[kind].displayName;
    switch (kind) {
    case 0: {
        ShadowEffect e;
        readShadow(o, global, e.blur, e.offsetX, e.offsetY, e.color);
        effects.shadow = e;
        extras(o, name, "spread", report);
        break;
    }
    case 1: {
        InnerShadowEffect e;
        readShadow(o, global, e.blur, e.offsetX, e.offsetY, e.color);
        effects.innerShadow = e;
        extras(o, name, "choke", report);
        break;
    }
    case 2: {
        GlowEffect e;
        const auto [color, fromGradient] = glowColor(o);
        e.color = color;
        e.radius = length(o, "blur", 5, 250);
        e.intensity = percent(o, "Opct", 75);
        effects.glow = e;
        if (fromGradient) report.push_back(joined(name, " gradient"));
        extras(o, name, "spread", report);
        break;
    }
    case 3: {
        InnerGlowEffect e;
        const auto [color, fromGradient] = glowColor(o);
        e.color = color;
        e.size = length(o, "blur", 5, 250);
        e.intensity = percent(o, "Opct", 75);
        effects.innerGlow = e;
        if (fromGradient) report.push_back(joined(name, " gradient"));
        if (o.readEnum("glwS") == "SrcC") report.push_back(joined(name, " from the center"));
        extras(o, name, "choke", report);
        break;
    }
    case 4: {
        const std::string style = o.readEnum("bvlS").value_or("InrB");
        // Only reported: leaving before the effect is built keeps effects.bevel unset.
        if (style == "strokeEmboss") {
            report.push_back("Stroke Emboss");
            break;
        }
        BevelEffect e;
        e.size = length(o, "blur", 5, 250);
        const auto depth = number(o, "srgR");
        // A percentage up to 1000 becomes a factor of 0...10; a missing depth is 1.
        e.depth = (depth ? std::clamp(*depth, 0.0, 1000.0) : 100) / 100;
        // "Out " turns the light to the opposite side: 120 becomes 300, and 270 becomes 450 and
        // wraps to 90.
        e.angle = normalizeAngle(resolvedAngle(o, global) + (o.readEnum("bvlD") == "Out " ? 180 : 0));
        e.highlight = colorOr(o, "hglC", RGBA{1, 1, 1, 1});
        e.highlight.a = percent(o, "hglO", 75);
        e.shadow = colorOr(o, "sdwC", RGBA{0, 0, 0, 1});
        e.shadow.a = percent(o, "sdwO", 75);
        // Every style but the inner bevel is drawn as emboss; the two that differ from a plain
        // emboss are named in the report below.
        e.emboss = style != "InrB";
        effects.bevel = e;
        if (style == "OtrB") report.push_back("Outer Bevel, drawn as Emboss");
        if (style == "PlEb") report.push_back("Pillow Emboss, drawn as Emboss");
        if (o.readBool("useShape") == true) report.push_back(joined(name, " contour"));
        if (o.readBool("useTexture") == true) report.push_back(joined(name, " texture"));
        if (!isLinearContour(o.readObject("TrnS"))) report.push_back(joined(name, " gloss contour"));
        break;
    }
    // These two kinds have no counterpart filled here, so their names alone are passed on.
    case 5:
    case 8: report.push_back(std::string(name)); break;
    case 6: {
        ColorOverlayEffect e;
        e.color = colorOr(o, "Clr ", RGBA{0, 0, 0, 1});
        // A missing mode becomes an empty string, which blendMode turns into normal.
        e.blend = blendMode(o.readEnum("Md  ").value_or(""));
        e.opacity = percent(o, "Opct", 100);
        effects.colorOverlay = e;
        break;
    }
    case 7: {
        const PSDObject* gradient = o.readObject("Grad");
        std::optional<std::vector<GradientStop>> stops;
        if (gradient) stops = readGradient(*gradient);
        if (!stops) {
            report.push_back(joined(name, " noise"));
            break;
        }
        GradientOverlayEffect e;
        e.stops = std::move(*stops);
        // Both steps are needed: mirroring alone would leave the locations descending. Stops at 0,
        // 0.25, 1 become 0, 0.75, 1, and the two sides of a hard edge trade places.
        if (o.readBool("Rvrs") == true) {
            std::reverse(e.stops.begin(), e.stops.end());
            for (GradientStop& s : e.stops) s.location = 1 - s.location;
        }
        const auto angle = number(o, "Angl");
        // The model's angle runs the opposite way, so the default of 90 becomes -90 and then 270.
        e.angle = normalizeAngle(-(angle ? std::clamp(*angle, -360000.0, 360000.0) : 90));
        e.blend = blendMode(o.readEnum("Md  ").value_or(""));
        e.opacity = percent(o, "Opct", 100);
        effects.gradientOverlay = std::move(e);
        // Short keys are padded with spaces to four characters, as in "Lnr ", so the value is
        // trimmed before it is compared with the unpadded names below.
        std::string type = o.readEnum("Type").value_or("Lnr ");
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        while (!type.empty() && blank(type.back())) type.pop_back();
        while (!type.empty() && blank(type.front())) type.erase(type.begin());
        static const std::pair<std::string_view, std::string_view> kTypes[] = {
            {"Rdl", "radial"}, {"Angl", "angle"}, {"Rflc", "reflected"}, {"Dmnd", "diamond"}};
        // A linear type matches no entry and is not reported; the overlay itself is set whatever
        // the type.
        for (const auto& [key, word] : kTypes) {
            if (type == key) report.push_back(joined(name, " ") + std::string(word) + ", drawn linear");
        }
        break;
    }
    case 9: {
        OutlineEffect e;
        RGBA color = colorOr(o, "Clr ", RGBA{0, 0, 0, 1});
        const std::string paint = o.readEnum("PntT").value_or("SClr");
        if (paint == "GrFl") {
            if (const PSDObject* gradient = o.readObject("Grad")) {
                // A gradient stroke is drawn in the first stop's colour, or in "Clr " when there
                // is no usable stop. It is reported either way.
                if (const auto stops = readGradient(*gradient); stops && !stops->empty()) {
                    color = stops->front().color;
                }
            }
            report.push_back(joined(name, " gradient"));
        } else if (paint != "SClr") {
            // Any paint that is neither solid nor gradient is drawn black, ignoring a stored
            // colour.
            color = RGBA{0, 0, 0, 1};
            report.push_back(joined(name, " pattern"));
        }
        // With neither value the position keeps the default of OutlineEffect.
        const std::optional<std::string> position = o.readEnum("Styl");
        if (position == "InsF") e.position = StrokePosition::inside;
        if (position == "CtrF") e.position = StrokePosition::center;
        // Alpha comes from the opacity alone; that of a gradient stop or a stored colour is
        // dropped.
        e.color = RGBA{color.r, color.g, color.b, percent(o, "Opct", 100)};
        e.width = length(o, "Sz  ", 3, 250);
        effects.outline = e;
        break;
    }
    default: break;
    }
}

// An effect counts only if "enab" is present and true. "present" works the other way round: only
// an explicit false excludes the effect, and its absence does not.
bool counts(const PSDValue& value) {
    const PSDObject* o = value.asObject();
    if (!o) return false;
    if (o->readBool("enab") != true) return false;
    const PSDValue* present = o->findValue("present");
    return !(present && present->asBool() == false);
}

// The legacy block holds an enabled effect (or cannot be read).
bool legacyHasEnabledEffect(PSDByteView block) {
    // Each number is the offset, within that entry's data, of the byte tested as the enabled flag.
    static const std::pair<std::string_view, int> kFlags[] = {
        {"dsdw", 38}, {"isdw", 38}, {"oglw", 30}, {"iglw", 30}, {"bevl", 55}, {"sofi", 23}};
    try {
        PSDReader::Cursor cursor(block);
        cursor.readUInt16();
        const int count = cursor.readUInt16();
        bool enabled = false;
        for (int i = 0; i < count; ++i) {
            // From here on every doubt answers true: a wrong signature, an unknown key, data too
            // short for its flag, or a read past the end. The layer is then reported rather than
            // its styles vanishing silently.
            if (cursor.readASCII(4) != "8BIM") return true;
            const std::string key = cursor.readASCII(4);
            const std::int64_t size = cursor.readUInt32();
            const PSDByteView data = cursor.readView(size);
            // This entry has no flag to test; its data has already been read past.
            if (key == "cmnS") continue;
            const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                           [&](const auto& f) { return f.first == key; });
            if (flag == std::end(kFlags)) return true;
            if (static_cast<std::size_t>(flag->second) >= data.size()) return true;
            enabled = enabled || data[static_cast<std::size_t>(flag->second)] != 0;
        }
        return enabled;
    } catch (const PSDError&) {
        return true;
    }
}

}  // namespace

// The position in this table is the `kind` of decodeInstance, so a new or moved row needs its case
// changed too. It also sets the order of the report. `key` names a single effect object, `listKey`
// a list of them.
const std::vector<EffectKind>& effectKinds() {
    static const std::vector<EffectKind> kinds{
        {"DrSh", "dropShadowMulti", "Drop Shadow"},
        {"IrSh", "innerShadowMulti", "Inner Shadow"},
        {"OrGl", "", "Outer Glow"},
        {"IrGl", "", "Inner Glow"},
        {"ebbl", "", "Bevel & Emboss"},
        {"ChFX", "", "Satin"},
        {"SoFi", "solidFillMulti", "Color Overlay"},
        {"GrFl", "gradientFillMulti", "Gradient Overlay"},
        {"patternFill", "patternFillMulti", "Pattern Overlay"},
        {"FrFX", "frameFXMulti", "Stroke"},
    };
    return kinds;
}

double normalizeAngle(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    // fmod keeps the sign of its argument: -450 gives -90, and the next step lifts it to 270.
    double r = std::fmod(degrees, 360);
    if (r < 0) r += 360;
    r = round9(r);
    // Rounding can reach 360 again, as 359.9999999999 does, so the result stays below 360.
    return r >= 360 ? 0 : r;
}

// Keys must match in full, padding included. Modes without an equal share the nearest one listed,
// and anything not in the table, "Nrml" among them, is normal.
BlendMode blendMode(std::string_view value) {
    static const std::pair<std::string_view, BlendMode> kModes[] = {
        {"Drkn", BlendMode::darken},          {"darkerColor", BlendMode::darken},
        {"Mltp", BlendMode::multiply},        {"CBrn", BlendMode::colorBurn},
        {"linearBurn", BlendMode::linearBurn}, {"Lghn", BlendMode::lighten},
        {"lighterColor", BlendMode::lighten}, {"Scrn", BlendMode::screen},
        {"CDdg", BlendMode::colorDodge},      {"linearDodge", BlendMode::linearDodge},
        {"Ovrl", BlendMode::overlay},         {"SftL", BlendMode::softLight},
        {"HrdL", BlendMode::hardLight},       {"vividLight", BlendMode::hardLight},
        {"linearLight", BlendMode::hardLight}, {"pinLight", BlendMode::hardLight},
        {"hardMix", BlendMode::hardLight},    {"Dfrn", BlendMode::difference},
        {"Xclu", BlendMode::exclusion},       {"blendSubtraction", BlendMode::subtract},
        {"blendDivide", BlendMode::divide},   {"H   ", BlendMode::hue},
        {"Strt", BlendMode::saturation},      {"Clr ", BlendMode::color},
        {"Lmns", BlendMode::luminosity},
    };
    for (const auto& [key, mode] : kModes) {
        if (key == value) return mode;
    }
    return BlendMode::normal;
}

// Each key returned here reads back as the same mode through blendMode. The reverse does not hold:
// "pinLight" reads as hardLight, which is written "HrdL".
std::string_view blendKey(BlendMode mode) {
    switch (mode) {
    case BlendMode::normal: return "Nrml";
    case BlendMode::darken: return "Drkn";
    case BlendMode::multiply: return "Mltp";
    case BlendMode::colorBurn: return "CBrn";
    case BlendMode::linearBurn: return "linearBurn";
    case BlendMode::lighten: return "Lghn";
    case BlendMode::screen: return "Scrn";
    case BlendMode::colorDodge: return "CDdg";
    case BlendMode::linearDodge: return "linearDodge";
    case BlendMode::overlay: return "Ovrl";
    case BlendMode::softLight: return "SftL";
    case BlendMode::hardLight: return "HrdL";
    case BlendMode::difference: return "Dfrn";
    case BlendMode::exclusion: return "Xclu";
    case BlendMode::subtract: return "blendSubtraction";
    case BlendMode::divide: return "blendDivide";
    case BlendMode::hue: return "H   ";
    case BlendMode::saturation: return "Strt";
    case BlendMode::color: return "Clr ";
    case BlendMode::luminosity: return "Lmns";
    }
    return "Nrml";
}

// Colour and opacity have stops of their own, at different places. Both ramps are read and sorted,
// then sampled at the union of their locations, so each resulting stop has a full RGBA. Colours at
// 0 and 1 with opacities at 0, 0.5 and 1 give three stops.
std::optional<std::vector<GradientStop>> readGradient(const PSDObject& gradient) {
    if (gradient.readEnum("GrdF") == "ClNs") return std::nullopt;
    Ramp colors;
    if (const PSDValue::List* list = gradient.readList("Clrs")) {
        // At most 256 entries are looked at, which bounds the work for a huge list; entries that
        // are not objects are skipped.
        for (std::size_t i = 0; i < std::min<std::size_t>(list->size(), 256); ++i) {
            const PSDObject* o = (*list)[i].asObject();
            if (!o) continue;
            const std::string type = o->readEnum("Type").value_or("");
            RGBA c{0, 0, 0, 1};
            // These two types stand for fixed black and white, whatever colour the entry holds.
            if (type == "FrgC") {
                c = RGBA{0, 0, 0, 1};
            } else if (type == "BckC") {
                c = RGBA{1, 1, 1, 1};
            } else {
                c = o->colorForKey("Clr ").value_or(RGBA{0, 0, 0, 1});
            }
            colors.stops.push_back({locationOf(*o), midpointOf(*o), {c.r, c.g, c.b}});
        }
    }
    sortRamp(colors);
    // Colour stops are required, while an empty opacity ramp is fine: sample then gives 1
    // throughout.
    if (colors.stops.empty()) return std::nullopt;
    Ramp alphas;
    if (const PSDValue::List* list = gradient.readList("Trns")) {
        for (std::size_t i = 0; i < std::min<std::size_t>(list->size(), 256); ++i) {
            const PSDObject* o = (*list)[i].asObject();
            if (!o) continue;
            const auto opacity = number(*o, "Opct");
            const double a = opacity ? std::clamp(*opacity, 0.0, 100.0) : 100;
            alphas.stops.push_back({locationOf(*o), midpointOf(*o), {a / 100}});
        }
    }
    sortRamp(alphas);

    std::vector<double> locations = sampleLocations(colors);
    const std::vector<double> more = sampleLocations(alphas);
    locations.insert(locations.end(), more.begin(), more.end());
    std::sort(locations.begin(), locations.end());
    std::vector<GradientStop> out;
    bool first = true;
    double last = 0;
    for (const double t : locations) {
        // Drops a location within 1e-9 of the last one kept. `first` lets a stop at 0 through,
        // which would otherwise match the initial value of `last`.
        if (!first && !(t > last + 1e-9)) continue;
        first = false;
        last = t;
        const auto [cl, cr] = sample(colors, t);
        const auto [al, ar] = sample(alphas, t);
        const auto stopFrom = [&](const std::vector<double>& c, const std::vector<double>& a) {
            const bool rgb = c.size() == 3;
            return GradientStop{RGBA{rgb ? c[0] : 0, rgb ? c[1] : 0, rgb ? c[2] : 0, a.empty() ? 1 : a[0]}, t};
        };
        out.push_back(stopFrom(cl, al));
        // A jump in either ramp needs two stops at one location, left side first. Red and blue
        // both at 0.5 give a red and then a blue stop at 0.5.
        if (!(cl == cr && al == ar)) out.push_back(stopFrom(cr, ar));
    }
    return out;
}

std::optional<std::pair<Effects, std::vector<std::string>>> decodeEffects(const PSDBlocks& extra,
                                                                          double globalAngle) {
    // Only one block is used: when "lmfx" exists, "lfx2" is not read, even if "lmfx" then fails to
    // parse.
    const auto block = extra.find("lmfx") != extra.end() ? extra.find("lmfx") : extra.find("lfx2");
    if (block == extra.end()) {
        const auto legacy = extra.find("lrFX");
        if (legacy == extra.end()) return std::nullopt;
        Report report;
        // Legacy styles are never decoded, only announced. The result still holds a value with
        // empty effects, which tells the caller that a block was there.
        if (legacyHasEnabledEffect(legacy->second)) report.push_back("Layer styles (legacy format)");
        return std::make_pair(Effects{}, std::move(report));
    }
    PSDObject descriptor;
    try {
        descriptor = PSDObject::readDescriptor(block->second, 4);
    } catch (const PSDError&) {
        return std::nullopt;
    }
    const double global = std::isfinite(globalAngle) ? globalAngle : 120;
    // Styles switched off as a whole give empty effects and no report. A missing switch leaves
    // them on.
    if (descriptor.readBool("masterFXSwitch") == false) return std::make_pair(Effects{}, Report{});

    Effects effects;
    Report report;
    const auto& kinds = effectKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        // The pointers refer into `descriptor`, which must stay alive and unchanged until decoding
        // is done.
        std::vector<const PSDObject*> instances;
        if (!kinds[k].listKey.empty()) {
            if (const PSDValue::List* list = descriptor.readList(kinds[k].listKey)) {
                for (const PSDValue& v : *list) {
                    if (counts(v)) instances.push_back(v.asObject());
                }
            }
        }
        // The single object goes after the list entries, so it is the one decoded only when the
        // list has no enabled entry.
        if (const PSDValue* single = descriptor.findValue(kinds[k].key); single && counts(*single)) {
            instances.push_back(single->asObject());
        }
        if (instances.empty()) continue;
        // Effects holds one effect per kind, so the first enabled instance is shown and the others
        // are named by their place among the enabled ones, such as "Drop Shadow 2".
        decodeInstance(k, *instances[0], global, effects, report);
        for (std::size_t i = 1; i < instances.size(); ++i) {
            report.push_back(std::string(kinds[k].displayName) + " " + std::to_string(i + 1));
        }
    }
    return std::make_pair(std::move(effects), std::move(report));
}

}  // namespace pelmora::PSDStyles

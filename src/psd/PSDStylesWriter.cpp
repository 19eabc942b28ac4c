// Layer styles written as an "lfx2" descriptor that the reading side maps back onto the same
// effects; options the model lacks get fixed neutral values.

#include <algorithm>
#include <cmath>

#include "psd/PSDStyles.h"
#include "psd/PSDWriter.h"

namespace pelmora::PSDStyles {
namespace {

using Items = std::vector<PSDObject::Item>;

// Replaces NaN and the infinities and nothing else. A finite value passes unclamped, so a channel
// of 1.5 stays 1.5.
double finiteOr(double v, double otherwise) { return std::isfinite(v) ? v : otherwise; }

// Scale is applied before the clamp, so the limits hold for the written pixels: a blur of 200 at
// scale 2 becomes 400 and is stored as 250. NaN and infinity, including an overflow of the
// product, end at the lower limit.
PSDValue pixels(double x, double scale, double lo, double hi) {
    const double v = x * scale;
    return PSDValue::makeUnit("#Pxl", std::isfinite(v) ? std::clamp(v, lo, hi) : lo);
}

// Turns a fraction into percent, so 0.35 becomes 35 and 1.2 is cut to 100. A caller with another
// range passes its own limits, as the bevel depth does. Non-finite input gives lo, which is 0 by
// default.
PSDValue percent(double f, double lo = 0, double hi = 100) {
    const double v = f * 100;
    return PSDValue::makeUnit("#Prc", std::isfinite(v) ? std::clamp(v, lo, hi) : lo);
}

// Angles go out in the half-turn form of signedAngle, so a normalised 270 is written as -90.
PSDValue angle(double a) { return PSDValue::makeUnit("#Ang", signedAngle(a)); }

// Alpha is dropped here. Callers have to write it themselves, as an opacity next to the colour or
// folded into one; otherwise a translucent colour comes out opaque.
PSDValue colour(const RGBA& c) {
    return PSDValue::makeObject(PSDObject::makeRGBC(finiteOr(c.r, 0), finiteOr(c.g, 0),
                                                    finiteOr(c.b, 0)));
}

PSDValue blend(std::string_view value) {
    return PSDValue::makeEnumerated("BlnM", std::string(value));
}

PSDValue enumerated(std::string type, std::string value) {
    return PSDValue::makeEnumerated(std::move(type), std::move(value));
}

PSDValue unit(const char* key, double v) { return PSDValue::makeUnit(key, v); }

// Built on the first call and kept for later ones, since it never varies. The two points (0, 0)
// and (255, 255) form a straight line, so the contour maps a level to itself.
const PSDValue& linearContour() {
    static const PSDValue contour = [] {
        const auto point = [](double v) {
            return PSDValue::makeObject(PSDObject{"", "CrPt",
                                                  {{"Hrzn", PSDValue::makeDouble(v)},
                                                   {"Vrtc", PSDValue::makeDouble(v)}}});
        };
        return PSDValue::makeObject(PSDObject{
            "", "ShpC",
            {{"Nm  ", PSDValue::makeText("Linear")},
             {"Crv ", PSDValue::makeList({point(0), point(255)})}}});
    }();
    return contour;
}

// Puts the three switches in front of the effect's own items and uses key as the class ID.
// encodeEffects files the object under the same key, so the two strings have to match.
PSDValue effectObject(std::string_view key, Items items) {
    Items all{{"enab", PSDValue::makeBool(true)},
              {"present", PSDValue::makeBool(true)},
              {"showInDialog", PSDValue::makeBool(true)}};
    for (PSDObject::Item& item : items) all.push_back(std::move(item));
    return PSDValue::makeObject(PSDObject{"", std::string(key), std::move(all)});
}

// Distance and angle of a shadow offset: atan2(y, -x) in degrees; 90 for no distance.
std::pair<double, double> shadowPolar(double x, double y) {
    const double d = std::hypot(x, y);
    // The negated test also catches NaN. An infinite or NaN offset is treated as no offset, giving
    // distance 0 and angle 90.
    if (!(d > 0) || !std::isfinite(d)) return {std::isfinite(d) ? d : 0, 90};
    // With x negated, the angle points away from the horizontal offset: (5, 0) gives distance 5 at
    // 180 degrees, and (3, 4) gives distance 5 at about 126.9.
    return {d, std::atan2(y, -x) * 180 / M_PI};
}

// Shared by the drop shadow and the inner shadow, which differ just in layerConceals. Scaling x
// and y by the same factor leaves the direction alone, so scale is applied to the distance and the
// blur but not to the angle.
Items shadowItems(const RGBA& color, double blur, double x, double y, double scale, bool drop) {
    const auto [distance, direction] = shadowPolar(x, y);
    Items items;
    if (drop) items.push_back({"layerConceals", PSDValue::makeBool(true)});
    items.push_back({"Md  ", blend("Mltp")});
    items.push_back({"Clr ", colour(color)});
    // The alpha that colour() left out of the line above is stored here, so an alpha of 0.35
    // becomes 35 percent.
    items.push_back({"Opct", percent(color.a)});
    items.push_back({"uglg", PSDValue::makeBool(false)});
    items.push_back({"lagl", angle(direction)});
    items.push_back({"Dstn", pixels(distance, scale, 0, 30000)});
    items.push_back({"Ckmt", unit("#Pxl", 0)});
    items.push_back({"blur", pixels(blur, scale, 0, 250)});
    items.push_back({"Nose", unit("#Prc", 0)});
    items.push_back({"AntA", PSDValue::makeBool(false)});
    items.push_back({"TrnS", linearContour()});
    return items;
}

}  // namespace

// A normalised angle above 180 moves down one full turn, so 270 becomes -90 while exactly 180
// stays 180.
double signedAngle(double degrees) {
    const double n = normalizeAngle(degrees);
    return n > 180 ? n - 360 : n;
}

// Produces at least two stops in ascending order, whatever list is given. Colour and alpha are
// split into two parallel lists that share their locations.
PSDObject encodeGradient(const std::vector<GradientStop>& given) {
    std::vector<GradientStop> stops;
    for (const GradientStop& stop : given) {
        // A NaN location would break the ordering that the sort below relies on, so stops without
        // a finite location are dropped first.
        if (std::isfinite(stop.location)) stops.push_back(stop);
    }
    // The sort must be stable: two stops at 0.5 form a hard edge, and swapping them would swap the
    // colours on its two sides.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; });
    // With no usable stop the gradient runs from opaque black to opaque white.
    if (stops.empty()) {
        stops = {{RGBA{0, 0, 0, 1}, 0}, {RGBA{1, 1, 1, 1}, 1}};
    } else if (stops.size() == 1) {
        // A single stop becomes a flat gradient with its colour at both ends. The new list is
        // built from copies before the assignment replaces stops[0].
        stops = {{stops[0].color, 0}, {stops[0].color, 1}};
    }
    PSDValue::List colours;
    PSDValue::List transparencies;
    for (const GradientStop& stop : stops) {
        // Maps 0 to 1 onto 0 to 4096, so 0.5 becomes 2048. Stops outside the range are moved to
        // the nearer end: -0.2 becomes 0 and 1.5 becomes 4096.
        const std::int64_t location =
            stop.location < 0 ? 0 : PSDWriter::roundedInteger(std::min(stop.location, 1.0) * 4096);
        colours.push_back(PSDValue::makeObject(PSDObject{
            "", "Clrt",
            {{"Clr ", colour(stop.color)},
             {"Type", enumerated("Clry", "UsrS")},
             {"Lctn", PSDValue::makeInteger(location)},
             {"Mdpn", PSDValue::makeInteger(50)}}}));
        // Uses the same location as the colour entry above, which keeps each alpha lined up with
        // its colour.
        transparencies.push_back(PSDValue::makeObject(PSDObject{
            "", "TrnS",
            {{"Opct", percent(stop.color.a)},
             {"Lctn", PSDValue::makeInteger(location)},
             {"Mdpn", PSDValue::makeInteger(50)}}}));
    }
    return PSDObject{"", "Grdn",
                     {{"Nm  ", PSDValue::makeText("Custom")},
                      {"GrdF", enumerated("GrdF", "CstS")},
                      {"Intr", PSDValue::makeDouble(4096)},
                      {"Clrs", PSDValue::makeList(std::move(colours))},
                      {"Trns", PSDValue::makeList(std::move(transparencies))}}};
}

// Returns nullopt when there is no effect to write, so callers must tell that apart from a block
// of bytes. Otherwise one descriptor collects an object for each effect that is set. The scale
// multiplies lengths, while angles and percentages stay as they are.
std::optional<PSDBytes> encodeEffects(const Effects& effects, double scale) {
    if (!effects.hasAnyEffect()) return std::nullopt;
    // Zero, negative, NaN and infinite scales fall back to 1, which writes lengths unscaled.
    // Without this, a zero scale would flatten the lengths to their lower limits.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    PSDObject d{"", "null", {}};
    // Fixed at 100 because pixels() has already multiplied the scale into the lengths.
    d.setValue("Scl ", unit("#Prc", 100));
    d.setValue("masterFXSwitch", PSDValue::makeBool(true));

    if (const auto& e = effects.shadow)
        d.setValue("DrSh", effectObject("DrSh", shadowItems(e->color, e->blur, e->offsetX,
                                                            e->offsetY, scale, true)));
    // Same items as the drop shadow; passing false leaves out layerConceals.
    if (const auto& e = effects.innerShadow)
        d.setValue("IrSh", effectObject("IrSh", shadowItems(e->color, e->blur, e->offsetX,
                                                            e->offsetY, scale, false)));
    if (const auto& e = effects.glow) {
        // Intensity and colour alpha share one opacity field, so they are multiplied: 0.8 and 0.5
        // give 40 percent. A product above 1 is cut to 100.
        d.setValue("OrGl", effectObject("OrGl", {{"Md  ", blend("Nrml")},
                                                 {"Clr ", colour(e->color)},
                                                 {"Opct", percent(e->intensity * e->color.a)},
                                                 {"GlwT", enumerated("BETE", "SfBL")},
                                                 {"Ckmt", unit("#Pxl", 0)},
                                                 {"blur", pixels(e->radius, scale, 0, 250)},
                                                 {"Nose", unit("#Prc", 0)},
                                                 {"ShdN", unit("#Prc", 0)},
                                                 {"AntA", PSDValue::makeBool(false)},
                                                 {"TrnS", linearContour()},
                                                 {"Inpr", unit("#Prc", 50)}}));
    }
    if (const auto& e = effects.innerGlow) {
        // Differs from the outer glow in its Scrn blend mode and the added glwS source entry;
        // opacity is again intensity times alpha.
        d.setValue("IrGl", effectObject("IrGl", {{"Md  ", blend("Scrn")},
                                                 {"Clr ", colour(e->color)},
                                                 {"Opct", percent(e->intensity * e->color.a)},
                                                 {"GlwT", enumerated("BETE", "SfBL")},
                                                 {"Ckmt", unit("#Pxl", 0)},
                                                 {"blur", pixels(e->size, scale, 0, 250)},
                                                 {"ShdN", unit("#Prc", 0)},
                                                 {"Nose", unit("#Prc", 0)},
                                                 {"AntA", PSDValue::makeBool(false)},
                                                 {"glwS", enumerated("IGSr", "SrcE")},
                                                 {"TrnS", linearContour()},
                                                 {"Inpr", unit("#Prc", 50)}}));
    }
    // Highlight and shadow each carry their alpha in an opacity of their own. Depth has a wider
    // range than other percentages: 1 is written as 100, 12 is cut to 1000, and 0 is raised to 1.
    if (const auto& e = effects.bevel) {
        d.setValue("ebbl",
                   effectObject("ebbl", {{"hglM", blend("Scrn")},
                                         {"hglC", colour(e->highlight)},
                                         {"hglO", percent(e->highlight.a)},
                                         {"sdwM", blend("Mltp")},
                                         {"sdwC", colour(e->shadow)},
                                         {"sdwO", percent(e->shadow.a)},
                                         {"bvlT", enumerated("bvlT", "SfBL")},
                                         {"bvlS", enumerated("BESl", e->emboss ? "Embs" : "InrB")},
                                         {"uglg", PSDValue::makeBool(false)},
                                         {"lagl", angle(e->angle)},
                                         {"Lald", unit("#Ang", 30)},
                                         {"srgR", percent(e->depth, 1, 1000)},
                                         {"blur", pixels(e->size, scale, 0, 250)},
                                         {"bvlD", enumerated("BESs", "In  ")},
                                         {"TrnS", linearContour()},
                                         {"antialiasGloss", PSDValue::makeBool(false)},
                                         {"Sftn", unit("#Pxl", 0)},
                                         {"useShape", PSDValue::makeBool(false)},
                                         {"useTexture", PSDValue::makeBool(false)}}));
    }
    // The overlay's opacity is multiplied by the colour's alpha, so 0.5 and 0.5 give 25 percent.
    // There is no length here, so scale plays no part.
    if (const auto& e = effects.colorOverlay) {
        d.setValue("SoFi", effectObject("SoFi", {{"Md  ", blend(blendKey(e->blend))},
                                                 {"Clr ", colour(e->color)},
                                                 {"Opct", percent(e->opacity * e->color.a)}}));
    }
    // Opacity is written alone because the stops bring their own alpha through encodeGradient. The
    // angle changes sign on the way out, so 90 is stored as -90.
    if (const auto& e = effects.gradientOverlay) {
        d.setValue(
            "GrFl",
            effectObject("GrFl",
                         {{"Md  ", blend(blendKey(e->blend))},
                          {"Opct", percent(e->opacity)},
                          {"Grad", PSDValue::makeObject(encodeGradient(e->stops))},
                          {"Angl", angle(-e->angle)},
                          {"Type", enumerated("GrdT", "Lnr ")},
                          {"Rvrs", PSDValue::makeBool(false)},
                          {"Dthr", PSDValue::makeBool(false)},
                          {"Algn", PSDValue::makeBool(true)},
                          {"Scl ", unit("#Prc", 100)},
                          {"Ofst", PSDValue::makeObject(PSDObject{
                                       "", "Pnt ",
                                       {{"Hrzn", unit("#Prc", 0)}, {"Vrtc", unit("#Prc", 0)}}})}}));
    }
    if (const auto& e = effects.outline) {
        // OutF is the starting value and stands unless the position is inside or center.
        const char* style = "OutF";
        if (e->position == StrokePosition::inside) style = "InsF";
        if (e->position == StrokePosition::center) style = "CtrF";
        // The width has a lower limit of 1 rather than 0, so a line of 0.3 pixels at scale 1 is
        // written as 1.
        d.setValue("FrFX", effectObject("FrFX", {{"Styl", enumerated("FStl", style)},
                                                 {"PntT", enumerated("FrFl", "SClr")},
                                                 {"Md  ", blend("Nrml")},
                                                 {"Opct", percent(e->color.a)},
                                                 {"Sz  ", pixels(e->width, scale, 1, 250)},
                                                 {"Clr ", colour(e->color)},
                                                 {"overprint", PSDValue::makeBool(false)}}));
    }

    // The append order is the byte layout: two 32-bit fields, 0 and 16, then the descriptor body.
    // Text blocks carry the same 16 in front of their descriptors, where readBlock checks it.
    PSDBytes out;
    PSDWriter::append(out, PSDWriter::int32Field(0));
    PSDWriter::append(out, PSDWriter::int32Field(16));
    d.encodeBodyInto(out);
    return out;
}

}  // namespace pelmora::PSDStyles

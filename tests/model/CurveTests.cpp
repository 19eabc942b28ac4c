/*
 * Checks easing curves: their values, slopes, preset names and JSON form. Expected values come
 * from fixed decimals, from closed formulas written out in the tests, or from properties such as
 * running from 0 to 1. The preset table feeds several tests, so a new preset is put through the
 * range and round-trip checks without further work, but must be added to the list of names.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/Curve.h"
#include "model/Json.h"
#include "support/JsonRoundTrip.h"

namespace pelmora {
namespace {

using testing::decodeError;

// An unknown name records a failure and yields a linear curve, so the calling test runs on and
// reports its other results too.
Curve preset(std::string_view name) {
    for (const auto& p : Curve::presets())
        if (p.name == name) return p.curve;
    ADD_FAILURE() << "no preset " << name;
    return Curve::linear();
}

TEST(CurveEvaluate, KnownValuesToSixDecimals) {
    struct Case {
        Curve curve;
        double t;
        double expected;
    };
    const Case cases[] = {
        {preset("Smooth"), 0.5, 0.775561},    {preset("Smooth"), 0.25, 0.236587},
        {preset("Back"), 0.5, 1.087401},      {preset("Anticipate"), 0.5, -0.087401},
        {preset("Ease in-out"), 0.5, 0.5},    {Curve::spring(0.58), 0.5, 1.106193},
        {Curve::spring(0.78), 0.5, 0.906882}, {Curve::bounce(), 0.5, 0.765625},
        {Curve::linear(), 0.3, 0.3},          {Curve::hold(), 0.999, 0},
    };
    // The tolerance is half a unit in the sixth decimal, the precision of the table.
    for (const auto& c : cases)
        EXPECT_NEAR(c.curve.evaluate(c.t), c.expected, 5e-7)
            << c.curve.presetName() << " at " << c.t;
}

TEST(CurveEvaluate, EveryCurveRunsFromZeroToOneAndClampsProgress) {
    // Damping values at and beyond the limits, NaN included, which must still give finite curves
    // that start at 0 and end at 1.
    std::vector<Curve> curves{Curve::spring(0), Curve::spring(0.9995), Curve::spring(3),
                              Curve::spring(std::nan(""))};
    for (const auto& p : Curve::presets()) curves.push_back(p.curve);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const Curve& c = curves[i];
        const auto name = "curve " + std::to_string(i);
        EXPECT_EQ(c.evaluate(0), 0) << name;
        EXPECT_NEAR(c.evaluate(1), 1, 1e-12) << name;
        EXPECT_EQ(c.evaluate(-3), c.evaluate(0)) << name;
        EXPECT_EQ(c.evaluate(7), c.evaluate(1)) << name;
        EXPECT_EQ(c.evaluate(std::nan("")), c.evaluate(0)) << name;
        EXPECT_EQ(c.evaluate(-INFINITY), c.evaluate(0)) << name;
        EXPECT_EQ(c.evaluate(INFINITY), c.evaluate(1)) << name;
        for (double t = 0; t <= 1; t += 0.01) EXPECT_TRUE(std::isfinite(c.evaluate(t))) << name;
    }
    for (double t : {0.0, 0.3, 0.9999999}) EXPECT_EQ(Curve::hold().evaluate(t), 0) << t;
    EXPECT_EQ(Curve::hold().evaluate(1), 1);
}

TEST(CurveEvaluate, OvershootIsNotClamped) {
    double high = 0, low = 0;
    for (double t = 0; t <= 1; t += 0.01) {
        high = std::max(high, preset("Back").evaluate(t));
        low = std::min(low, preset("Anticipate").evaluate(t));
    }
    EXPECT_GT(high, 1.05);
    EXPECT_LT(low, -0.05);
}

TEST(CurveEvaluate, BouncePiecesMeetAtTheirBoundaries) {
    const Curve b = Curve::bounce();
    // The first arc is 7.5625 * t * t, and 7.5625 is 2.75 squared, so it reaches 1 exactly at 1 /
    // 2.75.
    EXPECT_NEAR(b.evaluate(1 / 2.75), 1, 1e-12);
    // The next three places are the low points of the later arcs, at 1.5, 2.25 and 2.625 divided
    // by 2.75, where the squared term vanishes and only the arc's offset is left.
    EXPECT_DOUBLE_EQ(b.evaluate(0.5454545454545454), 0.75);
    EXPECT_DOUBLE_EQ(b.evaluate(0.8181818181818182), 0.9375);
    EXPECT_DOUBLE_EQ(b.evaluate(0.9545454545454546), 0.984375);
    EXPECT_DOUBLE_EQ(b.evaluate(0.2), 0.2 * 0.2 * 7.5625);
}

TEST(CurveEvaluate, SpringRegimes) {
    // Since w is 4.6 / zeta, the decay is exp(-4.6 * t) whatever the damping, about 0.01 at the
    // end. One comparison below is exact, so the order of the operations here matters.
    auto under = [](double zeta, double t) {
        double w = 4.6 / zeta, wd = w * std::sqrt(1 - zeta * zeta);
        return 1 -
               std::exp(-t * zeta * w) * (std::cos(wd * t) + (zeta * w / wd) * std::sin(wd * t));
    };
    auto critical = [](double w, double t) { return 1 - (w * t + 1) * std::exp(-w * t); };
    for (double t : {0.1, 0.5, 0.9}) {
        EXPECT_DOUBLE_EQ(Curve::spring(0.58).evaluate(t), under(0.58, t)) << t;
        // This close to 1 the critical formula is already used, because wd nears 0 and the other
        // one divides by it. The frequency still comes from the damping given, while values above
        // 1 count as 1.
        EXPECT_DOUBLE_EQ(Curve::spring(0.9995).evaluate(t), critical(4.6 / 0.9995, t)) << t;
        EXPECT_DOUBLE_EQ(Curve::spring(1).evaluate(t), critical(4.6, t)) << t;
        EXPECT_DOUBLE_EQ(Curve::spring(40).evaluate(t), critical(4.6, t)) << t;
        // Too little damping is lifted to 0.05.
        const double floor = Curve::spring(0.05).evaluate(t);
        EXPECT_DOUBLE_EQ(floor, under(0.05, t)) << t;
        for (double d : {0.0, 0.01, -2.0, std::nan("")})
            EXPECT_EQ(Curve::spring(d).evaluate(t), floor) << d << " at " << t;
    }
    // The formula holds right up to the end and does not quite reach 1 there; progress 1 is
    // answered as exactly 1.
    EXPECT_EQ(Curve::spring(0.58).evaluate(0.999999), under(0.58, 0.999999));
    EXPECT_EQ(Curve::spring(0.58).evaluate(1), 1);
}

TEST(CurveEvaluate, SpanAndSlope) {
    const Curve lin = Curve::linear();
    EXPECT_DOUBLE_EQ(lin.evaluateSpan(3, 2, 6), 0.25);
    // A span without length is treated as 0.0001 long, which avoids a division by zero: 0.00001 /
    // 0.0001 = 0.1. Times further past the start give 1, earlier ones 0.
    EXPECT_NEAR(lin.evaluateSpan(2.00001, 2, 2), 0.1, 1e-9);
    EXPECT_EQ(lin.evaluateSpan(2.5, 2, 2), 1);
    EXPECT_EQ(lin.evaluateSpan(1.5, 2, 2), 0);
    EXPECT_EQ(lin.evaluateSpan(3, 2, 1), 1);  // reversed span

    EXPECT_NEAR(lin.estimateSlope(0.5), 1, 1e-9);
    // At the ends one of the two samples is held at 0 or 1, and the rise must be divided by the
    // narrower distance that remains; dividing by the full 0.004 would give 0.5.
    EXPECT_NEAR(lin.estimateSlope(0), 1, 1e-9);
    EXPECT_NEAR(lin.estimateSlope(1), 1, 1e-9);
    EXPECT_EQ(Curve::hold().estimateSlope(0.5), 0);
    const Curve smooth = preset("Smooth");
    const double expected = (smooth.evaluate(0.502) - smooth.evaluate(0.498)) / (0.502 - 0.498);
    EXPECT_DOUBLE_EQ(smooth.estimateSlope(0.5), expected);
    for (double t : {1.002, -0.002, 5.0, -5.0, HUGE_VAL, -HUGE_VAL, std::nan("")})
        EXPECT_TRUE(std::isfinite(lin.estimateSlope(t))) << t;
    // The whole sampling window lies at or past the end, so there is no rise, and the zero width
    // must not turn the result into NaN.
    EXPECT_EQ(lin.estimateSlope(1.002), 0);
}

TEST(CurvePresets, TableAndNames) {
    const char* names[] = {"Smooth", "Expo out",   "Quint out", "Ease in-out", "Expo in",
                           "Back",   "Anticipate", "Spring",    "Soft spring", "Bouncy",
                           "Bounce", "Linear",     "Hold"};
    // Stops the test on a mismatch, because the loop below indexes the table by position. The
    // order of the presets is checked as well as their names.
    ASSERT_EQ(Curve::presets().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(Curve::presets()[i].name, names[i]);
        EXPECT_EQ(Curve::presets()[i].curve.presetName(), names[i]);
    }
    EXPECT_EQ(preset("Expo in"), Curve::bezier(0.7, 0, 0.84, 0));
    EXPECT_EQ(preset("Anticipate"), Curve::bezier(0.36, 0, 0.66, -0.56));

    // Names are found by exact comparison of the parameters, with no tolerance: 0.999 in place of
    // 1 is already "Custom". Negative zero equals zero and still matches.
    const std::pair<Curve, const char*> names2[] = {
        {Curve::bezier(0.4, 0, 0.2, 1), "Smooth"},     {Curve::bezier(0.4, -0.0, 0.2, 1), "Smooth"},
        {Curve::bezier(0.4, 0, 0.2, 0.999), "Custom"}, {Curve::spring(0.38), "Bouncy"},
        {Curve::spring(0.3800001), "Custom"},          {Curve::bounce(), "Bounce"},
    };
    for (const auto& [c, name] : names2) {
        EXPECT_EQ(c.presetName(), name);
        EXPECT_EQ(c.getTitle(), name);
    }
}

TEST(CurveJson, KeyedFormAndErrors) {
    // One key names the kind and its object holds the parameters. The texts are also compared with
    // the encoder's output, so their keys stand in the order it writes them: x1, x2, y1, y2.
    const std::pair<const char*, Curve> cases[] = {
        {R"({"linear":{}})", Curve::linear()},
        {R"({"hold":{}})", Curve::hold()},
        {R"({"bounce":{}})", Curve::bounce()},
        {R"({"bezier":{"x1":0.4,"x2":0.2,"y1":0,"y2":1}})", preset("Smooth")},
        {R"({"spring":{"damping":0.58}})", preset("Spring")},
    };
    for (const auto& [text, curve] : cases) {
        EXPECT_EQ(json::decode<Curve>(json::parse(text)), curve) << text;
        EXPECT_EQ(json::dump(json::encode(curve)), text);
    }
    // Unknown keys are left out of the count of kinds; two known ones are an error, as is none.
    EXPECT_EQ(json::decode<Curve>(json::parse(R"({"hold":{},"other":1})")), Curve::hold());
    for (const auto& p : Curve::presets())
        EXPECT_EQ(json::decode<Curve>(json::parse(json::dump(json::encode(p.curve)))), p.curve);

    EXPECT_EQ(decodeError<Curve>(R"({})"), "Invalid number of keys found, expected one.");
    EXPECT_EQ(decodeError<Curve>(R"({"linear":{},"hold":{}})"),
              "Invalid number of keys found, expected one.");
    EXPECT_EQ(decodeError<Curve>(R"({"bezier":{"x1":0.4,"y1":0,"x2":0.2}})"),
              "No value associated with key \"y2\".");
    EXPECT_EQ(decodeError<Curve>(R"({"spring":{}})"), "No value associated with key \"damping\".");
    // For values of the wrong type only the failure is checked, not its wording.
    EXPECT_NE(decodeError<Curve>(R"({"spring":{"damping":"0.5"}})"), "no error");
    EXPECT_NE(decodeError<Curve>(R"({"linear":1})"), "no error");
    EXPECT_NE(decodeError<Curve>(R"("linear")"), "no error");

    // Neither kind has parameters, so the kind itself must enter the hash.
    EXPECT_NE(hashValue(Curve::bounce()), hashValue(Curve::hold()));
    EXPECT_EQ(hashValue(Curve::spring(0.5)), hashValue(Curve::spring(0.5)));
}

}  // namespace
}  // namespace pelmora

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <opencv2/core.hpp>

#include "model/Curve.h"
#include "motion/MotionState.h"
#include "platform/imaging/ImageRenderer.h"
#include "video/RenderPlan.h"

namespace pelmora {
namespace {

constexpr double kPi = std::numbers::pi;
const Curve kM = Curve::bezier(0.4, 0, 0.2, 1);
const Curve kWp = Curve::bezier(0.83, 0, 0.17, 1);
const Curve kWh = Curve::bezier(0.85, 0, 0.15, 1);
const Curve kX = Curve::bezier(0.7, 0, 0.84, 0);
const Curve kQ = Curve::bezier(0.16, 1, 0.3, 1);

using Kind = TransitionKind;
constexpr auto kAllKinds = allCases<TransitionKind>();

// Rendered pixels of R, top row first; image row y (y up) is matrix row H - 1 - y.
cv::Mat renderTransition(const Image& image, int w, int h) {
    cv::Mat out;
    EXPECT_TRUE(renderPixels(image, {0, 0, w, h}, out));
    return out;
}

cv::Vec4f px(const cv::Mat& m, int x, int y) {
    return m.at<cv::Vec4f>(m.rows - 1 - y, x);
}

// A flat picture over w x h with a 4 x 4 marker of another colour away from the centre.
Image flatWithMarker(int w, int h, cv::Vec4f colour, cv::Vec4f marker) {
    cv::Mat m(h, w, CV_32FC4, cv::Scalar(colour[0], colour[1], colour[2], colour[3]));
    m(cv::Rect(w / 5, h / 5, 4, 4)).setTo(cv::Scalar(marker[0], marker[1], marker[2], marker[3]));
    return Image::fromPixels(m);
}

Image flat(int w, int h, cv::Vec4f colour) {
    return Image::fromPixels(
        cv::Mat(h, w, CV_32FC4, cv::Scalar(colour[0], colour[1], colour[2], colour[3])));
}

double maxDifference(const cv::Mat& a, const cv::Mat& b, const cv::Mat& ignore = cv::Mat()) {
    double worst = 0;
    for (int r = 0; r < a.rows; ++r) {
        for (int c = 0; c < a.cols; ++c) {
            if (!ignore.empty() && ignore.at<uchar>(r, c)) continue;
            const cv::Vec4f d = a.at<cv::Vec4f>(r, c) - b.at<cv::Vec4f>(r, c);
            for (int k = 0; k < 4; ++k) worst = std::max(worst, double(std::abs(d[k])));
        }
    }
    return worst;
}

const cv::Vec4f kRed{0.8f, 0.1f, 0.1f, 1}, kBlue{0.1f, 0.2f, 0.9f, 1};
const cv::Vec4f kYellow{0.9f, 0.9f, 0.1f, 1}, kGreen{0.1f, 0.7f, 0.2f, 1};

TEST(TransitionTest, EveryKindStartsAtTheOutgoingAndEndsAtTheIncomingPicture) {
    constexpr int w = 40, h = 60;
    const ImageRect r = ImageRect::make(0, 0, w, h);
    const Image a = flatWithMarker(w, h, kRed, kYellow);
    const Image b = flatWithMarker(w, h, kBlue, kGreen);
    const cv::Mat pa = renderTransition(a, w, h), pb = renderTransition(b, w, h);
    const double shutter = 0.5 / 30;
    for (const Kind kind : kAllKinds) {
        SCOPED_TRACE(std::string(getRawValue(kind)));
        // The soft edges of the iris: within 2 px of the centre at the start and beyond the
        // fully open radius less 2 px at the end.
        cv::Mat startZone(h, w, CV_8U, cv::Scalar(0)), endZone(h, w, CV_8U, cv::Scalar(0));
        if (kind == Kind::iris) {
            const double rho = std::hypot(w, h) / 2;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const double d = std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0);
                    startZone.at<uchar>(h - 1 - y, x) = d < 1.5;
                    endZone.at<uchar>(h - 1 - y, x) = d > rho - 2.5;
                }
            }
        }
        // A progress that is not a number draws the start.
        const Image nan = RenderPlan::transitionImage(kind, a, b, NAN, r, 0.5, shutter);
        const Image zero = RenderPlan::transitionImage(kind, a, b, 0, r, 0.5, shutter);
        EXPECT_LT(maxDifference(renderTransition(nan, w, h), renderTransition(zero, w, h)), 1e-6);
        if (kind == Kind::shatter) continue;
        const Image start = RenderPlan::transitionImage(kind, a, b, 0, r, 0.5, shutter);
        EXPECT_LT(maxDifference(renderTransition(start, w, h), pa, startZone), 1e-3);
        const Image end = RenderPlan::transitionImage(kind, a, b, 1, r, 0.5, shutter);
        EXPECT_LT(maxDifference(renderTransition(end, w, h), pb, endZone), 1e-3);
        // Progress outside 0...1 is clamped.
        const Image before = RenderPlan::transitionImage(kind, a, b, -3, r, 0.5, shutter);
        EXPECT_LT(maxDifference(renderTransition(before, w, h), pa, startZone), 1e-3);
        const Image after = RenderPlan::transitionImage(kind, a, b, 7, r, 0.5, shutter);
        EXPECT_LT(maxDifference(renderTransition(after, w, h), pb, endZone), 1e-3);
    }
}

TEST(TransitionTest, DamagedInputDrawsTheOutgoingPictureOrNothing) {
    constexpr int w = 16, h = 12;
    const ImageRect r = ImageRect::make(0, 0, w, h);
    const Image a = flat(w, h, kRed), b = flat(w, h, kBlue);
    const cv::Mat pa = renderTransition(a, w, h);
    for (const Kind kind : kAllKinds) {
        SCOPED_TRACE(std::string(getRawValue(kind)));
        for (const double bad : {double(INFINITY), -double(INFINITY)}) {
            EXPECT_LT(maxDifference(
                          renderTransition(
                              RenderPlan::transitionImage(kind, a, b, bad, r, 0.5, 1.0 / 60), w, h),
                          pa),
                      1e-6);
        }
        for (const double bad : {double(NAN), double(INFINITY), -double(INFINITY)}) {
            EXPECT_LT(maxDifference(
                          renderTransition(
                              RenderPlan::transitionImage(kind, a, b, 0.5, r, bad, 1.0 / 60), w, h),
                          pa),
                      1e-6);
            EXPECT_LT(
                maxDifference(renderTransition(
                                  RenderPlan::transitionImage(kind, a, b, 0.5, r, 0.5, bad), w, h),
                              pa),
                1e-6);
        }
        EXPECT_TRUE(
            RenderPlan::transitionImage(kind, a, b, 0.5, ImageRect::make(0, 0, 0, 5), 0.5, 0)
                .isEmpty());
        EXPECT_TRUE(
            RenderPlan::transitionImage(kind, a, b, 0.5, ImageRect::infinite(), 0.5, 0).isEmpty());
        EXPECT_TRUE(
            RenderPlan::transitionImage(kind, a, b, 0.5, ImageRect::make(0, 0, NAN, 5), 0.5, 0)
                .isEmpty());
        // Missing pictures draw without failing.
        RenderPlan::transitionImage(kind, Image(), Image(), 0.5, r, 0.5, 1.0 / 60);
        RenderPlan::transitionImage(kind, a, Image(), 0.7, r, 0.5, 1.0 / 60);
    }
}

TEST(TransitionTest, FadeDipsThroughBlackAndShatterBreaksTheOutgoingPicture) {
    constexpr int w = 20, h = 30;
    const ImageRect r = ImageRect::make(0, 0, w, h);
    const Image a = flat(w, h, kRed), b = flat(w, h, kBlue);
    const cv::Mat mid =
        renderTransition(RenderPlan::transitionImage(Kind::fade, a, b, 0.5, r, 0.5, 0), w, h);
    EXPECT_LT(maxDifference(mid, renderTransition(flat(w, h, {0, 0, 0, 1}), w, h)), 1e-6);
    const cv::Mat quarter =
        renderTransition(RenderPlan::transitionImage(Kind::fade, a, b, 0.25, r, 0.5, 0), w, h);
    EXPECT_NEAR(px(quarter, 3, 3)[0], 0.8 * (1 - kM.evaluate(0.5)), 1e-5);
    EXPECT_NEAR(px(quarter, 3, 3)[2], 0.1 * (1 - kM.evaluate(0.5)), 1e-5);
    // Shatter: the outgoing picture breaks over black, then the incoming one settles in.
    const cv::Mat cracking =
        renderTransition(RenderPlan::transitionImage(Kind::shatter, a, b, 0.1, r, 0.5, 0), w, h);
    EXPECT_GT(maxDifference(cracking, renderTransition(a, w, h)), 0.01);
    EXPECT_LT(
        maxDifference(
            renderTransition(RenderPlan::transitionImage(Kind::shatter, a, b, 1, r, 0.5, 0), w, h),
            renderTransition(b, w, h)),
        1e-3);
}

// The first column (from the left) of a row whose colour is nearer to `to` than to `from`.
int crossing(const cv::Mat& m, int y, cv::Vec4f from, cv::Vec4f to, bool vertical = false) {
    const int n = vertical ? m.rows : m.cols;
    for (int i = 0; i < n; ++i) {
        const cv::Vec4f c = vertical ? px(m, y, i) : px(m, i, y);
        if (cv::norm(c - to) < cv::norm(c - from)) return i;
    }
    return n;
}

TEST(TransitionTest, SlidesPushWipeAndIrisFollowTheirGeometry) {
    constexpr int w = 60, h = 90;
    const ImageRect r = ImageRect::make(0, 0, w, h);
    const Image a = flat(w, h, kRed), b = flat(w, h, kBlue);
    for (const double p : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(p);
        const double e = kWp.evaluate(p);
        // slideLeft: B's left edge at W (1 - e), A's right edge beside it.
        const cv::Mat left = renderTransition(
            RenderPlan::transitionImage(Kind::slideLeft, a, b, p, r, 0.5, 0), w, h);
        EXPECT_NEAR(crossing(left, h / 2, kRed, kBlue), w * (1 - e), 1.0);
        // slideUp: B (moved down by H (1 - e)) fills rows below H e; A above.
        const cv::Mat up =
            renderTransition(RenderPlan::transitionImage(Kind::slideUp, a, b, p, r, 0.5, 0), w, h);
        EXPECT_NEAR(crossing(up, w / 2, kBlue, kRed, true), h * e, 1.0);
        // push: the same boundary; A above it darkened by 0.55 e and moved up by 0.3 H e.
        const cv::Mat push =
            renderTransition(RenderPlan::transitionImage(Kind::push, a, b, p, r, 0.5, 0), w, h);
        const cv::Vec4f dark = kRed * float(1 - 0.55 * e) + cv::Vec4f(0, 0, 0, 1) * float(0.55 * e);
        EXPECT_NEAR(crossing(push, w / 2, kBlue, dark, true), h * e, 1.0);
        EXPECT_LT(cv::norm(px(push, w / 2, h - 1) - dark), 1e-4);

        // wipe: the mask is 1 - t of the gradient from (x - soft, H) to (x + soft, H - 0.6 soft).
        const cv::Mat wipe =
            renderTransition(RenderPlan::transitionImage(Kind::wipe, a, b, p, r, 0.5, 0), w, h);
        const double x = -h + e * (w + 1.2 * h), soft = 0.08 * w;
        const double dx = 2 * soft, dy = -0.6 * soft;
        for (const int y : {h - 1, h / 2, 3}) {
            for (int col = 0; col < w; col += 3) {
                const double t = std::clamp(
                    ((col + 0.5 - (x - soft)) * dx + (y + 0.5 - h) * dy) / (dx * dx + dy * dy), 0.0,
                    1.0);
                EXPECT_NEAR(px(wipe, col, y)[2], 0.9 * (1 - t) + 0.1 * t, 1e-3)
                    << "column " << col << " row " << y;
            }
        }
        // iris: B inside Q(p) x half the diagonal, A outside.
        const double rho = kQ.evaluate(p) * std::hypot(w, h) / 2;
        const cv::Mat iris =
            renderTransition(RenderPlan::transitionImage(Kind::iris, a, b, p, r, 0.5, 0), w, h);
        for (int y = 0; y < h; ++y) {
            for (int col = 0; col < w; ++col) {
                const double d = std::hypot(col + 0.5 - w / 2.0, y + 0.5 - h / 2.0);
                if (d < rho - 2.5) {
                    EXPECT_LT(cv::norm(px(iris, col, y) - kBlue), 1e-4);
                }
                if (d > rho + 1.5) {
                    EXPECT_LT(cv::norm(px(iris, col, y) - kRed), 1e-4);
                }
            }
        }
    }
}

// A picture split at x = W/2 + 6: red to the left, green to the right.
Image split(int w, int h) {
    cv::Mat m(h, w, CV_32FC4, cv::Scalar(kRed[0], kRed[1], kRed[2], 1));
    m(cv::Rect(w / 2 + 6, 0, w - w / 2 - 6, h))
        .setTo(cv::Scalar(kGreen[0], kGreen[1], kGreen[2], 1));
    return Image::fromPixels(m);
}

TEST(TransitionTest, ZoomSpinAndLightLeakScaleTurnAndMoveAboutTheirCentres) {
    constexpr int w = 60, h = 80;
    const ImageRect r = ImageRect::make(0, 0, w, h);
    const Image s = split(w, h);
    for (const double p : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(p);
        const double e = kWp.evaluate(p);
        // Zoom: the split moves to the centre + 6 x scale; the zoom blur only streaks outwards,
        // so the red side keeps its edge. At 0.25 A alone shows, at 0.75 B alone, and at
        // 0.5 both have the same scale.
        const double scale = p < 0.5 ? 1 + 0.6 * e : p > 0.5 ? 1.6 - 0.6 * e : 1.3;
        const cv::Mat zoom =
            renderTransition(RenderPlan::transitionImage(Kind::zoom, s, s, p, r, 0.5, 0), w, h);
        int edge = w / 2;
        while (edge < w && cv::norm(px(zoom, edge, h / 2) - kRed) < 1e-3) ++edge;
        EXPECT_NEAR(edge, w / 2 + 6 * scale, 1.0);

        // Spin never uncovers R: a flat picture stays flat everywhere.
        const cv::Mat flatSpin =
            renderTransition(RenderPlan::transitionImage(Kind::spin, flat(w, h, kRed),
                                                         flat(w, h, kBlue), p, r, 0.5, 0),
                             w, h);
        const cv::Vec4f expected = p < 0.5 ? kRed : kBlue;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) ASSERT_LT(cv::norm(px(flatSpin, x, y) - expected), 1e-4);
        }
    }
    // Spin: a marker right of the centre turns by theta and moves out by the scale factor
    // (size x cover); the zoom blur streaks it outwards only, so its inner edge stays.
    cv::Mat m(h, w, CV_32FC4, cv::Scalar(0, 0, 0, 1));
    m(cv::Rect(w / 2 + 8, h / 2 - 1, 2, 2)).setTo(cv::Scalar(1, 1, 1, 1));
    const Image marker = Image::fromPixels(m);
    for (const double p : {0.25, 0.75}) {
        SCOPED_TRACE(p);
        double theta, size;
        if (p < 0.5) {
            const double e = kX.evaluate(2 * p);
            theta = -kPi * e / 3, size = 1 + 0.15 * e;
        } else {
            const double k = 1 - kQ.evaluate(2 * p - 1);
            theta = kPi * k / 3, size = 1 + 0.15 * k;
        }
        const double c = std::abs(std::cos(theta)), sn = std::abs(std::sin(theta));
        const double cover = std::max((w * c + h * sn) / w, (w * sn + h * c) / h);
        const cv::Mat spun = renderTransition(
            RenderPlan::transitionImage(Kind::spin, marker, marker, p, r, 0.5, 0), w, h);
        double nearest = 1e9, sx = 0, sy = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const float v = px(spun, x, y)[1];
                if (v < 0.02f) continue;
                const double ox = x + 0.5 - w / 2.0, oy = y + 0.5 - h / 2.0;
                nearest = std::min(nearest, std::hypot(ox, oy));
                sx += v * ox, sy += v * oy;
            }
        }
        EXPECT_NEAR(std::atan2(sy, sx), theta, 0.06);
        EXPECT_NEAR(nearest, 8 * size * cover, 1.2);
    }

    // The light leak's centre runs from left to right along 0.65 H.
    const Image grey = flat(w, h, {0.2f, 0.2f, 0.2f, 1});
    for (const double p : {0.25, 0.5, 0.75}) {
        const cv::Mat leak = renderTransition(
            RenderPlan::transitionImage(Kind::lightLeak, grey, grey, p, r, 0.5, 0), w, h);
        const int y = int(0.65 * h);
        int brightest = 0;
        for (int x = 0; x < w; ++x) {
            if (px(leak, x, y)[1] > px(leak, brightest, y)[1]) brightest = x;
        }
        EXPECT_NEAR(brightest + 0.5, w * (0.8 * p + 0.1), 1.0) << p;
        EXPECT_GT(px(leak, brightest, y)[0], 0.5f);
    }
}

// How many columns of the middle row lie strictly between the two flat colours.
int smearWidth(const cv::Mat& m) {
    int n = 0;
    for (int x = 0; x < m.cols; ++x) {
        const cv::Vec4f c = m.at<cv::Vec4f>(m.rows / 2, x);
        if (c[0] < 0.8f - 1e-3f && c[0] > 0.1f + 1e-3f) ++n;
    }
    return n;
}

TEST(TransitionTest, SlidesBlurByTheirSpeedOverTheShutter) {
    constexpr int w = 120, h = 8;
    const ImageRect r = ImageRect::make(0, 0, w, h);
    const Image a = flat(w, h, kRed), b = flat(w, h, kBlue);
    const double shutter = 0.5 / 30, d = 0.5;
    auto velocity = [&](const Curve& curve, double p, double length) {
        return length * shutter * curve.estimateSlope(p) / d;
    };
    int peak = 0;
    for (const double p : {0.2, 0.35, 0.5, 0.65, 0.8}) {
        SCOPED_TRACE(p);
        EXPECT_LE(smearWidth(renderTransition(
                      RenderPlan::transitionImage(Kind::slideLeft, a, b, p, r, d, 0), w, h)),
                  1);
        const int width = smearWidth(renderTransition(
            RenderPlan::transitionImage(Kind::slideLeft, a, b, p, r, d, shutter), w, h));
        // The streak spans 2 v, and a pixel more on each side where samples fall between pixels.
        EXPECT_GE(width, 2 * velocity(kWp, p, w) - 1.5);
        EXPECT_LE(width, 2 * velocity(kWp, p, w) + 3);
        if (p == 0.5) {
            EXPECT_GT(width, peak);
        }
        peak = std::max(peak, width);
        // The whip blurs by 1.6 times its own curve's speed.
        const int whip = smearWidth(renderTransition(
            RenderPlan::transitionImage(Kind::whip, a, b, p, r, d, shutter), w, h));
        EXPECT_GE(whip, 2 * 1.6 * velocity(kWh, p, w) - 1.5);
        EXPECT_LE(whip, 2 * 1.6 * velocity(kWh, p, w) + 3);
    }
    // A fast slide across a wide frame stops at a 160 px streak.
    constexpr int wide = 1200;
    const Image wa = flat(wide, 4, kRed), wb = flat(wide, 4, kBlue);
    cv::Mat row;
    ASSERT_TRUE(
        renderPixels(RenderPlan::transitionImage(Kind::slideLeft, wa, wb, 0.5,
                                                 ImageRect::make(0, 0, wide, 4), 0.05, shutter),
                     {0, 2, wide, 1}, row));
    EXPECT_GT(velocity(kWp, 0.5, wide) * 0.5 / 0.05, 160);
    EXPECT_NEAR(smearWidth(row), 320, 2);
}

TEST(TransitionTest, SpinAndZoomThroughSwitchPicturesHalfway) {
    constexpr int w = 30, h = 40;
    const ImageRect r = ImageRect::make(0, 0, w, h);
    const Image a = flat(w, h, {0.9f, 0, 0, 1}), b = flat(w, h, {0, 0, 0.9f, 1});
    for (const Kind kind : {Kind::spin, Kind::zoomThrough}) {
        SCOPED_TRACE(std::string(getRawValue(kind)));
        const cv::Mat before =
            renderTransition(RenderPlan::transitionImage(kind, a, b, 0.4999, r, 0.5, 0), w, h);
        const cv::Mat at =
            renderTransition(RenderPlan::transitionImage(kind, a, b, 0.5, r, 0.5, 0), w, h);
        for (const cv::Vec4f& c : {px(before, 3, 3), px(before, w / 2, h / 2)}) {
            EXPECT_GT(c[0], 0.9f - 1e-4f);
            EXPECT_GT(c[0] - c[2], 0.5f);
        }
        for (const cv::Vec4f& c : {px(at, 3, 3), px(at, w / 2, h / 2)}) {
            EXPECT_GT(c[2], 0.9f - 1e-4f);
            EXPECT_GT(c[2] - c[0], 0.5f);
        }
    }
}

TEST(TransitionTest, HelpersCapTheirBlursAndRoundTheMosaicCellUp) {
    EXPECT_EQ(pixelateCell(1, 4.1), 8);  // c = 5.1
    EXPECT_EQ(pixelateCell(1, 3), 4);
    EXPECT_EQ(pixelateCell(1, 0.5), 0);  // c = 1.5: none
    EXPECT_EQ(pixelateCell(NAN, 3), 0);
    constexpr int w = 32, h = 24;
    const ImageRect r = ImageRect::make(0, 0, w, h);
    cv::Mat m(h, w, CV_32FC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.at<cv::Vec4f>(y, x) = {x / 32.0f, y / 24.0f, 0.5f, 1};
    const Image ramp = Image::fromPixels(m);
    // Cells of 8 about the centre (16, 12): pixels 16...23 share one colour, 24 starts another.
    const cv::Mat mosaic = renderTransition(pixelateImage(ramp, 1, 4.1, r, {16, 12}), w, h);
    EXPECT_EQ(px(mosaic, 16, 12), px(mosaic, 23, 19));
    EXPECT_NE(px(mosaic, 23, 12), px(mosaic, 24, 12));
    EXPECT_NE(px(mosaic, 15, 12), px(mosaic, 16, 12));
    EXPECT_LT(maxDifference(renderTransition(pixelateImage(ramp, 1, 0.5, r, {16, 12}), w, h), m),
              1e-6);

    EXPECT_EQ(zoomBlurImage(ramp, 0.5, {16, 12}, r).node(), ramp.node());
    EXPECT_EQ(zoomBlurImage(ramp, NAN, {16, 12}, r).node(), ramp.node());
    EXPECT_LT(maxDifference(renderTransition(zoomBlurImage(ramp, 500, {16, 12}, r), w, h),
                            renderTransition(zoomBlurImage(ramp, 120, {16, 12}, r), w, h)),
              1e-6);
    EXPECT_LT(maxDifference(renderTransition(directionalBlur(ramp, 1, 0, r), w, h), m), 1e-6);
    EXPECT_GT(maxDifference(renderTransition(directionalBlur(ramp, 3, 0, r), w, h), m), 1e-3);
    EXPECT_LT(maxDifference(renderTransition(directionalBlur(ramp, 1000, 0, r), w, h),
                            renderTransition(directionalBlur(ramp, 160, 0, r), w, h)),
              1e-6);
    // The clamped edges keep a flat picture flat, and a moved picture's blur stays on it.
    const Image moved = flat(w, h, kRed).transformed(Affine::translation(0, -10));
    const cv::Mat blurred = renderTransition(directionalBlur(moved, 6, kPi / 2, r), w, h);
    EXPECT_LT(cv::norm(px(blurred, 5, 2) - kRed), 1e-4);
    EXPECT_EQ(px(blurred, 5, h - 5)[3], 0);

    // A whole radius along an axis is the mean of 2 r + 1 pixels, edges clamped.
    for (const bool vertical : {false, true}) {
        const cv::Mat box =
            renderTransition(directionalBlur(ramp, 3, vertical ? kPi / 2 : 0, r), w, h);
        for (const auto& [x, y] : {std::pair{0, 0}, {5, 7}, {31, 23}, {16, 2}}) {
            cv::Vec4f sum(0, 0, 0, 0);
            for (int k = -3; k <= 3; ++k) {
                const int sx = vertical ? x : std::clamp(x + k, 0, w - 1);
                const int sy = vertical ? std::clamp(y + k, 0, h - 1) : y;
                sum += px(m, sx, sy);
            }
            EXPECT_LT(cv::norm(px(box, x, y) - sum / 7), 1e-5) << x << " " << y;
        }
    }

    // Scale and turn about a point: (cx + 1, cy) goes to (cx, cy + 2) at scale 2, a quarter turn.
    const Affine probe = Affine::translation(-10, -5)
                             .then(Affine::scale(2, 2))
                             .then(Affine::rotation(kPi / 2))
                             .then(Affine::translation(10, 5));
    double ox, oy;
    probe.apply(11, 5, ox, oy);
    EXPECT_NEAR(ox, 10, 1e-9);
    EXPECT_NEAR(oy, 7, 1e-9);
    cv::Mat dot(20, 20, CV_32FC4, cv::Scalar::all(0));
    dot.at<cv::Vec4f>(20 - 1 - 10, 12) = {1, 1, 1, 1};  // pixel (12, 10), y up
    const cv::Mat turned =
        renderTransition(scaleRotateAbout(Image::fromPixels(dot), 1, kPi / 2, 10, 10), 20, 20);
    EXPECT_NEAR(px(turned, 9, 12)[3], 1, 1e-3);  // (12.5, 10.5) turned to (9.5, 12.5)
}

// The glitch's slices, recomputed from their constants.
struct Slice {
    int y, height, offset;
};
double glitchRandom(std::uint64_t seed, std::uint64_t h) {
    std::uint64_t x = seed ^ h;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    return double((x >> 11) ^ (x >> 40)) / 9007199254740992.0;
}
std::vector<Slice> glitchSlices(std::int64_t n, double g, double w, double h) {
    std::vector<Slice> slices;
    const std::uint64_t hash = std::uint64_t(n) * 0x9E3779B97F4A7C15ull;
    for (std::uint64_t j = 0; j < 4; ++j) {
        const std::uint64_t step = j * 0xC2B2AE3D27D4EB4Full;
        if (glitchRandom(0x35F59CC71CA2622Cull + step, hash) >= 0.7 * g) continue;
        slices.push_back(
            {int(std::round(glitchRandom(0x6BEB398E3944C458ull + step, hash) * h)),
             int(std::round(h * (0.03 + 0.08 * glitchRandom(0xA1E0D65555E72684ull + step, hash)))),
             int(std::round((glitchRandom(0xD7D6731C728988B0ull + step, hash) - 0.5) * w * 0.18 *
                            g))});
    }
    return slices;
}

TEST(TransitionTest, GlitchHoldsItsPatternFor1Over30AndShiftsItsSlices) {
    constexpr int w = 100, h = 100;
    const ImageRect r = ImageRect::make(0, 0, w, h);
    // Every row alike, every column its own colour: a slice shows as a shifted row.
    cv::Mat m(h, w, CV_32FC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec4f>(y, x) = {x / 100.0f, float((x * 7) % 13) / 13, float(x % 5) / 5, 1};
    const Image a = Image::fromPixels(m);
    const Image b = flat(w, h, kBlue);
    auto draw = [&](double p) {
        return renderTransition(RenderPlan::transitionImage(Kind::glitch, a, b, p, r, 0.5, 0), w,
                                h);
    };
    // 0.31 and 0.3133 share n = 9 and its slices (only the split's strength follows p); 0.34 is
    // n = 10, another pattern.
    EXPECT_LT(maxDifference(draw(0.31), draw(0.3133)), 0.01);
    EXPECT_GT(maxDifference(draw(0.3133), draw(0.34)), 0.05);
    // Near the ends the glitch is too weak to show.
    EXPECT_LT(maxDifference(draw(0.0005), renderTransition(a, w, h)), 0.02);
    EXPECT_LT(maxDifference(draw(0.9995), renderTransition(b, w, h)), 0.02);

    // Find a pattern with a visible slice, then check every row against its slices.
    int checked = 0;
    for (std::int64_t n = 3; n < 15 && checked == 0; ++n) {
        const double p = (n + 0.5) / 30;
        const double g = std::pow(std::sin(kPi * p), 0.6);
        const std::vector<Slice> slices = glitchSlices(n, g, w, h);
        std::vector<int> shift(h, 0);
        std::vector<bool> inSlice(h, false);
        for (const Slice& s : slices) {
            for (int y = s.y; y < s.y + s.height; ++y) {
                if (y >= 0 && y < h) shift[y] = s.offset, inSlice[y] = true;
            }
        }
        int reference = -1;
        for (int y = 0; y < h && reference < 0; ++y) {
            if (!inSlice[y]) reference = y;
        }
        bool visible = false;
        for (int y = 0; y < h; ++y) visible = visible || shift[y] != 0;
        if (!visible || reference < 0) continue;
        const cv::Mat picture = draw(p);
        for (int y = 0; y < h; ++y) {
            for (int x = 25; x < 75; ++x) {
                ASSERT_LT(cv::norm(px(picture, x, y) - px(picture, x - shift[y], reference)), 1e-4)
                    << "n " << n << " row " << y << " column " << x;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, h);
}

}  // namespace
}  // namespace pelmora

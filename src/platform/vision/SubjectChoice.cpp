#include "platform/vision/SubjectChoice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace pelmora::SubjectChoice {
namespace {

// A box smaller than this share of the picture is a detail, not a subject.
constexpr double kLeastArea = 0.01;
// Another thing joins the subject when it is at least this share of the subject's size.
constexpr double kLeastCompanion = 0.2;
// Another thing joins the subject only when the detector is this sure of it.
constexpr double kSureCompanion = 0.9;
// A person is taken before a larger thing when at least this share of its size.
constexpr double kPersonShare = 0.5;
// Boxes overlapping this much (intersection over union) are one thing found twice.
constexpr double kSameThing = 0.6;

// What a scene stands on or in: the subject is what is on the table, on the bed, at the window.
constexpr std::array<std::string_view, 14> kSceneClasses = {
    "dining table", "bed",  "couch",  "bench", "desk",         "window", "door",
    "mirror",       "sink", "toilet", "oven",  "refrigerator", "tv",     "street sign"};

bool isScene(const std::string& name) {
    return std::find(kSceneClasses.begin(), kSceneClasses.end(), name) != kSceneClasses.end();
}

double area(const UnitBox& b) { return std::max(0.0, b.width) * std::max(0.0, b.height); }

double overlap(const UnitBox& a, const UnitBox& b) {
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    if (w <= 0 || h <= 0) return 0;
    const double both = w * h;
    return both / (area(a) + area(b) - both);
}

// Larger, nearer the middle and surer is more of a subject; furniture much less.
double salience(const SubjectDetector::Detection& d) {
    const double dx = d.box.midX() - 0.5, dy = d.box.midY() - 0.5;
    const double centrality = 1.0 - 0.5 * std::min(1.0, std::hypot(dx, dy) / std::sqrt(0.5));
    return d.score * std::sqrt(area(d.box)) * centrality * (isScene(d.name) ? 0.3 : 1.0);
}

}  // namespace

std::vector<SubjectDetector::Detection> chosen(const std::vector<SubjectDetector::Detection>& found,
                                               std::size_t most) {
    std::vector<SubjectDetector::Detection> sound;
    for (const SubjectDetector::Detection& d : found)
        if (d.score >= kSoundScore && area(d.box) >= kLeastArea) sound.push_back(d);
    if (sound.empty() || most == 0) return {};
    std::stable_sort(sound.begin(), sound.end(),
                     [](const auto& a, const auto& b) { return salience(a) > salience(b); });
    // A person before a thing when both are large.
    if (sound.front().name != "person") {
        const double thing = area(sound.front().box);
        const auto person = std::find_if(sound.begin(), sound.end(), [thing](const auto& d) {
            return d.name == "person" && area(d.box) >= kPersonShare * thing;
        });
        if (person != sound.end()) std::rotate(sound.begin(), person, person + 1);
    }
    std::vector<SubjectDetector::Detection> out = {sound.front()};
    const double subject = area(sound.front().box);
    for (std::size_t i = 1; i < sound.size() && out.size() < most; ++i) {
        const SubjectDetector::Detection& d = sound[i];
        if (isScene(d.name) || d.score < kSureCompanion || area(d.box) < kLeastCompanion * subject) continue;
        const bool seen = std::any_of(out.begin(), out.end(), [&d](const auto& kept) {
            return overlap(kept.box, d.box) > kSameThing;
        });
        if (!seen) out.push_back(d);
    }
    return out;
}

}  // namespace pelmora::SubjectChoice

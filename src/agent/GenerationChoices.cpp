/*
 * Turns loose arguments into choices the generation centre can use, falling back to a catalogue or
 * listed default instead of failing. The video model is picked first, since the length and the
 * aspect are then taken from that model's own lists.
 */
#include "agent/GenerationChoices.h"

#include <algorithm>
#include <cmath>

namespace pelmora::GenerationChoices {

// The fallback takes the front of the image list, so the catalogue must hold at least one image
// row.
AIModel imageModel(std::string_view id) {
    std::optional<AIModel> found = AIModel::find(id);
    if (found && found->kind == AIKind::image) return std::move(*found);
    return AIModel::images().front();
}

AIModel videoModel(std::string_view id) {
    std::optional<AIModel> found = AIModel::find(id);
    if (found && found->kind == AIKind::video && !found->durations.empty() &&
        !found->aspectRatios.empty())
        return std::move(*found);
    return AIModel::videos().front();
}

// A model without lengths gives 0; 7.5 counts as not whole and gives the first length.
int nearestDuration(const AIModel& model, std::optional<double> seconds) {
    if (model.durations.empty()) return 0;
    if (!seconds || !std::isfinite(*seconds) || std::floor(*seconds) != *seconds)
        return model.durations.front();
    const double x = *seconds;
    // Whether `listed` lies strictly nearer to x than `best`. Beyond both, the one on x's side
    // is nearer (a difference with a huge x would round both distances alike); between them the
    // differences of whole numbers are exact.
    auto nearer = [x](double listed, double best) {
        // With lengths 5 and 10 and x = 1e300, both differences round to the same number;
        // comparing the lengths themselves still picks 10.
        if (x >= listed && x >= best) return listed > best;
        if (x <= listed && x <= best) return listed < best;
        return std::fabs(listed - x) < std::fabs(best - x);
    };
    int best = model.durations.front();
    // Only a strictly nearer length replaces the best, so for 4 and 8 with x = 6 the 4 stays.
    for (const int listed : model.durations)
        if (nearer(listed, best)) best = listed;
    return best;
}

std::string videoAspect(const AIModel& model, bool wide) {
    const std::string wanted = wide ? "16:9" : "9:16";
    const auto& ratios = model.aspectRatios;
    // A model that lists no ratios puts no limit on the choice, so the wanted one is returned as
    // it is.
    if (ratios.empty() || std::find(ratios.begin(), ratios.end(), wanted) != ratios.end())
        return wanted;
    return ratios.front();
}

VoiceChoice voice(const std::string& name, std::string_view locale,
                  const std::vector<CustomVoice>& customVoices,
                  const LocalVoiceLister& listLocal) {
    // Tested before the custom voices, so this name wins over a custom voice called the same.
    if (name == localVoiceName) {
        // "fr-FR" asks for "fr"; a missing lister counts as no voices found.
        const std::vector<LocalVoices::Voice> voices =
            listLocal ? listLocal(std::string(locale.substr(0, 2)))
                      : std::vector<LocalVoices::Voice>{};
        if (voices.empty()) return VoiceChoice::system("", std::string(localVoiceName));
        return VoiceChoice::system(voices.front().id, voices.front().name);
    }
    for (const CustomVoice& custom : customVoices)
        if (custom.name == name) return VoiceChoice::custom(custom);
    return VoiceChoice::eleven(name);
}

}  // namespace pelmora::GenerationChoices

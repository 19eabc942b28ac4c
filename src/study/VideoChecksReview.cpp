#include <algorithm>

#include "study/VideoChecks.h"

namespace pelmora::VideoChecks {

std::vector<VideoCheck> reviewNow(const Project& project, bool sound) {
    std::vector<VideoCheck> findings = checkPlacement(project);
    std::vector<VideoCheck> timing = checkTiming(project);
    findings.insert(findings.end(), timing.begin(), timing.end());
    std::vector<VideoCheck> legibility = checkLegibility(project);
    findings.insert(findings.end(), legibility.begin(), legibility.end());
    if (sound) {
        std::vector<VideoCheck> heard = checkSoundNow(project);
        findings.insert(findings.end(), heard.begin(), heard.end());
    }
    std::stable_sort(findings.begin(), findings.end(), &VideoCheck::comesBefore);
    return findings;
}

Task<std::vector<VideoCheck>> review(Project project, bool sound) {
    // A named awaiter: g++ 12 destroys a co_await expression's temporaries twice.
    auto reviewing = onWorker([project = std::move(project), sound] {
        return reviewNow(project, sound);
    });
    std::vector<VideoCheck> findings = co_await reviewing;
    co_return findings;
}

}  // namespace pelmora::VideoChecks

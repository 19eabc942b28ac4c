/*
 * Runs the check groups one after the other on one project, gathers their findings and sorts them,
 * either on the calling thread or as a task on a worker. A group that throws a standard exception
 * loses only its own findings.
 */
#include <algorithm>
#include <exception>
#include <functional>

#include "study/VideoChecks.h"

namespace pelmora::VideoChecks {

namespace review_detail {

// The review never fails: a group that cannot finish adds nothing.
void appendGroup(std::vector<VideoCheck>& findings,
                 const std::function<std::vector<VideoCheck>()>& group) {
    try {
        // The result is complete before the shared list is touched, so a throwing group leaves
        // nothing half added.
        std::vector<VideoCheck> found = group();
        findings.insert(findings.end(), found.begin(), found.end());
    } catch (const std::exception&) {
    }
}

}  // namespace review_detail

std::vector<VideoCheck> reviewNow(const Project& project, bool sound) {
    using review_detail::appendGroup;
    std::vector<VideoCheck> findings;
    appendGroup(findings, [&] { return checkPlacement(project); });
    appendGroup(findings, [&] { return checkTiming(project); });
    appendGroup(findings, [&] { return checkLegibility(project); });
    if (sound) appendGroup(findings, [&] { return checkSoundNow(project); });
    // Findings that compare equal stay in the order of the groups above.
    std::stable_sort(findings.begin(), findings.end(), &VideoCheck::comesBefore);
    return findings;
}

// The project is taken by value and moved into the job, which therefore doesn't depend on the
// caller's copy while it runs.
Task<std::vector<VideoCheck>> review(Project project, bool sound) {
    // A named awaiter: g++ 12 destroys a co_await expression's temporaries twice.
    auto reviewing = onWorker([project = std::move(project), sound] {
        return reviewNow(project, sound);
    });
    std::vector<VideoCheck> findings = co_await reviewing;
    co_return findings;
}

}  // namespace pelmora::VideoChecks

#pragma once
// "Behind the subject" turned on for clips over footage: the footage beneath them is looked at
// first (video/FootageSubject.h), off the main thread, and the clips pass behind its subject
// only when one is found on most frames; otherwise the user is told and nothing changes, so a
// title over footage without a subject is never hidden at random.

#include <functional>
#include <set>
#include <string_view>
#include <vector>

#include "model/Project.h"
#include "model/Uuid.h"
#include "video/FootageSubject.h"

namespace pelmora {

class ProjectEditor;

namespace BehindSubject {

inline constexpr std::string_view kNoSubjectMessage =
    "No subject found in the video beneath: the clip stays in front.";

enum class Outcome { placed, noSubject, leftAlone };

// The footage beneath the targets: for each target, the video clips with a file on the visible
// tracks drawn before its own (earlier in the list; camera and audio tracks aside), over the
// time they share with it.
std::vector<FootageSubject::Span> footageBeneath(const Project& project,
                                                 const std::set<Uuid>& targets);

// Every target found stands behind the subject, as one entry under `undoName`: at once when no
// footage lies beneath them or none of its frames can be read; after the footage is looked at
// otherwise, and then only when it has a subject (else the toast kNoSubjectMessage and no
// change). No targets: nothing. `done` runs on the main thread with the outcome, unless the
// editor went away.
void placeBehindSubject(ProjectEditor& editor, const std::set<Uuid>& targets,
                        std::string_view undoName, std::function<void(Outcome)> done = {});

}  // namespace BehindSubject
}  // namespace pelmora

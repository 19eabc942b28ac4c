/*
 * Turns a pace into the pads that decide how much silence survives around kept words, and hands
 * them to the shared range builder.
 */
#include "autoedit/TalkPace.h"

namespace pelmora::TalkEditor {

std::string makeTitle(Pace pace) {
    std::string title(getRawValue(pace));
    // Raw values are ASCII.
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
    return title;
}

KeptRangePads getPads(Pace pace) {
    // These starting values are the natural pace; the other two paces overwrite both.
    double lead = 0.08, tail = 0.2;
    switch (pace) {
        case Pace::relaxed:
            lead = 0.12;
            tail = 0.34;
            break;
        case Pace::natural:
            break;
        case Pace::snappy:
            lead = 0.05;
            tail = 0.1;
            break;
    }
    // Only the lead and the sentence tail follow the pace; using one lead for both fields treats
    // the first run like the later ones.
    return {.firstLead = lead,
            .lead = lead,
            .brokenTail = 0.06,
            .sentenceTail = tail,
            .mergeGap = 0.1,
            .shortest = 0.15};
}

std::vector<KeptRange> findKeptRanges(const RushPlan& plan, Pace pace, double sourceStart,
                                      double sourceEnd) {
    return buildKeptRanges(plan, getPads(pace), sourceStart, sourceEnd);
}

}  // namespace pelmora::TalkEditor

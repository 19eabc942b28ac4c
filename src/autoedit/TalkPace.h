#pragma once
// How tightly a designed talk is cut: the breathing room left around kept words when a talk
// plan becomes kept ranges of the source. Pure.

#include <string>
#include <vector>

#include "autoedit/KeptRange.h"
#include "autoedit/RushPlan.h"
#include "model/JsonRecord.h"

namespace pelmora::TalkEditor {

enum class Pace { relaxed, natural, snappy };

// The raw value with its first letter in upper case ("Relaxed").
std::string makeTitle(Pace pace);
// The pace's pads: its own lead and sentence tail, 0.06 s after a broken run, merged under
// 0.1 s, pieces longer than 0.15 s.
KeptRangePads getPads(Pace pace);
// RushPlan::findKeptRanges with the pace's pads (the same lead before every run).
std::vector<KeptRange> findKeptRanges(const RushPlan& plan, Pace pace, double sourceStart,
                                      double sourceEnd);

}  // namespace pelmora::TalkEditor

namespace pelmora {
PELMORA_ENUM_NAMES(TalkEditor::Pace, relaxed, natural, snappy)
}  // namespace pelmora

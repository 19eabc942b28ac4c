/*
 * Gives GoogleTest a PrintTo overload for the transcript, sentence, cue and paragraph types, so
 * that a failed comparison shows field values. Argument-dependent lookup finds them, so each has
 * to stay in the namespace of its type.
 */
#pragma once
// Readable failure messages for transcript values.

#include <ostream>

#include "sound/Transcript.h"
#include "sound/TranscriptText.h"

namespace pelmora {

inline void PrintTo(const TranscriptWord& w, std::ostream* os) {
    *os << "{\"" << w.text << "\", " << w.start << ", " << w.end << "}";
}
// Two transcripts with equally many words can print alike and still differ.
inline void PrintTo(const Transcript& t, std::ostream* os) {
    *os << "{" << t.locale << ", " << t.words.size() << " words, " << t.duration << " s}";
}
inline void PrintTo(const Sentence& s, std::ostream* os) {
    *os << "{" << s.id << ", \"" << s.text << "\", " << s.start << ", " << s.end << "}";
}

namespace TranscriptText {
inline void PrintTo(const Cue& c, std::ostream* os) {
    *os << "{" << c.start << ", " << c.end << ", \"" << c.text << "\"}";
}
inline void PrintTo(const Paragraph& p, std::ostream* os) {
    *os << "{" << p.start << ", " << p.end << ", \"" << p.text << "\"}";
}
}  // namespace TranscriptText

}  // namespace pelmora

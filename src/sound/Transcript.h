#pragma once
// The timed words spoken in one media asset, recognised in one locale.

#include <cstdint>
#include <string>
#include <vector>

#include "model/JsonRecord.h"

namespace pelmora {

// One recognised word and where it is spoken, in seconds.
struct TranscriptWord {
    std::string text;
    double start = 0;
    double end = 0;

    bool operator==(const TranscriptWord&) const = default;
};
PELMORA_RECORD(TranscriptWord)

// Consecutive words grouped into one sentence.
struct Sentence {
    std::int64_t id = 0;  // its position in the list it was grouped into, from 0
    std::string text;     // the words' texts joined with single spaces
    double start = 0;     // the first word's start
    double end = 0;       // the last word's end
    std::vector<TranscriptWord> words;

    bool operator==(const Sentence&) const = default;
};
PELMORA_RECORD(Sentence)

struct Transcript {
    std::string locale;  // as the caller asked for it, "en-US"
    std::vector<TranscriptWord> words;
    double duration = 0;  // seconds: the asset's length when the transcript was stored

    bool operator==(const Transcript&) const = default;
};
PELMORA_RECORD(Transcript)

}  // namespace pelmora

#pragma once
// Sentences of timed words written as plain text for the plan and range tests.

#include <cstdint>
#include <string>
#include <vector>

#include "sound/Transcript.h"

namespace pelmora::testing {

// One word of a sentence and how long after the previous word it starts.
struct SpokenWord {
    std::string text;
    double gapBefore = 0.1;
};

// The words of `text` (split at spaces) from `start`, 0.3 s each and 0.1 s apart unless a word
// says otherwise; id, text and times as the grouping of sentences gives them.
inline Sentence speak(std::int64_t id, double start, const std::vector<SpokenWord>& words) {
    Sentence sentence;
    sentence.id = id;
    double at = start;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) at += words[i].gapBefore;
        sentence.words.push_back({words[i].text, at, at + 0.3});
        at += 0.3;
        sentence.text += (i > 0 ? " " : "") + words[i].text;
    }
    sentence.start = sentence.words.empty() ? start : sentence.words.front().start;
    sentence.end = sentence.words.empty() ? start : sentence.words.back().end;
    return sentence;
}

inline Sentence speak(std::int64_t id, double start, const std::string& text) {
    std::vector<SpokenWord> words;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t to = text.find(' ', from);
        if (to == std::string::npos) to = text.size();
        if (to > from) words.push_back({text.substr(from, to - from)});
        from = to + 1;
    }
    return speak(id, start, words);
}

// A sentence of words given with their own times.
inline Sentence timed(std::int64_t id, std::vector<TranscriptWord> words) {
    Sentence sentence;
    sentence.id = id;
    for (const TranscriptWord& word : words)
        sentence.text += (sentence.text.empty() ? "" : " ") + word.text;
    if (!words.empty()) {
        sentence.start = words.front().start;
        sentence.end = words.back().end;
    }
    sentence.words = std::move(words);
    return sentence;
}

}  // namespace pelmora::testing

#pragma once
// Lines of text in a picture, read on this computer by Tesseract (its LSTM engine, with the
// language models Debian ships). Started engines are kept per set of languages and shared by
// all threads, one caller at a time; no dictionary corrects what the engine reads. Any thread.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

namespace pelmora::TextRecognizer {

// One reading of a line, with the engine's confidence from 0 to 1.
struct Candidate {
    std::string string;
    float confidence = 0;
};

// One line of text: its readings, the best first (the engine gives one), and its box as
// [x, y, width, height] in fractions of the picture with the origin at the bottom-left, y up
// (the convention of the platform's vision requests, which the study turns to the top-left).
struct Observation {
    std::vector<Candidate> candidates;
    std::array<double, 4> box{0, 0, 0, 0};
};

// The lines of the picture in reading order, read in the given languages (BCP 47 tags such as
// "en-US", "fr-FR", "ja-JP", in order of preference); an empty list when there is no text;
// none when the engine fails (no picture, no model for a language, an engine error).
std::optional<std::vector<Observation>> recognizeText(const QImage& picture,
                                                      const std::vector<std::string>& languages);

// Started engines wait idle for the next reading; a batch of readings side by side leaves one
// per thread. Ends the idle ones beyond `keep` per set of languages (each holds its models,
// tens of MiB): after a batch, and all of them under memory pressure.
void releaseIdleEngines(std::size_t keep);
std::size_t idleEngineCount();

// Tesseract's name of the model for a BCP 47 tag ("en-US" -> "eng"); none for a language
// without a model here.
std::optional<std::string> modelForLanguage(const std::string& tag);

}  // namespace pelmora::TextRecognizer

#pragma once
// A recogniser at the platform interface that stands for what Debian lacks: installed locales
// and the runs each locale hears are scripted, analyses can be held on a latch, and every
// analysis is recorded with what the audio file held.

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/speech/SpeechRecognizer.h"
#include "sound/Transcriber.h"

namespace pelmora::testing {

class ScriptedRecognizer : public SpeechRecognizer {
public:
    struct Call {
        std::string locale;
        bool confidence = false;
        double seconds = 0;      // length of the audio file analysed
        double markSeconds = 0;  // length of the loud mark at its start
    };

    std::vector<std::string> installed = {"en-US"};
    std::set<std::string> failing;                        // analyses in these locales throw
    std::map<std::string, std::vector<SpeechRun>> heard;  // runs by locale

    std::vector<std::string> installedLocales() const override { return installed; }

    std::optional<std::string> supportedLocale(std::string_view identifier) const override {
        for (const std::string& locale : installed)
            if (locale == identifier) return locale;
        return std::nullopt;
    }

    std::vector<SpeechRun> analyze(const std::filesystem::path& audioFile,
                                   const std::string& locale,
                                   const SpeechAnalysisOptions& options) const override {
        Call call{locale, options.confidence, 0, 0};
        measure(audioFile, call);
        std::unique_lock guard(lock_);
        calls_.push_back(call);
        changed_.notify_all();
        changed_.wait(guard, [&] { return !held_; });
        if (failing.contains(locale)) throw SpeechError("The recogniser stopped.");
        const auto found = heard.find(locale);
        return found == heard.end() ? std::vector<SpeechRun>{} : found->second;
    }

    // Analyses wait until released.
    void hold() {
        std::lock_guard guard(lock_);
        held_ = true;
    }
    void release() {
        std::lock_guard guard(lock_);
        held_ = false;
        changed_.notify_all();
    }
    void waitForCalls(std::size_t count) const {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return calls_.size() >= count; });
    }
    std::vector<Call> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }

private:
    // The file's length and how long it starts with samples above 0.25.
    static void measure(const std::filesystem::path& file, Call& call) {
        std::unique_ptr<AudioReader> reader = Transcriber::openAudioFile(file);
        std::vector<float> samples(4096);
        std::size_t frames = 0, mark = 0;
        bool marking = true;
        while (const std::size_t count = reader->read(samples.data(), samples.size())) {
            for (std::size_t i = 0; i < count; ++i) {
                if (marking && samples[i] > 0.25f) {
                    ++mark;
                } else {
                    marking = false;
                }
            }
            frames += count;
        }
        call.seconds = static_cast<double>(frames) / reader->sampleRate();
        call.markSeconds = static_cast<double>(mark) / reader->sampleRate();
    }

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    mutable std::vector<Call> calls_;
    bool held_ = false;
};

// Runs words as the recogniser delivers them: one run per word, with or without confidence.
inline std::vector<SpeechRun> spokenRuns(int count, double every = 0.5,
                                         std::optional<double> confidence = std::nullopt) {
    std::vector<SpeechRun> runs;
    for (int i = 0; i < count; ++i)
        runs.push_back(
            {"word" + std::to_string(i), SpeechTimeRange{i * every, i * every + 0.4}, confidence});
    return runs;
}

// A 16 kHz WAV made by the ffmpeg tool from an aevalsrc expression of t.
inline void makeSound(const std::filesystem::path& out, const std::string& expression,
                      double seconds) {
    const std::string command = "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i \"aevalsrc='" +
                                expression + "':s=16000:d=" + std::to_string(seconds) +
                                "\" -c:a pcm_s16le '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace pelmora::testing

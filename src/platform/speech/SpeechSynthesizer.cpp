/*
 * Runs the eSpeak NG library on one dedicated thread and turns its voices and samples into the
 * header's types. The first use of Owner::shared() starts that thread, which initialises the
 * library and then takes work items from a queue. voices() and speak() check that the start
 * succeeded, post a lambda and block until it has run. During a synthesis the library calls
 * onSamples on the same thread, which hands the samples to the caller's sink and carries its wish
 * to stop back to the library.
 */
#include "platform/speech/SpeechSynthesizer.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <cctype>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include <espeak-ng/speak_lib.h>

namespace pelmora::SpeechSynthesizer {
namespace {

// What one synthesis hands the library's callback.
struct Delivery {
    // Borrowed from the caller of speak(), who stays blocked until the synthesis is over.
    const SampleSink* sink = nullptr;
    bool stopped = false;
};

// ESPEAK_DATA_PATH, when set, names the folder of the tables or the folder above
// "espeak-ng-data"; unset, the library's own installed folder holds them.
bool hasSpeechData() {
    const char* path = std::getenv("ESPEAK_DATA_PATH");
    if (!path || !*path) return true;
    // The error_code overloads keep an unreadable path from throwing; it counts as a folder
    // without tables.
    std::error_code error;
    const std::filesystem::path base(path);
    return std::filesystem::exists(base / "espeak-ng-data" / "phontab", error) ||
           std::filesystem::exists(base / "phontab", error);
}

// The return value steers the library: 0 goes on, 1 ends the synthesis. The Delivery comes back
// through the user data given to espeak_Synth. A call without samples never reaches the sink.
int onSamples(short* samples, int count, espeak_EVENT* events) {
    if (!events) return 0;
    auto* delivery = static_cast<Delivery*>(events->user_data);
    if (!delivery || delivery->stopped) return 1;
    if (samples && count > 0 &&
        !(*delivery->sink)(reinterpret_cast<const std::int16_t*>(samples),
                           static_cast<std::size_t>(count))) {
        // Remembered, so a later call for the same speech returns 1 without asking the sink again.
        delivery->stopped = true;
        return 1;
    }
    return 0;
}

// The one thread that owns the library. Work items run in the order they were posted.
class Owner {
public:
    static Owner& shared() {
        static Owner owner;
        return owner;
    }

    // Posts the work and blocks until its result is there; get() rethrows what the work threw. Not
    // for use on the owner thread itself, and so not from a sink: it would wait for an item that
    // can't start until it returns.
    template <class F>
    auto call(F work) -> decltype(work()) {
        using R = decltype(work());
        std::packaged_task<R()> task(std::move(work));
        std::future<R> result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back([&task] { task(); });
        }
        wake_.notify_one();
        return result.get();
    }

    int sampleRate() const { return sampleRate_; }

private:
    Owner() {
        std::promise<int> started;
        std::future<int> rate = started.get_future();
        // The thread uses `started` by reference, so the constructor must wait for the rate before
        // it returns. After a failed start the thread still runs its loop, and sampleRate_ stays
        // at 0 or below.
        thread_ = std::thread([this, &started] {
            // The library ends the whole process when its data folder lacks its tables: a
            // data path without them counts as no synthesizer.
            const int r = hasSpeechData() ? espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) : -1;
            if (r > 0) espeak_SetSynthCallback(onSamples);
            started.set_value(r);
            loop();
        });
        sampleRate_ = rate.get();
    }
    ~Owner() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
                // Woken with an empty queue means quit_ is set. Items posted before that still run
                // first.
                if (queue_.empty()) break;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            // Runs with the mutex released, so other threads can post while a synthesis is under
            // way.
            work();
        }
        if (sampleRate_ > 0) espeak_Terminate();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool quit_ = false;
    int sampleRate_ = 0;
    std::thread thread_;
};

void requireStarted() {
    if (Owner::shared().sampleRate() <= 0)
        throw SpeechError("The speech synthesizer couldn't start: its voice data is missing");
}

// The first language of a voice's list (priority byte, then the language text, per entry).
std::string firstLanguage(const char* languages) {
    // The bytes 5, "en-gb", 0 give "en-gb": the pointer skips the priority and the string ends at
    // the first zero.
    if (!languages || !languages[0]) return {};
    return std::string(languages + 1);
}

}  // namespace

// Position and length decide the case of a piece: the first goes to lower case, later ones of two
// letters to upper case, of four to title case. "en_gb-x-rp" gives "en-GB-x-rp", where "rp"
// follows the singleton and stays. "es-419" is unchanged, since digits aren't letters.
std::string bcp47(std::string_view language) {
    std::string out;
    std::size_t start = 0;
    // After a singleton ("x" of private use) the pieces keep their case.
    bool extension = false;
    for (int part = 0; start <= language.size(); ++part) {
        std::size_t end = language.find_first_of("-_", start);
        if (end == std::string_view::npos) end = language.size();
        std::string piece(language.substr(start, end - start));
        bool alpha = !piece.empty();
        for (char c : piece) alpha = alpha && std::isalpha(static_cast<unsigned char>(c));
        if (part > 0 && piece.size() == 1) extension = true;
        if (extension) alpha = false;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const auto c = static_cast<unsigned char>(piece[i]);
            if (part == 0) {
                piece[i] = static_cast<char>(std::tolower(c));
            } else if (alpha && piece.size() == 2) {
                piece[i] = static_cast<char>(std::toupper(c));
            } else if (alpha && piece.size() == 4) {
                piece[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
            }
        }
        if (part > 0) out.push_back('-');
        out += piece;
        // After the last piece this is size() + 1, which ends the loop. An empty language makes
        // one pass and gives an empty string.
        start = end + 1;
    }
    return out;
}

// Doesn't throw when the library failed to start: the result is then 0 or negative.
int sampleRate() {
    return Owner::shared().sampleRate();
}

std::vector<SynthesizerVoice> voices() {
    requireStarted();
    return Owner::shared().call([] {
        std::vector<SynthesizerVoice> list;
        // The library owns this null-terminated list and its strings, so they are copied while
        // still on its thread.
        const espeak_VOICE** all = espeak_ListVoices(nullptr);
        for (; all && *all; ++all) {
            const espeak_VOICE* v = *all;
            const std::string identifier = v->identifier ? v->identifier : "";
            SynthesizerVoice voice;
            voice.identifier = identifier;
            voice.name = v->name ? v->name : identifier;
            voice.language = bcp47(firstLanguage(v->languages));
            voice.novelty = identifier.starts_with("mb/") || identifier.find("!v/") != std::string::npos;
            list.push_back(std::move(voice));
        }
        return list;
    });
}

void speak(std::string_view text, std::string_view voiceIdentifier, int wordsPerMinute,
           const SampleSink& sink) {
    requireStarted();
    const std::string utf8(text);
    const std::string identifier(voiceIdentifier);
    // Voice, pace and synthesis form one work item, so another caller can't change the voice or
    // the pace in between.
    const espeak_ERROR error = Owner::shared().call([&] {
        if (espeak_SetVoiceByName(identifier.c_str()) != EE_OK &&
            espeak_SetVoiceByName(std::string(fallbackVoice).c_str()) != EE_OK)
            return EE_NOT_FOUND;
        espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
        // May live on this stack because the library was initialised for synchronous output:
        // espeak_Synth returns after its last callback.
        Delivery delivery{&sink};
        return espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
                            espeakCHARS_UTF8, nullptr, &delivery);
    });
    if (error == EE_NOT_FOUND) throw SpeechError("The speech synthesizer has no voice to speak with");
    if (error != EE_OK) throw SpeechError("The speech synthesizer refused the text");
}

}  // namespace pelmora::SpeechSynthesizer

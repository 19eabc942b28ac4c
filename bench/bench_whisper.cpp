// The Whisper recogniser on 60 s of human speech (the pocketsphinx-testdata recordings in turn,
// 1 s apart) with word times, for each checkpoint size, beside faster-whisper (PyPI, the
// converted checkpoints Systran/faster-whisper-<size>, beam search of 5 with word times) on
// the same file and size in the same run. Counters: "wer" (ours), "peer_s" and "peer_wer"
// (faster-whisper's wall seconds from the file to the last word with its model loaded, as ours
// are timed, and its word error rate), "rtf" (our seconds per second of sound). The goal with base on 2 cores (taskset -c 0,1): at most 6 s. The checkpoints come from
// the model hub's cache (fetched there on first use); faster-whisper from the Python that
// PELMORA_PEER_PYTHON names, else python3.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/ml/hub/ModelHub.h"
#include "platform/speech/WhisperRecognizer.h"

namespace {

using namespace pelmora;
namespace fs = std::filesystem;

const fs::path speechData = "/usr/share/pocketsphinx/test/data/librivox";

struct Recording {
    const char* id;
    const char* text;
};

const std::array<Recording, 5> recordings = {{
    {"0870", "and mister john dashwood had then leisure to consider how much there might be "
             "prudently in his power to do for them"},
    {"0880", "he was not an ill disposed young man"},
    {"0890", "unless to be rather cold hearted and rather selfish is to be ill disposed"},
    {"0920", "had he married a more amiable woman he might have been made still more "
             "respectable than he was"},
    {"0930", "he might even have been made amiable himself"},
}};

std::string quote(const std::string& text) { return "'" + text + "'"; }

// The recordings in turn until 60 s are full, and the words they hold.
struct Speech {
    fs::path file;
    std::string text;
};

const Speech& speech() {
    static const Speech made = [] {
        Speech out;
        // A folder of this run's own: other runs on the machine write the same file.
        const fs::path folder =
            fs::temp_directory_path() / ("pelmora-bench-whisper-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        out.file = folder / "sixty-seconds.wav";
        std::string inputs, chain, joined;
        int count = 0;
        // A round of the five with their pauses lasts 29.7 s: two, then silence to 60 s.
        for (int round = 0; round < 2; ++round) {
            for (const Recording& recording : recordings) {
                const std::string index = std::to_string(count++);
                inputs += " -i " + quote((speechData / ("sense_and_sensibility_01_austen_64kb-" +
                                                        std::string(recording.id) + ".wav"))
                                             .string());
                chain += "[" + index + "]aresample=16000,apad=pad_dur=1[p" + index + "];";
                joined += "[p" + index + "]";
                out.text += std::string(recording.text) + " ";
            }
        }
        const std::string command = "ffmpeg -nostdin -v error -y" + inputs + " -filter_complex '" +
                                    chain + joined + "concat=n=" + std::to_string(count) +
                                    ":v=0:a=1,apad=whole_dur=60[a]' -map '[a]' -ac 1 -c:a pcm_s16le " +
                                    quote(out.file.string());
        if (std::system(command.c_str()) != 0) std::abort();
        return out;
    }();
    return made;
}

std::vector<std::string> normalised(const std::string& text) {
    std::string cleaned;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        cleaned += std::isalnum(u) || c == '\'' ? static_cast<char>(std::tolower(u)) : ' ';
    }
    std::istringstream in(cleaned);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word == "mr" ? "mister" : word);
    return words;
}

double wordErrorRate(const std::string& reference, const std::string& heard) {
    const std::vector<std::string> a = normalised(reference), b = normalised(heard);
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        }
        std::swap(previous, current);
    }
    return a.empty() ? 0.0 : double(previous[b.size()]) / double(a.size());
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// faster-whisper's words and wall time, or nothing when it isn't installed.
std::optional<std::pair<std::string, double>> runPeer(const std::string& size) {
    const char* python = std::getenv("PELMORA_PEER_PYTHON");
    const std::string script = (fs::path(PELMORA_BENCH_DIR) / "support" / "faster_whisper_peer.py").string();
    const std::string command = std::string(python && *python ? python : "python3") + " " +
                                quote(script) + " " + size + " " + quote(speech().file.string()) +
                                " 2>/dev/null";
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get())) output += buffer.data();
    const int status = pclose(pipe.release());
    if (status != 0) return std::nullopt;
    // The words, then the peer's own seconds.
    const std::size_t split = output.find_last_of('\n', output.size() > 1 ? output.size() - 2 : 0);
    if (split == std::string::npos) return std::make_pair(output, secondsSince(start));
    return std::make_pair(output.substr(0, split), std::stod(output.substr(split + 1)));
}

void BM_Whisper(benchmark::State& state, const std::string& size) {
    const std::string repo = "openai/whisper-" + size;
    fs::path folder;
    try {
        folder = ml::ensureModelFiles(repo, whisperCheckpointFiles());
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const WhisperRecognizer recognizer(folder);
    const Speech& sound = speech();
    recognizer.analyze(sound.file, "en-US", {true, false});  // loads the model
    std::string heard;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<SpeechRun> runs = recognizer.analyze(sound.file, "en-US", {true, false});
        seconds += secondsSince(start);
        heard.clear();
        for (const SpeechRun& run : runs) heard += run.text + " ";
    }
    state.counters["wer"] = wordErrorRate(sound.text, heard);
    state.counters["rtf"] = seconds / double(state.iterations()) / 60.0;
    if (const auto peer = runPeer(size)) {
        state.counters["peer_s"] = peer->second;
        state.counters["peer_wer"] = wordErrorRate(sound.text, peer->first);
    }
}
BENCHMARK_CAPTURE(BM_Whisper, tiny, std::string("tiny"))->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Whisper, base, std::string("base"))->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Whisper, small, std::string("small"))->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

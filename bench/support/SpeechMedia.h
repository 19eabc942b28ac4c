#pragma once
// Media that the speech benchmarks make at run time, with the tools that would make them by
// hand: eSpeak NG reads plain English sentences, and ffmpeg fits the sound to an exact length
// (padding with silence or cutting) as 16 kHz mono WAV, the form pocketsphinx_continuous reads.
// Nothing is downloaded; everything lands in the folder the caller gives.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pelmora::bench {

// A command that must succeed: the benchmark cannot go on without what it makes.
inline void runOrAbort(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::abort();
    }
}

// The path in single quotes for the shell (the benchmarks' folders hold no quote).
inline std::string quoted(const std::filesystem::path& path) {
    std::string text(1, '\'');
    text += path.string();
    text += '\'';
    return text;
}

// Everyday sentences of common words, read at 150 words a minute: about 75 s of speech.
inline constexpr const char* kSpokenText =
    "The weather is very nice today and the children are playing in the garden. "
    "We walked along the river after lunch and talked about our plans for the summer. "
    "My brother bought a new car last week and he drives it to work every morning. "
    "The library opens at nine and closes at six on weekdays. "
    "She reads a book every night before she goes to sleep. "
    "Please call me when you arrive at the station. "
    "The train was late because of the snow. "
    "We need more bread, milk and eggs from the shop. "
    "Our teacher told us a story about a small village by the sea. "
    "I think we should leave early tomorrow to avoid the traffic. "
    "The meeting starts at ten, so there is time for a cup of coffee first. "
    "He painted the kitchen blue and hung two pictures above the table. "
    "When the rain stopped, we went outside and looked for the rainbow. "
    "This camera takes good pictures even when the light is low. "
    "Turn left at the bank, and the school is on your right. "
    "They played football in the park until it got dark. "
    "My grandmother makes the best apple pie in the whole town. "
    "Remember to water the plants while I am away next week. "
    "The shop on the corner sells fresh fish every Friday. "
    "We watched a film about the history of the city last night. "
    "Thank you for listening, and see you again next time.";

// `seconds` of eSpeak NG speech as 16 kHz mono 16-bit WAV at `wav`.
inline void makeSpeechWav(const std::filesystem::path& wav, double seconds) {
    const std::filesystem::path folder = wav.parent_path();
    const std::filesystem::path text = folder / "spoken.txt";
    const std::filesystem::path spoken = folder / "spoken.wav";
    std::ofstream(text) << kSpokenText << '\n';
    runOrAbort("espeak-ng -v en-us -s 150 -w " + quoted(spoken) + " -f " + quoted(text));
    const std::string length = std::to_string(seconds);
    runOrAbort("ffmpeg -nostdin -v error -y -i " + quoted(spoken) + " -af apad=whole_dur=" +
               length + " -t " + length + " -ar 16000 -ac 1 -c:a pcm_s16le " + quoted(wav));
    std::filesystem::remove(spoken);
    std::filesystem::remove(text);
}

}  // namespace pelmora::bench

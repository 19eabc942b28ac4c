#include "cloud/WritingModelChoice.h"

#include <mutex>

namespace pelmora {

namespace {

std::mutex& choiceMutex() {
    static std::mutex m;
    return m;
}

std::string& chosenRepo() {
    static std::string repo = defaultWritingModel().repo;
    return repo;
}

}  // namespace

const std::array<WritingModelOption, 3>& writingModelOptions() {
    // Sizes as the hub serves the files (bfloat16 weights); in memory, the peak of a process
    // writing a carousel (the file read while loading, the weights, the cache, the
    // application), as measured.
    static const std::array<WritingModelOption, 3> options = {{
        {"Fast", "HuggingFaceTB/SmolLM2-135M-Instruct", 272'000'000, 750'000'000},
        {"Balanced", "HuggingFaceTB/SmolLM2-360M-Instruct", 726'000'000, 1'700'000'000},
        {"Best", "HuggingFaceTB/SmolLM2-1.7B-Instruct", 3'430'000'000, 7'600'000'000},
    }};
    return options;
}

const WritingModelOption& defaultWritingModel() {
    return writingModelOptions()[1];
}

const WritingModelOption& writingModelOption(const std::string& repo) {
    for (const WritingModelOption& o : writingModelOptions())
        if (repo == o.repo) return o;
    return defaultWritingModel();
}

void setWritingModelRepo(const std::string& repo) {
    std::lock_guard lock(choiceMutex());
    chosenRepo() = writingModelOption(repo).repo;
}

std::string writingModelRepo() {
    std::lock_guard lock(choiceMutex());
    return chosenRepo();
}

}  // namespace pelmora

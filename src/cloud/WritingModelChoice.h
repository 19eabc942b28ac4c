#pragma once
// The on-device writing models the settings offer (instruction-tuned chat checkpoints served by
// the model hub), and the one chosen. Any thread; a change applies to the next conversation.

#include <array>
#include <cstdint>
#include <string>

namespace pelmora {

struct WritingModelOption {
    const char* label;            // "Balanced"
    const char* repo;             // "HuggingFaceTB/SmolLM2-360M-Instruct"
    std::int64_t downloadBytes;   // the checkpoint's files on the hub
    std::int64_t memoryBytes;     // the peak memory while writing
};

// Fast, Balanced (the default), Best.
const std::array<WritingModelOption, 3>& writingModelOptions();
const WritingModelOption& defaultWritingModel();
// The option of a repo, or the default for one the settings don't offer.
const WritingModelOption& writingModelOption(const std::string& repo);

void setWritingModelRepo(const std::string& repo);
std::string writingModelRepo();

}  // namespace pelmora

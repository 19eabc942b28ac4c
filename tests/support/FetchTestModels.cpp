// Fetches the models the test suite needs into the hub's standard cache with our own client,
// once per machine: what is already there is used as it is. Prints progress on standard error.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ml/chat/ChatModel.h"
#include "platform/ml/detr/DetrNetwork.h"
#include "platform/ml/sam/SamNetwork.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/t5/T5Translator.h"
#include "platform/speech/WhisperRecognizer.h"

namespace {

struct TestModel {
    const char* repo;
    std::vector<std::string> files;
};

// The files the recogniser reads, and the tokenizer's single-file form that the tokenizer's
// checks compare with them.
std::vector<std::string> whisperTestFiles() {
    std::vector<std::string> files = pelmora::whisperCheckpointFiles();
    files.push_back("tokenizer.json");
    return files;
}

// The smallest Whisper checkpoint, the smallest chat checkpoint the hub serves, the smallest
// translator, and the detector and the segmenter of the subject finder.
const std::vector<TestModel> kModels = {
    {"openai/whisper-tiny", whisperTestFiles()},
    {"HuggingFaceTB/SmolLM2-135M-Instruct", pelmora::ml::chatCheckpointFiles()},
    {"google-t5/t5-small", pelmora::ml::t5CheckpointFiles()},
    {"facebook/detr-resnet-50", pelmora::ml::detrCheckpointFiles()},
    {"facebook/sam-vit-base", pelmora::ml::samCheckpointFiles()},
};

}  // namespace

int main() {
    int status = 0;
    for (const TestModel& model : kModels) {
        int lastPercent = -1;
        try {
            const auto folder = pelmora::ml::ensureModelFiles(
                model.repo, model.files, [&](const pelmora::ml::ModelFetchProgress& p) {
                    if (p.totalBytes <= 0) return;
                    const int percent = static_cast<int>(p.doneBytes * 100 / p.totalBytes);
                    if (percent != lastPercent) {
                        lastPercent = percent;
                        std::fprintf(stderr, "%s: %d %%\n", model.repo, percent);
                    }
                });
            std::printf("%s: %s\n", model.repo, folder.c_str());
        } catch (const pelmora::ml::ModelHubError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            status = 1;
        }
    }
    return status;
}

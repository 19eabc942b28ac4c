#pragma once
// DETR object detection (facebook/detr-resnet-50: model.safetensors, config.json,
// preprocessor_config.json) on the tensor library: a ResNet-50 with frozen batch norm, the
// transformer encoder and decoder with sine position embeddings, and the class and box heads.
// The weights are read once and shared by every thread; detect() may run on several at once.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::ml {

// One object the detector found: its COCO class, its score (the class's probability) and its
// box in unit coordinates of the picture (origin top-left, y down).
struct DetrDetection {
    int label = 0;
    std::string name;
    float score = 0;
    float x = 0, y = 0, width = 0, height = 0;
};

// The file names a DETR checkpoint needs.
std::vector<std::string> detrCheckpointFiles();

class DetrNetworkBackend;

class DetrNetwork {
public:
    // Throws ModelError when a file is missing or damaged or the weights don't fit the config,
    // or when the tensor module can't be loaded. `shortestEdge` (0: the checkpoint's own) is the side pictures are resized to; the longer
    // side keeps the checkpoint's ratio of longest to shortest edge as its limit.
    explicit DetrNetwork(const std::filesystem::path& folder, int shortestEdge = 0);
    ~DetrNetwork();

    // The size (width, height) a picture of this size is resized to before detection.
    std::pair<int, int> inputSize(int width, int height) const;

    // The detections scoring at least `leastScore`, best first. `rgb` holds 8-bit RGB rows of
    // `stride` bytes; a picture not already of inputSize() is resized (bilinear, antialiased).
    std::vector<DetrDetection> detect(const std::uint8_t* rgb, int width, int height, int stride,
                                      float leastScore) const;

private:
    std::shared_ptr<const DetrNetworkBackend> backend_;
};

}  // namespace pelmora::ml

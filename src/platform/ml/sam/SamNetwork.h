#pragma once
// Promptable segmentation (facebook/sam-vit-base: model.safetensors, config.json,
// preprocessor_config.json) on the tensor library: the ViT image encoder (windowed and global
// attention with decomposed relative positions, the neck), the prompt encoder for a box (random
// Fourier features of its two corners) and the mask decoder (two-way transformer, upscaling,
// hypernetworks, predicted IoU). The weights are read once and shared by every thread;
// segment() may run on several at once.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::ml {

// The file names a SAM checkpoint needs.
std::vector<std::string> samCheckpointFiles();

// A box in pixels of the picture handed to segment(): x0, y0 top-left, x1, y1 bottom-right.
struct SamBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct SamMask {
    // The mask's logits, row after row: above 0 is the thing.
    std::vector<float> logits;
    int width = 0, height = 0;
    float predictedIoU = 0;  // the decoder's own estimate of the chosen mask's quality
};

// Which of the decoder's masks answers: its single mask (the right one for a box: of the three
// of the ambiguous answer, the best predicted one is at times the box's whole backdrop), or
// the one of those three with the best predicted IoU.
enum class SamOutput { single, bestOfThree };

// The type of the image encoder's matrix products (its projections, MLPs and attention): the
// fastest on this processor (bfloat16 operands with float32 sums where it multiplies them
// natively, else float32), or float32 everywhere. Norms, softmax and the residual stream stay
// float32 in either.
enum class SamProducts { fastest, float32 };

class SamNetworkBackend;

class SamNetwork {
public:
    // Throws ModelError when a file is missing or damaged or the weights don't fit the config,
    // or when the tensor module can't be loaded. `longestEdge` (0: the checkpoint's own 1024) is the side the encoder works at; a smaller
    // one interpolates the absolute position embedding and the global relative positions.
    explicit SamNetwork(const std::filesystem::path& folder, int longestEdge = 0,
                        SamProducts products = SamProducts::fastest);
    ~SamNetwork();

    // The size (width, height) a picture of this size is resized to before encoding.
    std::pair<int, int> inputSize(int width, int height) const;
    int longestEdge() const;
    // Whether the encoder's products run in bfloat16.
    bool bfloat16Products() const;

    // The mask of the thing in each box (the picture encoded once), as `output` chooses. `rgb`
    // holds 8-bit RGB rows of `stride` bytes; a picture not of inputSize() is resized
    // (bilinear, antialiased). The masks are `maskWidth` × `maskHeight` (0: the picture's
    // size). None for a bad picture.
    std::vector<SamMask> segment(const std::uint8_t* rgb, int width, int height, int stride,
                                 const std::vector<SamBox>& boxes, int maskWidth = 0, int maskHeight = 0,
                                 SamOutput output = SamOutput::single) const;

    // The encoder's output for a picture, [256, side / 16, side / 16] flattened, for checks of
    // the numbers against another implementation.
    std::vector<float> imageEmbedding(const std::uint8_t* rgb, int width, int height, int stride) const;

private:
    std::shared_ptr<const SamNetworkBackend> backend_;
};

}  // namespace pelmora::ml

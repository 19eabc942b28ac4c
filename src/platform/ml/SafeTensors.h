#pragma once
// A `.safetensors` file mapped read-only into memory: an 8-byte little-endian header length,
// a JSON header naming each tensor's type, shape and byte range, then the data. Every range is
// checked against the file before a tensor is handed out, so a truncated or damaged file fails
// with a ModelError instead of reading past its end. The mapping is shared by every reader of
// the file's tensors and lives as long as the file object.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/ml/ModelError.h"

namespace pelmora::ml {

// Integer tensors (a batch norm's counter of batches seen) are read too, as floats.
enum class TensorType { f32, f16, bf16, i64 };

// One tensor of the file: its element type, its shape and its bytes inside the mapping.
struct TensorView {
    TensorType type = TensorType::f32;
    std::vector<std::int64_t> shape;
    std::span<const std::byte> bytes;

    std::int64_t elementCount() const;
};

class SafeTensorsFile {
public:
    // Maps and checks the whole header. Throws ModelError naming the file.
    explicit SafeTensorsFile(const std::filesystem::path& file);
    ~SafeTensorsFile();
    SafeTensorsFile(const SafeTensorsFile&) = delete;
    SafeTensorsFile& operator=(const SafeTensorsFile&) = delete;

    bool contains(const std::string& name) const;
    // Throws ModelError when the file has no such tensor.
    const TensorView& tensor(const std::string& name) const;
    std::vector<std::string> names() const;
    const std::map<std::string, std::string>& metadata() const { return metadata_; }
    const std::filesystem::path& path() const { return path_; }

    // A tensor's elements as 32-bit floats, whatever its stored type.
    static std::vector<float> toFloats(const TensorView& view);

private:
    std::filesystem::path path_;
    void* mapping_ = nullptr;
    std::size_t size_ = 0;
    std::map<std::string, TensorView> tensors_;
    std::map<std::string, std::string> metadata_;
};

}  // namespace pelmora::ml

/*
 * Turns a named entry of a safetensors file into a float32 tensor, either as a view of the file's
 * bytes or as a copy, depending on its type and alignment.
 */
#include "platform/ml/tensors/WeightTensor.h"

#include <ATen/core/Tensor.h>
#include <ATen/ops/from_blob.h>
#include <ATen/ops/tensor.h>

#include "platform/ml/ModelError.h"
#include "platform/ml/SafeTensors.h"

namespace pelmora::ml {

at::Tensor weightTensor(const SafeTensorsFile& file, const std::string& name,
                        const std::vector<std::int64_t>& shape) {
    const TensorView& view = file.tensor(name);
    if (view.shape != shape) {
        throw ModelError("The model file " + file.path().filename().string() + " holds " + name +
                         " in a shape that doesn't match config.json");
    }
    // from_blob takes a non-const pointer; the cast doesn't make the bytes writable.
    auto* data = const_cast<std::byte*>(view.bytes.data());
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    // This tensor doesn't own its memory, so the file must outlive it. The conversions below
    // allocate their own.
    if (view.type == TensorType::f32 && address % alignof(float) == 0) {
        return at::from_blob(data, shape, at::TensorOptions().dtype(at::kFloat));
    }
    if (view.type == TensorType::bf16 && address % 2 == 0) {
        return at::from_blob(data, shape, at::TensorOptions().dtype(at::kBFloat16)).to(at::kFloat);
    }
    if (view.type == TensorType::f16 && address % 2 == 0) {
        return at::from_blob(data, shape, at::TensorOptions().dtype(at::kHalf)).to(at::kFloat);
    }
    // Also takes float32 or half-precision data at an address the branches above can't read in
    // place.
    return at::tensor(SafeTensorsFile::toFloats(view)).view(shape);
}

at::Tensor ownedWeightTensor(const SafeTensorsFile& file, const std::string& name,
                             const std::vector<std::int64_t>& shape) {
    at::Tensor t = weightTensor(file, name, shape);
    // An equal address means a view of the file, which needs the clone; converted data is already
    // separate.
    if (t.data_ptr() == static_cast<const void*>(file.tensor(name).bytes.data())) return t.clone();
    return t;
}

}  // namespace pelmora::ml

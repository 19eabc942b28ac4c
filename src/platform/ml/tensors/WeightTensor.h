#pragma once
// One checkpoint tensor as a float32 tensor of the tensor library, shape-checked against what
// the model's config.json makes of it. Only the tensor module's files include it.

#include <cstdint>
#include <string>
#include <vector>

namespace at {
class Tensor;
}

namespace pelmora::ml {

class SafeTensorsFile;

// Float32 data the file aligns stays in the read-only mapping (nothing writes into weights);
// half precision is widened, anything else copied out. Throws ModelError when the file lacks
// the tensor or holds it in another shape.
at::Tensor weightTensor(const SafeTensorsFile& file, const std::string& name,
                        const std::vector<std::int64_t>& shape);

// The same, always in memory of its own: for networks that close the file once loaded.
at::Tensor ownedWeightTensor(const SafeTensorsFile& file, const std::string& name,
                             const std::vector<std::int64_t>& shape);

}  // namespace pelmora::ml

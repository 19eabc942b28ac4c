#pragma once
// A model's files that can't be used: missing, truncated, corrupt, or of a shape the code
// doesn't know. The message names the file and what is wrong with it.

#include <stdexcept>

namespace pelmora::ml {

class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace pelmora::ml

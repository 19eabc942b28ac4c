#pragma once

#include <stdexcept>
#include <string>

namespace pelmora {

// A failure whose text is shown to the user exactly as written, and nothing else.
// Transport failures (no connection, time-out, cancellation) are not AIErrors: they
// pass through with the platform's own description.
class AIError : public std::runtime_error {
public:
    explicit AIError(const std::string& message) : std::runtime_error(message) {}
    const char* message() const noexcept { return what(); }
};

}  // namespace pelmora

/*
 * Rethrows the stored exception to read its what(); a null pointer or another type gives the
 * fallback.
 */
#include "platform/core/FailureText.h"

namespace pelmora {

std::string failureText(const std::exception_ptr& error, std::string_view fallback) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
    }
    return std::string(fallback);
}

}  // namespace pelmora

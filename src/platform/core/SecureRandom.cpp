/*
 * Collects four bytes from getrandom, asking again for the rest after a short read, and returns
 * them as one integer.
 */
#include "platform/core/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace pelmora {

std::uint32_t secureRandom32() {
    unsigned char bytes[sizeof(std::uint32_t)];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            // A signal interrupted the call before it gave any bytes, so the request is repeated.
            if (errno == EINTR) continue;
            throw std::runtime_error("The system's random source is unavailable.");
        }
        filled += static_cast<std::size_t>(n);
    }
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace pelmora

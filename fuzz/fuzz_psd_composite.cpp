/*
 * Feeds each libFuzzer input to the composite decoder; an escaping exception is a crash.
 */
#include "PSDFuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelmora::fuzz::decodeComposite(data, size);
    return 0;
}

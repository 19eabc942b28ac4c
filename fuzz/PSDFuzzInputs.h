#pragma once
// What each Photoshop fuzz target does with one input; the test suite replays the saved corpus
// through the same functions. Only PSDError may come out of them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/imaging/PhotoshopComposite.h"
#include "psd/EngineData.h"
#include "psd/PSDDescriptor.h"
#include "psd/PSDReader.h"

namespace pelmora::fuzz {

// Pictures of a fuzzed file may take this much at once.
inline constexpr std::int64_t kFuzzMemoryBudget = std::int64_t(256) << 20;

inline void parsePSD(const std::uint8_t* data, std::size_t size) {
    try {
        PSDReader::parse(PSDByteView(data, size), {.memoryBudget = kFuzzMemoryBudget});
    } catch (const PSDError&) {
    }
}

// The first byte chooses: even reads an action descriptor, odd parses engine data. What was
// read is written again, and engine data written must parse.
inline void parseDescriptor(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const PSDByteView rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        try {
            const PSDObject object = PSDObject::readDescriptor(rest, 0);
            (void)object.encodeBody();
            (void)object.decodeColor();
        } catch (const PSDError&) {
        }
        return;
    }
    EngineValue value;
    try {
        value = EngineValue::parse(rest);
    } catch (const PSDError&) {
        return;
    }
    try {
        (void)EngineValue::parse(value.serialize());
    } catch (const PSDError&) {
        std::abort();  // what the writer writes must read back
    }
}

// The merged picture of a whole file; nothing may come out but a picture or a null one.
inline void decodeComposite(const std::uint8_t* data, std::size_t size) {
    (void)decodePhotoshopComposite(std::span<const std::uint8_t>(data, size), kFuzzMemoryBudget);
}

}  // namespace pelmora::fuzz

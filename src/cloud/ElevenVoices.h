#pragma once
// The voices of the ElevenLabs model offered by name, in order.

#include <array>
#include <string_view>

namespace pelmora {

inline constexpr std::array<std::string_view, 20> elevenVoiceNames = {
    "Aria",  "Roger",   "Sarah", "Laura",   "Charlie", "George", "Callum",
    "River", "Liam",    "Charlotte", "Alice", "Matilda", "Will", "Jessica",
    "Eric",  "Chris",   "Brian", "Daniel",  "Lily",    "Bill"};

}  // namespace pelmora

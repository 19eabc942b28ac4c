#pragma once
// How a text motion splits its text (unit) and in which order the pieces move.

#include <string_view>

#include "model/JsonRecord.h"

namespace pelmora {

enum class TextUnit { letter, word, line };
PELMORA_ENUM_NAMES(TextUnit, letter, word, line)

enum class TextOrder { forward, backward, center, edges, random };
PELMORA_ENUM_NAMES(TextOrder, forward, backward, center, edges, random)

// "Letters", "Words", "Lines".
std::string_view getTitle(TextUnit unit);
std::string_view getTitle(TextOrder order);

}  // namespace pelmora

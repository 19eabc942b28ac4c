#pragma once
// The carousel writer's clean-up of text: the typography of every line a model writes, list
// marks and numbers taken off lines, hashtags cleaned, and the user's own text laid out as
// slides without rewriting. Pure functions on UTF-8 text; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "model/CarouselScript.h"

namespace pelmora::CarouselWriter {

// Title mode: the hook, point titles and call to action (no final period). Text mode: the
// promise, point texts and caption (a final period after a closing letter or number).
enum class PolishMode { title, text };

inline constexpr std::size_t hashtagsKept = 8;
// Words before ": " that still make a title of a line of the user's own text.
inline constexpr std::size_t titleWordsBeforeColon = 8;

// One line made clean: spaces collapsed, wrapping quotes, bullets and list numbers gone, no
// space before a period or comma, a dash between two parts of a sentence made a comma, the
// final period as the mode asks, typographic apostrophes, French no-break spaces when
// `language` is exactly "fr", and a capital first letter.
std::string polish(std::string_view line, std::string_view language, PolishMode mode);
// A line without its bullet ("- ", "• ", "* ", "– ") and list number ("12. ", "3) ").
std::string cleanLine(std::string_view line);
// Lower case, letters, numbers and "_" only, no empty or repeated tag, the first 8.
std::vector<std::string> cleanHashtags(const std::vector<std::string>& tags);
// The user's own text as slides: one per block when blank lines part it into blocks, else one
// per line (a short "Title: text" line split at its ": "). Every slide gets a fresh id.
std::vector<CarouselScript::Slide> slidesFromText(std::string_view text);

}  // namespace pelmora::CarouselWriter

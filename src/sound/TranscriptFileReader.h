#pragma once
// Reads a transcript's JSON straight into a Transcript, without building a document tree
// first: a two-hour transcript is read in less time than a generic parse of it takes.
// The rules are those of the model's coder: every member required with its type (a number for
// times and duration, text for the locale and word texts), unknown members ignored.

#include <optional>
#include <string_view>

#include "sound/Transcript.h"

namespace pelmora {

// None when the text is not JSON or not a transcript.
std::optional<Transcript> readTranscriptJson(std::string_view text);

}  // namespace pelmora

#pragma once
// The text that goes with a posted carousel: its caption and hashtags.

#include <string>
#include <vector>

#include "model/JsonRecord.h"

namespace pelmora {

struct SocialPost {
    std::string caption;                // as written
    std::vector<std::string> hashtags;  // without the leading "#"

    // No caption (once white space and line breaks are trimmed) and no hashtags.
    bool isEmpty() const;
    // The text to paste into a social network: the trimmed caption and the "#"-prefixed
    // hashtags on one line, separated by a blank line; empty parts are left out.
    std::string makeText() const;

    bool operator==(const SocialPost&) const = default;
};
PELMORA_RECORD(SocialPost)

}  // namespace pelmora

/*
 * Joins a post's caption and hashtags into one text; the emptiness test trims the caption the same
 * way, so both agree on what counts as blank.
 */
#include "model/SocialPost.h"
#include "model/Json.h"

#include "model/UnicodeText.h"

#include <cstdint>
#include <string_view>

namespace pelmora {

bool SocialPost::isEmpty() const {
    return trimWhitespaceAndNewlines(caption).empty() && hashtags.empty();
}

std::string SocialPost::makeText() const {
    std::string tags;
    for (const auto& tag : hashtags) {
        if (!tags.empty()) tags += ' ';
        tags += '#';
        tags += tag;
    }
    std::string text(trimWhitespaceAndNewlines(caption));
    // Caption "Hi" with tags a and b gives "Hi", a blank line, then "#a #b".
    if (!text.empty() && !tags.empty()) text += "\n\n";
    return text + tags;
}

PELMORA_DEFINE_RECORD(SocialPost, caption, hashtags)

}  // namespace pelmora

/*
 * Scans the text once, without recursion, tracking open brackets and whether it is inside a
 * string, and stops at the first bracket past the limit.
 */
#include "model/JsonDepth.h"

namespace pelmora::json {

bool exceedsDepth(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // In "a\"[" the backslash shields the quote, so the string stays open and the bracket
            // is not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > limit) return true;
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace pelmora::json

#include "storage/JsonCoders.h"

namespace pelmora {

std::string JsonEncoder::encodeJson(const Json& document) const {
    std::string text;
    try {
        text = json::dump(document);
    } catch (const Json::exception& e) {
        throw JsonEncodeError(e.what());  // text that is not UTF-8
    }
    // A compact document holds '/' only inside strings, where "\/" reads back the same.
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace pelmora

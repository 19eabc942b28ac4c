/*
 * Checks and builds file names from text alone, without touching the disk. isPlainFileName holds
 * the basic rules, which isPlainExtension and joinPlainFileName build on; sanitizeExtension
 * accepts a narrower set and lowers its case.
 */
#include "platform/core/FileNames.h"

namespace pelmora {
namespace {

bool isAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (const char c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

bool isPlainExtension(std::string_view extension) {
    constexpr std::size_t kIdentifierPart = 37;  // the UUID text and its dot
    if (extension.empty() || extension.front() == '.') return false;
    if (extension.find("..") != std::string_view::npos) return false;
    // The limit is for the whole name: an extension of 218 bytes gives 255 and passes, 219 is
    // refused.
    if (kIdentifierPart + extension.size() > 255) return false;
    return isPlainFileName(extension);
}

std::optional<std::string> sanitizeExtension(std::string_view extension) {
    constexpr std::size_t kLongest = 10;
    if (extension.empty() || extension.size() > kLongest) return std::nullopt;
    std::string result;
    result.reserve(extension.size());
    for (const char c : extension) {
        if (!isAsciiAlphanumeric(c)) return std::nullopt;
        result.push_back(lowerAscii(c));
    }
    return result;
}

std::optional<std::filesystem::path> joinPlainFileName(const std::filesystem::path& folder,
                                                       std::string_view name) {
    if (!isPlainFileName(name)) return std::nullopt;
    return folder / std::filesystem::path(std::string(name));
}

std::string lowercaseExtension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    // A dot in first place marks a hidden name, not an extension. For "name." the substr below
    // starts at the end and gives "".
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = lowerAscii(c);
    return extension;
}

}  // namespace pelmora

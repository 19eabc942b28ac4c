/*
 * Decoding is strict, so a failed conversion can serve as the test for the wrong character set:
 * decodeSubtitleText() tries one set after another until decodeText() accepts all the bytes.
 */
#include "platform/language/TextDecoding.h"

#include <memory>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>

namespace pelmora {

std::optional<std::string> decodeText(std::string_view bytes, const char* charset) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset, &status),
                                                                 &ucnv_close);
    if (U_FAILURE(status)) return std::nullopt;
    // ICU's default callback substitutes bad bytes and carries on; this one makes them surface as
    // an error in `status`.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString text(static_cast<int32_t>(bytes.size() + 1), 0, 0);
    const char* source = bytes.data();
    const char* sourceEnd = bytes.data() + bytes.size();
    UChar buffer[4096];
    for (;;) {
        UChar* target = buffer;
        // A full buffer is reported as a failure code, and ICU calls do nothing when handed one,
        // so each round starts clean. `source` keeps its place between rounds.
        status = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, buffer + std::size(buffer), &source, sourceEnd,
                       nullptr, true, &status);
        text.append(buffer, static_cast<int32_t>(target - buffer));
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(status)) return std::nullopt;
        break;
    }
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::optional<std::string> decodeSubtitleText(std::string_view bytes) {
    const bool byteOrderMark =
        bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                              (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    if (byteOrderMark)
        if (auto text = decodeText(bytes, "UTF-16")) return text;
    // UTF-8 comes first because it rejects most other text: the lone byte E9 before an "s" is
    // malformed there, but is "é" in windows-1252.
    for (const char* charset : {"UTF-8", "windows-1252", "ISO-8859-1"})
        if (auto text = decodeText(bytes, charset)) return text;
    return std::nullopt;
}

}  // namespace pelmora

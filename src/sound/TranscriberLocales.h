#pragma once
// The common transcription locales: the languages offered for transcription, in the order
// they are listed. The settings choose their default language from this table.

#include <array>
#include <string_view>

namespace pelmora {

struct TranscriberLocale {
    std::string_view identifier;  // hyphenated, "en-US"
    std::string_view name;        // in English, "English (US)"
};

inline constexpr std::array<TranscriberLocale, 35> commonTranscriptionLocales = {{
    {"en-US", "English (US)"},
    {"en-GB", "English (UK)"},
    {"en-AU", "English (Australia)"},
    {"en-CA", "English (Canada)"},
    {"en-IN", "English (India)"},
    {"fr-FR", "French"},
    {"fr-CA", "French (Canada)"},
    {"fr-BE", "French (Belgium)"},
    {"fr-CH", "French (Switzerland)"},
    {"es-ES", "Spanish"},
    {"es-MX", "Spanish (Mexico)"},
    {"es-US", "Spanish (US)"},
    {"es-CL", "Spanish (Chile)"},
    {"de-DE", "German"},
    {"de-AT", "German (Austria)"},
    {"de-CH", "German (Switzerland)"},
    {"it-IT", "Italian"},
    {"pt-BR", "Portuguese (Brazil)"},
    {"pt-PT", "Portuguese (Portugal)"},
    {"ja-JP", "Japanese"},
    {"ko-KR", "Korean"},
    {"zh-CN", "Chinese (Mandarin)"},
    {"zh-TW", "Chinese (Taiwan)"},
    {"zh-HK", "Chinese (Hong Kong)"},
    {"yue-CN", "Cantonese"},
    {"hi-IN", "Hindi"},
    {"bn-IN", "Bengali"},
    {"gu-IN", "Gujarati"},
    {"kn-IN", "Kannada"},
    {"ml-IN", "Malayalam"},
    {"mr-IN", "Marathi"},
    {"pa-IN", "Punjabi"},
    {"ta-IN", "Tamil"},
    {"te-IN", "Telugu"},
    {"ur-IN", "Urdu"},
}};

}  // namespace pelmora

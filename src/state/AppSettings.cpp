/*
 * Holds the application's settings in memory, backed by UserDefaults, with the two service keys in
 * the keychain. The constructor loads everything once; from then on each setter writes to its
 * backing store first, then updates the member and emits the change signal if the value differs.
 * Text settings share assignText, and all setters end in store. Monthly spending builds on these
 * setters, and the default transcription locale is derived from the system's.
 */
#include "state/AppSettings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "model/Date.h"
#include "platform/defaults/SystemLocale.h"
#include "platform/net/Endpoints.h"
#include "sound/TranscriberLocales.h"
#include "state/Keychain.h"

namespace pelmora {

namespace {

// A text member: a stored text, or a stored number written out as text (a Boolean as "1" or
// "0"); anything else gives the fallback.
std::string readText(const UserDefaults& d, std::string_view key, std::string_view fallback) {
    const std::optional<DefaultsValue> stored = d.value(key);
    if (!stored) return std::string(fallback);
    if (const auto* text = std::get_if<std::string>(&stored->value)) return *text;
    if (const auto* flag = std::get_if<bool>(&stored->value)) return *flag ? "1" : "0";
    if (const auto* integer = std::get_if<std::int64_t>(&stored->value))
        return std::to_string(*integer);
    if (const auto* number = std::get_if<double>(&stored->value)) {
        // The shortest form of a double takes at most 24 characters, so 32 bytes are enough. A
        // stored 20.0 becomes "20" and 2.5 becomes "2.5", whatever the locale.
        char buffer[32];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *number);
        if (error == std::errc()) return std::string(buffer, end);
    }
    return std::string(fallback);
}

// The leading decimal number of a text, after any white space ("2.5 dollars" gives 2.5); 0 when
// the text does not begin with one or its value is not finite.
double leadingNumber(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        // The sign is taken off by hand because std::from_chars refuses a leading plus.
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only digits and a decimal point start a number here: no "inf", "nan" or sign after sign.
    if (text.empty() ||
        !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return 0;
    double value = 0;
    // Parsing stops at the first character that doesn't fit, and the rest is ignored. Exponents
    // count, so "1e3" gives 1000; a lone "." or a number beyond the range of double is an error
    // and gives 0.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || !std::isfinite(value)) return 0;
    return negative ? -value : value;
}

// The spending total reads whatever the store holds as a number: a Boolean as 1 or 0, a text by
// its leading number, anything else (or nothing) as 0.
double readAmount(const UserDefaults& d, std::string_view key) {
    const std::optional<DefaultsValue> stored = d.value(key);
    if (!stored) return 0;
    if (const auto* number = std::get_if<double>(&stored->value)) return *number;
    if (const auto* integer = std::get_if<std::int64_t>(&stored->value))
        return static_cast<double>(*integer);
    if (const auto* flag = std::get_if<bool>(&stored->value)) return *flag ? 1 : 0;
    if (const auto* text = std::get_if<std::string>(&stored->value)) return leadingNumber(*text);
    return 0;
}

int readPort(const UserDefaults& d, std::string_view key, int fallback) {
    auto v = d.integer(key);
    // The range is tested before narrowing, so a stored 5000000000 gives the fallback and not some
    // unrelated number left by the conversion.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(*v);
}

std::vector<CustomVoice> readVoices(const UserDefaults& d, std::string_view key) {
    auto data = d.data(key);
    // Nothing stored means an empty list; stored bytes are left to decodeCustomVoices.
    if (!data) return {};
    return decodeCustomVoices(data->bytes);
}

}  // namespace

// Members are filled directly, not through the setters, so loading writes nothing back and emits
// no signal. Fallbacks therefore stay out of the store until a setter is called. A stored cloud
// address takes precedence over the one from the environment, and a key that the keychain doesn't
// yield becomes an empty text.
AppSettings::AppSettings(UserDefaults& d, QObject* parent)
    : QObject(parent),
      d_(d),
      imageModel_(readText(d, "imageModel", "nano-banana-2")),
      videoModel_(readText(d, "videoModel", "seedance-1.5")),
      voiceModel_(readText(d, "voiceModel", "eleven-v3")),
      imageResolution_(readText(d, "imageResolution", "1K")),
      shareToCommunity_(d.boolean("shareToCommunity").value_or(true)),
      cloudURL_(readText(d, "cloudURL", Endpoints::fromEnvironment().cloud)),
      mcpEnabled_(d.boolean("mcpEnabled").value_or(false)),
      mcpPort_(readPort(d, "mcpPort", 19555)),
      transcriptionLocale_(readText(d, "transcriptionLocale", defaultTranscriptionLocale())),
      agentModel_(readText(d, "agentModel", "claude-opus-5")),
      speechModel_(readText(d, "speechModel", "openai/whisper-base")),
      speechModelFolder_(readText(d, "speechModelFolder", "")),
      writingModel_(readText(d, "writingModel", "")),
      translationModel_(readText(d, "translationModel", "google-t5/t5-small")),
      monthlyBudgetUSD_(d.number("monthlyBudgetUSD").value_or(20.0)),
      spentUSD_(readAmount(d, "spentUSD")),
      spentMonth_(readText(d, "spentMonth", "")),
      customVoices_(readVoices(d, "customVoices")),
      youtubeChannel_(readText(d, "youtubeChannel", "")),
      googleClientID_(readText(d, "googleClientID", "")),
      mainWindowFrame_(readText(d, "mainWindowFrame", "")),
      falKey_(readKeychainItem(KeychainKey::fal).value_or("")),
      anthropicKey_(readKeychainItem(KeychainKey::anthropic).value_or("")) {}

AppSettings& AppSettings::shared() {
    // Built on the first call and never deleted, so code that runs while the program shuts down
    // can still use it. Initialization of a local static is thread-safe.
    static AppSettings* instance = new AppSettings(UserDefaults::standard());
    return *instance;
}

template <class T>
void AppSettings::store(T& member, T v, void (AppSettings::*changed)()) {
    // The comparison has to come before the move, which overwrites the old value. The member is
    // assigned before the signal goes out, so a slot that reads the setting sees the new value;
    // setting an equal value emits nothing.
    const bool differs = !(member == v);
    member = std::move(v);
    if (differs) emit(this->*changed)();
}

void AppSettings::assignText(std::string_view key, std::string& member, std::string v,
                             void (AppSettings::*changed)()) {
    // The text is written while v still holds it, since the next line moves it away. This happens
    // even when the value is unchanged, which turns a fallback in use into a stored choice.
    d_.setText(key, v);
    store(member, std::move(v), changed);
}

void AppSettings::setSpeechModel(std::string v) {
    // Here and in the other setters the key has to match the one read in the constructor, or the
    // value would be lost at the next start.
    assignText("speechModel", speechModel_, std::move(v), &AppSettings::speechModelChanged);
}

void AppSettings::setTranslationModel(std::string v) {
    assignText("translationModel", translationModel_, std::move(v),
               &AppSettings::translationModelChanged);
}

void AppSettings::setSpeechModelFolder(std::string v) {
    assignText("speechModelFolder", speechModelFolder_, std::move(v),
               &AppSettings::speechModelFolderChanged);
}

void AppSettings::setWritingModel(std::string v) {
    assignText("writingModel", writingModel_, std::move(v), &AppSettings::writingModelChanged);
}

void AppSettings::setImageModel(std::string v) {
    assignText("imageModel", imageModel_, std::move(v), &AppSettings::imageModelChanged);
}

void AppSettings::setVideoModel(std::string v) {
    assignText("videoModel", videoModel_, std::move(v), &AppSettings::videoModelChanged);
}

void AppSettings::setVoiceModel(std::string v) {
    assignText("voiceModel", voiceModel_, std::move(v), &AppSettings::voiceModelChanged);
}

void AppSettings::setImageResolution(std::string v) {
    assignText("imageResolution", imageResolution_, std::move(v),
               &AppSettings::imageResolutionChanged);
}

void AppSettings::setShareToCommunity(bool v) {
    // Stored as a Boolean because the constructor reads it with boolean(), not with readText.
    d_.setBoolean("shareToCommunity", v);
    store(shareToCommunity_, v, &AppSettings::shareToCommunityChanged);
}

void AppSettings::setCloudURL(std::string v) {
    // Once this has been called, the stored address is used at later starts and the environment's
    // no longer applies.
    assignText("cloudURL", cloudURL_, std::move(v), &AppSettings::cloudURLChanged);
}

void AppSettings::setMcpEnabled(bool v) {
    d_.setBoolean("mcpEnabled", v);
    store(mcpEnabled_, v, &AppSettings::mcpEnabledChanged);
}

void AppSettings::setMcpPort(int v) {
    // Written as an integer, the form readPort asks for.
    d_.setInteger("mcpPort", v);
    store(mcpPort_, v, &AppSettings::mcpPortChanged);
}

void AppSettings::setTranscriptionLocale(std::string v) {
    assignText("transcriptionLocale", transcriptionLocale_, std::move(v),
               &AppSettings::transcriptionLocaleChanged);
}

void AppSettings::setAgentModel(std::string v) {
    assignText("agentModel", agentModel_, std::move(v), &AppSettings::agentModelChanged);
}

void AppSettings::setMonthlyBudgetUSD(double v) {
    d_.setNumber("monthlyBudgetUSD", v);
    store(monthlyBudgetUSD_, v, &AppSettings::monthlyBudgetUSDChanged);
}

void AppSettings::setSpentUSD(double v) {
    // Replaces the total outright, whatever the month; addSpending is the method that adds to it
    // and watches for a new month.
    d_.setNumber("spentUSD", v);
    store(spentUSD_, v, &AppSettings::spentUSDChanged);
}

void AppSettings::setSpentMonth(std::string v) {
    assignText("spentMonth", spentMonth_, std::move(v), &AppSettings::spentMonthChanged);
}

void AppSettings::setCustomVoices(std::vector<CustomVoice> v) {
    // A list that cannot be encoded must not wipe the one already stored.
    if (auto data = encodeCustomVoices(v)) d_.setData("customVoices", DefaultsData{*data});
    // The member takes the new list even when encoding failed, so the list in use and the stored
    // one can differ until a later write succeeds.
    store(customVoices_, std::move(v), &AppSettings::customVoicesChanged);
}

void AppSettings::setYoutubeChannel(std::string v) {
    assignText("youtubeChannel", youtubeChannel_, std::move(v),
               &AppSettings::youtubeChannelChanged);
}

void AppSettings::setGoogleClientID(std::string v) {
    assignText("googleClientID", googleClientID_, std::move(v),
               &AppSettings::googleClientIDChanged);
}

void AppSettings::setMainWindowFrame(std::string v) {
    assignText("mainWindowFrame", mainWindowFrame_, std::move(v),
               &AppSettings::mainWindowFrameChanged);
}

bool AppSettings::setFalKey(std::string v) {
    // The key goes to the keychain and not to UserDefaults. The result only reports whether that
    // write worked: the member changes either way, so a key that could not be saved is still in
    // use until the program ends.
    const bool stored = writeKeychainItem(KeychainKey::fal, v);
    store(falKey_, std::move(v), &AppSettings::falKeyChanged);
    return stored;
}

bool AppSettings::setAnthropicKey(std::string v) {
    // Works as setFalKey does: the write comes first because the move then empties v, and a false
    // result still leaves the new key in memory.
    const bool stored = writeKeychainItem(KeychainKey::anthropic, v);
    store(anthropicKey_, std::move(v), &AppSettings::anthropicKeyChanged);
    return stored;
}

void AppSettings::addSpending(double amountUSD) {
    std::string month = currentMonthText();
    // The total starts over with the first spending of a new month, not when the month turns, so
    // until then spentUSD_ keeps the old sum. With 12.5 spent, adding 2 gives 14.5 in the same
    // month and 2 in the next.
    if (spentMonth_ != month) {
        setSpentMonth(std::move(month));
        // The zero is stored as well, so the sum below starts from it and not from last month's
        // total.
        setSpentUSD(0);
    }
    setSpentUSD(spentUSD_ + amountUSD);
}

std::string AppSettings::defaultTranscriptionLocale() {
    return chooseTranscriptionLocale(currentLocaleIdentifier());
}

std::string AppSettings::chooseTranscriptionLocale(std::string_view localeIdentifier) {
    std::string id(localeIdentifier);
    // Locale identifiers may use an underscore where the table uses a hyphen: "en_US" has to
    // become "en-US" to match.
    for (char& c : id)
        if (c == '_') c = '-';
    for (const auto& row : commonTranscriptionLocales)
        if (row.identifier == id) return id;
    // Without an exact match, the first row with the same two leading letters is taken, so the
    // order of the table decides. Were "de-AT" not listed, it would get the first "de" row; a
    // language with no row at all gets "en-US".
    const std::string_view prefix = std::string_view(id).substr(0, 2);
    for (const auto& row : commonTranscriptionLocales)
        if (row.identifier.starts_with(prefix)) return std::string(row.identifier);
    return "en-US";
}

std::string AppSettings::currentMonthText() {
    // addSpending compares this text for equality with the stored one, so its form has to stay the
    // same: a change of format would look like a new month and reset the total.
    return formatYearMonth(Date::now().secondsSince1970, currentLocaleIdentifier());
}

}  // namespace pelmora

/*
 * Fills the voice list and prices the voice chosen from it. offered narrows down the computer's
 * voices, and fill writes the rows and returns a vector whose index is the row number, so a
 * selected row leads to its VoiceChoice or, for a header, to none. That choice and a count from
 * countCharacters are what price and priceLine work on. Nothing is kept between calls.
 */
#include "ui/montage/VoicePicker.h"

#include <algorithm>

#include <QStandardItemModel>

#include "cloud/AIModels.h"
#include "cloud/GenerationCenter.h"

namespace pelmora::VoicePicker {
namespace {

QString fromUtf8View(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Adds one row and one entry together, as addPickerItem does; appending to only one of the two
// would shift the voices of all later rows. The model owns the appended item.
void addPickerHeader(QStandardItemModel& model, std::string_view title,
                     std::vector<std::optional<VoiceChoice>>& choices) {
    auto* header = new QStandardItem(fromUtf8View(title));
    header->setFlags(Qt::NoItemFlags);  // shown, never chosen
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    model.appendRow(header);
    choices.emplace_back(std::nullopt);
}

void addPickerItem(QStandardItemModel& model, const QString& text, VoiceChoice choice,
                   std::vector<std::optional<VoiceChoice>>& choices) {
    model.appendRow(new QStandardItem(text));
    choices.emplace_back(std::move(choice));
}

}  // namespace

std::vector<LocalVoices::Voice> offered(const std::vector<LocalVoices::Voice>& all,
                                        std::string_view localeName) {
    const std::string_view own = localeName.substr(0, std::min<std::size_t>(2, localeName.size()));
    std::vector<LocalVoices::Voice> kept;
    for (const LocalVoices::Voice& voice : all) {
        const bool english = voice.language.starts_with("en");
        // The test for an empty prefix is needed because every string starts with the empty one,
        // so without it a missing locale name would keep all voices. "de_DE" gives "de", which
        // matches "de-AT".
        const bool local = !own.empty() && voice.language.starts_with(own);
        if (english || local || voice.isPersonal) kept.push_back(voice);
    }
    return kept;
}

QString itemText(const LocalVoices::Voice& voice) {
    return QString::fromUtf8(voice.isPersonal ? "★ " : "") + QString::fromStdString(voice.name) +
           QStringLiteral(" · ") + QString::fromStdString(voice.language) + QStringLiteral(" · ") +
           QString::fromStdString(voice.quality);
}

std::vector<std::optional<VoiceChoice>> fill(QStandardItemModel& model,
                                             const std::vector<LocalVoices::Voice>& local,
                                             const std::vector<CustomVoice>& cloned) {
    // Clearing first makes row 0 match entry 0 on a refill. With 30 local and 2 cloned voices, the
    // headers stand at rows 0, 25 and 46, and the vector has 49 entries.
    model.clear();
    std::vector<std::optional<VoiceChoice>> choices;
    choices.reserve(3 + std::min(local.size(), localShown) + elevenNames.size() + cloned.size());
    addPickerHeader(model, localSection, choices);
    const std::size_t shown = std::min(local.size(), localShown);
    for (std::size_t i = 0; i < shown; ++i)
        addPickerItem(model, itemText(local[i]), VoiceChoice::system(local[i].id, local[i].name),
                      choices);
    addPickerHeader(model, elevenSection, choices);
    for (const std::string_view name : elevenNames)
        addPickerItem(model, fromUtf8View(name), VoiceChoice::eleven(std::string(name)), choices);
    if (!cloned.empty()) {
        addPickerHeader(model, clonedSection, choices);
        for (const CustomVoice& voice : cloned)
            addPickerItem(model, QString::fromStdString(voice.name), VoiceChoice::custom(voice),
                          choices);
    }
    return choices;
}

std::optional<double> price(const VoiceChoice& voice, std::size_t characters) {
    if (std::holds_alternative<VoiceChoice::System>(voice.value)) return std::nullopt;
    const std::vector<AIModel>& models = AIModel::voices();
    // Goes by position: the first voice model prices the ElevenLabs voices, the second the cloned
    // ones, so the order of AIModel::voices matters.
    const std::size_t row = std::holds_alternative<VoiceChoice::Eleven>(voice.value) ? 0 : 1;
    if (row >= models.size()) return std::nullopt;
    const AIModel& model = models[row];
    // A model of another kind costs its flat price, whatever the length. Otherwise 500 characters
    // at 0.30 per thousand cost 0.15, and an empty script is charged as one character.
    if (model.kind != AIKind::voice) return model.usd;
    return model.usd * double(std::max<std::size_t>(1, characters)) / 1000.0;
}

std::string priceLine(const GenerationCenter& generator, const VoiceChoice& voice,
                      std::size_t characters) {
    const std::optional<double> usd = price(voice, characters);
    return usd ? generator.formatCost(*usd) : std::string(freeLine);
}

std::size_t countCharacters(const QString& text) {
    std::size_t count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The second half of a surrogate pair is skipped, so a letter followed by an emoji stored
        // as a pair is three units but counts as 2. An unpaired half counts as one.
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) continue;
        ++count;
    }
    return count;
}

}  // namespace pelmora::VoicePicker

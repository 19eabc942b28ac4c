/*
 * Supplies the translation side of the shared choice card: the option table becomes the card's
 * choices, and the chosen repo is read from and written to AppSettings. The card keeps no copy of
 * the choice; a change in the settings reaches it through the signal connected to showChoice.
 */
#include "ui/settings/TranslationModelCard.h"

#include "platform/language/NeuralTranslation.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/t5/T5Translator.h"
#include "state/AppSettings.h"

namespace pelmora {

namespace {

std::vector<ModelChoice> translationChoices() {
    std::vector<ModelChoice> choices;
    for (const TranslationModelOption& option : translationModelOptions())
        choices.push_back({option.label, option.repo, option.downloadBytes});
    return choices;
}

}  // namespace

TranslationModelCard::TranslationModelCard(AppSettings& settings, QWidget* parent)
    : ModelChoiceCard("Translation model",
                      "English captions are translated into German and French on this computer. "
                      "The model downloads from huggingface.co the first time it is needed; other "
                      "languages use Apertium's rules.",
                      "translation", translationChoices(), parent),
      settings_(settings) {
    connect(&settings_, &AppSettings::translationModelChanged, this,
            &TranslationModelCard::showChoice);
    // The first refresh is made here because these overrides cannot be reached while the base
    // constructor runs, and settings_ is bound only after it.
    refresh();
}

std::string TranslationModelCard::chosenRepo() const { return settings_.translationModel(); }

void TranslationModelCard::choose(const std::string& repo) { settings_.setTranslationModel(repo); }

// A choice counts as present only if localModelFiles gives a result for the T5 checkpoint's list
// of files.
bool TranslationModelCard::inOwnFolder(const ModelChoice& choice) const {
    return ml::localModelFiles(choice.repo, ml::t5CheckpointFiles()).has_value();
}

}  // namespace pelmora

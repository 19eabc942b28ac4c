/*
 * Supplies the writing side of the shared choice card, with AppSettings as the place where the
 * chosen repo is kept. The stored repo is looked up in the option table before it is shown, and a
 * change in the settings comes back through showChoice.
 */
#include "ui/settings/WritingModelCard.h"

#include "cloud/WritingModelChoice.h"
#include "state/AppSettings.h"

namespace pelmora {

namespace {

std::vector<ModelChoice> writingChoices() {
    std::vector<ModelChoice> choices;
    for (const WritingModelOption& option : writingModelOptions())
        choices.push_back({option.label, option.repo, option.downloadBytes});
    return choices;
}

}  // namespace

WritingModelCard::WritingModelCard(AppSettings& settings, QWidget* parent)
    : ModelChoiceCard("Writing model",
                      "Carousels written \"On this computer\" come from this model. It downloads "
                      "from huggingface.co the first time it is needed.",
                      "writing", writingChoices(), parent),
      settings_(settings) {
    connect(&settings_, &AppSettings::writingModelChanged, this, &WritingModelCard::showChoice);
    // Left to this constructor: during the base's, settings_ is not yet bound and chosenRepo()
    // does not yet resolve to this class.
    refresh();
}

// An unknown repo in the settings shows as the default the writer falls back to.
std::string WritingModelCard::chosenRepo() const {
    return writingModelOption(settings_.writingModel()).repo;
}

void WritingModelCard::choose(const std::string& repo) { settings_.setWritingModel(repo); }

}  // namespace pelmora

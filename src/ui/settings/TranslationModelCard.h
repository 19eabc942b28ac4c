#pragma once
// The AI pane's "Translation model" card: which T5 model translates English captions into
// German and French (Fast, Best), and what each takes on this computer with a way to remove
// it. Writes AppSettings as it changes.

#include "ui/settings/ModelChoiceCard.h"

namespace pelmora {

class AppSettings;

class TranslationModelCard : public ModelChoiceCard {
    Q_OBJECT

public:
    explicit TranslationModelCard(AppSettings& settings, QWidget* parent = nullptr);

private:
    std::string chosenRepo() const override;
    void choose(const std::string& repo) override;
    bool inOwnFolder(const ModelChoice& choice) const override;

    AppSettings& settings_;
};

}  // namespace pelmora

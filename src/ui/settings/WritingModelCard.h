#pragma once
// The AI pane's "Writing model" card: which chat model writes carousels on this computer (Fast,
// Balanced, Best), and what each takes here with a way to remove it. Writes AppSettings as it
// changes.

#include "ui/settings/ModelChoiceCard.h"

namespace pelmora {

class AppSettings;

class WritingModelCard : public ModelChoiceCard {
    Q_OBJECT

public:
    explicit WritingModelCard(AppSettings& settings, QWidget* parent = nullptr);

private:
    std::string chosenRepo() const override;
    void choose(const std::string& repo) override;

    AppSettings& settings_;
};

}  // namespace pelmora

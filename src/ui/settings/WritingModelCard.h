#pragma once
// The AI pane's "Writing model" card: which chat model writes carousels on this computer (Fast,
// Balanced, Best) and what each takes here. Writes AppSettings as it changes.

#include <array>

#include "ui/settings/SettingsCard.h"

class QComboBox;
class QLabel;

namespace pelmora {

class AppSettings;

class WritingModelCard : public SettingsCard {
    Q_OBJECT

public:
    explicit WritingModelCard(AppSettings& settings, QWidget* parent = nullptr);

    QComboBox* modelPicker() const { return picker_; }
    QLabel* stateLabel(int option) const { return states_[option]; }

    // Reads what is installed again.
    void refresh();

private:
    void showSettings();

    AppSettings& settings_;
    QComboBox* picker_;
    std::array<QLabel*, 3> states_{};
};

}  // namespace pelmora

#pragma once
// The AI pane's "Translation model" card: which T5 model translates English captions into
// German and French (Fast, Best), and what each takes on this computer with a way to remove
// it. Writes AppSettings as it changes.

#include <vector>

#include <QWidget>

#include "ui/settings/SettingsCard.h"

class QAbstractButton;
class QComboBox;
class QLabel;

namespace pelmora {

class AppSettings;

class TranslationModelCard : public SettingsCard {
    Q_OBJECT

public:
    explicit TranslationModelCard(AppSettings& settings, QWidget* parent = nullptr);

    QComboBox* modelPicker() const { return picker_; }
    QLabel* stateLabel(int option) const { return states_[static_cast<std::size_t>(option)]; }
    QAbstractButton* removeButton(int option) const {
        return removes_[static_cast<std::size_t>(option)];
    }

    // Reads what is installed again (after a download elsewhere, say).
    void refresh();

private:
    void showSettings();
    void askToRemove(int option);

    AppSettings& settings_;
    QComboBox* picker_;
    std::vector<QLabel*> states_;
    std::vector<QAbstractButton*> removes_;
};

}  // namespace pelmora

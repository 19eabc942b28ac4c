#pragma once
// The AI pane's card for one kind of on-device model with several sizes to choose from: the
// picker, a row per size saying what it takes on this computer with a way to remove it after a
// question. The speech, writing and translation cards are this card with their own setting.

#include <cstdint>
#include <string>
#include <vector>

#include <QWidget>

#include "ui/settings/SettingsCard.h"

class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QLabel;

namespace pelmora {

struct ModelChoice {
    std::string label;           // "Balanced"
    std::string repo;            // "openai/whisper-base"
    std::int64_t downloadBytes;  // the checkpoint's files on the hub
};

class ModelChoiceCard : public SettingsCard {
    Q_OBJECT

public:
    // "Installed · 149 MB" or "Not installed · 155 MB to download on first use".
    static QString stateText(std::int64_t bytesOnDisk, std::int64_t downloadBytes, bool inOwnFolder);

    QComboBox* modelPicker() const { return picker_; }
    QLabel* stateLabel(int option) const { return states_[static_cast<std::size_t>(option)]; }
    QAbstractButton* removeButton(int option) const {
        return removes_[static_cast<std::size_t>(option)];
    }

    // Reads what is installed again (after a download elsewhere, say).
    void refresh();

protected:
    // `kind` names the model in object names ("speech" → "speechModel", "speechModelState0")
    // and in texts ("Remove the Fast speech model").
    ModelChoiceCard(const QString& title, const QString& subtitle, const QString& kind,
                    std::vector<ModelChoice> choices, QWidget* parent);

    virtual std::string chosenRepo() const = 0;
    virtual void choose(const std::string& repo) = 0;
    // Whether the model's files are found outside the cache (a folder of the user's own).
    virtual bool inOwnFolder(const ModelChoice&) const { return false; }
    virtual void refreshMore() {}

    // A row of the card's layout: a label of the card's label width, then the caller's widgets.
    QWidget* labelledRow(const QString& label, QHBoxLayout*& layout);
    // Shows the setting's choice in the picker.
    void showChoice();

private:
    void askToRemove(int option);

    QString kind_;
    std::vector<ModelChoice> choices_;
    QComboBox* picker_;
    std::vector<QLabel*> states_;
    std::vector<QAbstractButton*> removes_;
};

}  // namespace pelmora

#pragma once
// The AI pane's "Speech model" card: which Whisper model hears captions and transcripts (Fast,
// Balanced, Best), what each takes on this computer with a way to remove it, and a folder of
// the user's own models looked in before the download. Writes AppSettings as it changes.

#include <array>

#include <QWidget>

#include "ui/settings/SettingsCard.h"

class QAbstractButton;
class QComboBox;
class QLabel;

namespace pelmora {

class AppSettings;

class SpeechModelCard : public SettingsCard {
    Q_OBJECT

public:
    explicit SpeechModelCard(AppSettings& settings, QWidget* parent = nullptr);

    // "Installed · 149 MB" or "Not installed · 155 MB to download on first use".
    static QString stateText(std::int64_t bytesOnDisk, std::int64_t downloadBytes, bool inOwnFolder);

    QComboBox* modelPicker() const { return picker_; }
    QLabel* stateLabel(int option) const { return states_[option]; }
    QAbstractButton* removeButton(int option) const { return removes_[option]; }
    QLabel* folderLabel() const { return folder_; }
    QAbstractButton* chooseFolderButton() const { return choose_; }
    QAbstractButton* clearFolderButton() const { return clear_; }

    // Reads what is installed again (after a download elsewhere, say).
    void refresh();

private:
    void showSettings();
    void askToRemove(int option);
    void chooseFolder();

    AppSettings& settings_;
    QComboBox* picker_;
    std::array<QLabel*, 3> states_{};
    std::array<QAbstractButton*, 3> removes_{};
    QLabel* folder_;
    QAbstractButton* choose_;
    QAbstractButton* clear_;
};

}  // namespace pelmora

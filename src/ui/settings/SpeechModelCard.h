#pragma once
// The AI pane's "Speech model" card: which Whisper model hears captions and transcripts (Fast,
// Balanced, Best), what each takes on this computer with a way to remove it, and a folder of
// the user's own models looked in before the download. Writes AppSettings as it changes.

#include "ui/settings/ModelChoiceCard.h"

namespace pelmora {

class AppSettings;

class SpeechModelCard : public ModelChoiceCard {
    Q_OBJECT

public:
    explicit SpeechModelCard(AppSettings& settings, QWidget* parent = nullptr);

    QLabel* folderLabel() const { return folder_; }
    QAbstractButton* chooseFolderButton() const { return choose_; }
    QAbstractButton* clearFolderButton() const { return clear_; }

private:
    std::string chosenRepo() const override;
    void choose(const std::string& repo) override;
    bool inOwnFolder(const ModelChoice& choice) const override;
    void refreshMore() override;
    void chooseFolder();

    AppSettings& settings_;
    QLabel* folder_;
    QAbstractButton* choose_;
    QAbstractButton* clear_;
};

}  // namespace pelmora

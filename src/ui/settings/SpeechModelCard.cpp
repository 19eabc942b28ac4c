/*
 * Adds the speech models and a row for the user's own folder to the shared model choice card. The
 * overrides supply the chosen model, store a new choice and fill in the folder row. Control runs
 * in a circle through the settings object: buttons only write to it, and its change signals then
 * update what the card shows, so a change made elsewhere appears here too.
 */
#include "ui/settings/SpeechModelCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include "appmodel/SpeechModelChoice.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/ui/Desktop.h"
#include "state/AppSettings.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

std::vector<ModelChoice> speechChoices() {
    std::vector<ModelChoice> choices;
    for (const SpeechModelOption& option : speechModelOptions())
        choices.push_back({option.label, option.repo, option.downloadBytes});
    return choices;
}

}  // namespace

SpeechModelCard::SpeechModelCard(AppSettings& settings, QWidget* parent)
    : ModelChoiceCard("Speech model",
                      "Captions and transcripts are heard on this computer. The model downloads "
                      "from huggingface.co the first time it is needed.",
                      "speech", speechChoices(), parent),
      settings_(settings) {
    QHBoxLayout* layout = nullptr;
    QWidget* folderRow = labelledRow("Own models", layout);
    folder_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), folderRow);
    folder_->setObjectName("speechModelFolder");
    folder_->setWordWrap(true);
    layout->addWidget(folder_, 1);
    choose_ = new GlassButton("Choose…", folderRow);
    choose_->setAccessibleName("Choose a folder of your own speech models");
    choose_->setToolTip("A folder holding a model's files, used before any download");
    connect(choose_, &QAbstractButton::clicked, this, &SpeechModelCard::chooseFolder);
    layout->addWidget(choose_);
    clear_ = new GlassButton("Clear", folderRow);
    clear_->setAccessibleName("Stop using your own speech model folder");
    // An empty path means no folder. The row is not touched here; it follows from the folder's
    // change signal.
    connect(clear_, &QAbstractButton::clicked, this, [this] { settings_.setSpeechModelFolder(""); });
    layout->addWidget(clear_);

    connect(&settings_, &AppSettings::speechModelChanged, this, &SpeechModelCard::showChoice);
    connect(&settings_, &AppSettings::speechModelFolderChanged, this, &SpeechModelCard::refresh);
    // Has to come last: refreshMore uses folder_ and clear_, and a base class constructor cannot
    // reach the overrides of this class.
    refresh();
}

std::string SpeechModelCard::chosenRepo() const { return settings_.speechModel(); }

void SpeechModelCard::choose(const std::string& repo) { settings_.setSpeechModel(repo); }

bool SpeechModelCard::inOwnFolder(const ModelChoice& choice) const {
    // Only whether the files are found matters here; the result itself is dropped.
    return ml::localModelFiles(choice.repo, speechModelFiles()).has_value();
}

void SpeechModelCard::refreshMore() {
    const std::string& folder = settings_.speechModelFolder();
    // With no folder set the row reads "None" and has nothing to clear, so that button is hidden.
    folder_->setText(folder.empty() ? QString("None") : QString::fromStdString(folder));
    clear_->setVisible(!folder.empty());
}

void SpeechModelCard::chooseFolder() {
    OpenPanelRequest request;
    request.title = "Choose a folder of speech models";
    request.directories = true;
    request.prompt = "Use Folder";
    // The answer may arrive after the card has been destroyed, for example when another tab was
    // chosen, so the callback holds a guarded pointer. Cancelling gives an empty list and leaves
    // the setting as it was.
    QPointer<SpeechModelCard> self = this;
    Desktop::chooseFiles(window(), request, [self](std::vector<std::filesystem::path> chosen) {
        if (!self || chosen.empty()) return;
        self->settings_.setSpeechModelFolder(chosen.front().string());
    });
}

}  // namespace pelmora

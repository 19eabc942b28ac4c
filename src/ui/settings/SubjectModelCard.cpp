/*
 * Shows whether the model that finds subjects is on this computer and lets the user delete it.
 * What the card displays is worked out from the disk on each refresh and not remembered, so a
 * removal simply ends in another refresh. Deletion passes through a question whose answer comes
 * back in a callback.
 */
#include "ui/settings/SubjectModelCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <fmt/format.h>

#include "platform/ml/hub/ModelHub.h"
#include "platform/ui/Desktop.h"
#include "platform/vision/SubjectDetector.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/settings/ModelChoiceCard.h"

namespace pelmora {

namespace {

// The checkpoint's files as the hub serves them.
constexpr std::int64_t kDownloadBytes = 166'600'000;

}  // namespace

SubjectModelCard::SubjectModelCard(QWidget* parent)
    : SettingsCard("Subject model",
                   "Subjects of photos and videos are found on this computer. The model "
                   "downloads from huggingface.co the first time it is needed; without it "
                   "subjects are found by colour and contrast alone.",
                   parent) {
    setObjectName("subjectModelCard");
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Drops everything up to the first slash, so a repository named "owner/model" is shown as
    // "model".
    QLabel* name = makeLabel(QString::fromUtf8(SubjectDetector::kModelRepo).section('/', 1),
                             Theme::body(), Theme::textPrimary(), row);
    layout->addWidget(name);
    state_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), row);
    state_->setObjectName("subjectModelState");
    state_->setWordWrap(true);
    layout->addWidget(state_, 1);
    remove_ = new GlassButton("Remove", row);
    remove_->setAccessibleName("Remove the subject model");
    remove_->setToolTip("Delete this model from this computer");
    connect(remove_, &QAbstractButton::clicked, this, &SubjectModelCard::askToRemove);
    layout->addWidget(remove_);
    add(row);
    refresh();
}

QString SubjectModelCard::stateText(std::int64_t bytesOnDisk, bool inOwnFolder) {
    // Reuses the wording of the model choice cards, with this model's fixed download size filled
    // in.
    return ModelChoiceCard::stateText(bytesOnDisk, kDownloadBytes, inOwnFolder);
}

void SubjectModelCard::refresh() {
    // Two separate lookups tell three cases apart: bytes above 0 mean a removable copy, files
    // found with 0 bytes mean the user's own folder, and neither means it is not here yet. Remove
    // is enabled in the first case alone, so the user's own files are not offered for deletion.
    const std::int64_t bytes = ml::installedModelBytes(SubjectDetector::kModelRepo);
    const bool found = ml::localModelFiles(SubjectDetector::kModelRepo, SubjectDetector::modelFiles()).has_value();
    // Found outside the cache: the user's own folder holds it.
    state_->setText(stateText(bytes, found && bytes == 0));
    remove_->setEnabled(bytes > 0);
}

void SubjectModelCard::askToRemove() {
    const std::int64_t bytes = ml::installedModelBytes(SubjectDetector::kModelRepo);
    QuestionRequest question;
    // Adding half a megabyte before the whole-number division rounds to the nearest: 166,600,000
    // bytes give 167, where plain division would give 166.
    question.text = fmt::format(
        "Remove the subject model ({} MB) from this computer? It downloads again the next time "
        "it is needed.",
        (bytes + 500'000) / 1'000'000);
    question.acceptLabel = "Remove";
    QPointer<SubjectModelCard> self = this;
    Desktop::ask(window(), question, [self](bool accepted) {
        // Nothing is deleted if the user declines or if the card was destroyed while the question
        // was open.
        if (!accepted || !self) return;
        ml::removeModel(SubjectDetector::kModelRepo);
        self->refresh();
    });
}

}  // namespace pelmora

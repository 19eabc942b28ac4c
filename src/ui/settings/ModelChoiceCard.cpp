/*
 * Builds a picker and one row per model, and keeps them in step with the files on disk and the
 * derived card's setting. The lists of choices, state labels and "Remove" buttons run in parallel:
 * one index means the same model in all three. The constructor leaves the states empty, because
 * the virtual methods refresh() relies on do not reach the derived class until that is built;
 * refresh() has to be called after that. A pick goes to choose(), a removal through a question and
 * back to refresh().
 */
#include "ui/settings/ModelChoiceCard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <fmt/format.h>

#include "platform/ml/hub/ModelHub.h"
#include "platform/ui/Desktop.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {

namespace {

// Rounds to the nearest million bytes: 149,499,999 gives 149 and 149,500,000 gives 150. Anything
// below half a million shows as 0.
std::int64_t wholeMegabytes(std::int64_t bytes) { return (bytes + 500'000) / 1'000'000; }

QString megabytes(std::int64_t bytes) {
    return QString::fromStdString(fmt::format("{} MB", wholeMegabytes(bytes)));
}

}  // namespace

ModelChoiceCard::ModelChoiceCard(const QString& title, const QString& subtitle, const QString& kind,
                                 std::vector<ModelChoice> choices, QWidget* parent)
    : SettingsCard(title, subtitle, parent), kind_(kind), choices_(std::move(choices)) {
    setObjectName(kind_ + "ModelCard");
    QHBoxLayout* layout = nullptr;
    QWidget* pickerRow = labelledRow("Model", layout);
    picker_ = new PagePicker(pickerRow);
    picker_->setObjectName(kind_ + "Model");
    // The longest checkpoint names would widen the card past the settings window.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(12);
    QString accessible = kind_ + " model";
    accessible[0] = accessible[0].toUpper();
    picker_->setAccessibleName(accessible);
    for (const ModelChoice& choice : choices_) {
        const QString repo = QString::fromStdString(choice.repo);
        // Shows the name without its owner, "openai/whisper-base" as "whisper-base", but stores
        // the whole repo as item data, which choose() receives and showChoice() searches for.
        picker_->addItem(QString::fromStdString(choice.label) + " · " + repo.section('/', 1), repo);
    }
    // activated fires only when the user picks, not on setCurrentIndex(), so showChoice() cannot
    // write the setting.
    connect(picker_, &QComboBox::activated, this,
            [this](int index) { choose(picker_->itemData(index).toString().toStdString()); });
    layout->addWidget(picker_, 1);

    for (std::size_t i = 0; i < choices_.size(); ++i) {
        QWidget* row = labelledRow(QString::fromStdString(choices_[i].label), layout);
        row->setObjectName(QString("%1ModelRow%2").arg(kind_).arg(i));
        QLabel* state = makeLabel({}, Theme::caption(), Theme::textSecondary(), row);
        state->setObjectName(QString("%1ModelState%2").arg(kind_).arg(i));
        state->setWordWrap(true);
        layout->addWidget(state, 1);
        states_.push_back(state);
        auto* remove = new GlassButton("Remove", row);
        remove->setAccessibleName(QString("Remove the %1 %2 model")
                                      .arg(QString::fromStdString(choices_[i].label), kind_));
        remove->setToolTip("Delete this model from this computer");
        const int option = static_cast<int>(i);
        connect(remove, &QAbstractButton::clicked, this, [this, option] { askToRemove(option); });
        layout->addWidget(remove);
        removes_.push_back(remove);
    }
}

// Hands the new row's layout back through the reference, so the caller can append to it; the
// constructor reuses one pointer for row after row.
QWidget* ModelChoiceCard::labelledRow(const QString& label, QHBoxLayout*& layout) {
    auto* row = new QWidget(this);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QLabel* name = makeLabel(label, Theme::body(), Theme::textPrimary(), row);
    name->setMinimumWidth(56);
    layout->addWidget(name);
    add(row);
    return row;
}

// The own folder is tested first, since such a model has no bytes in the cache and would read as
// not installed. With 0 bytes on disk and a download of 155,000,000 the text says 155 MB to
// download.
QString ModelChoiceCard::stateText(std::int64_t bytesOnDisk, std::int64_t downloadBytes,
                                   bool inOwnFolder) {
    if (inOwnFolder) return "In your own folder";
    if (bytesOnDisk > 0) return "Installed · " + megabytes(bytesOnDisk);
    return "Not installed · " + megabytes(downloadBytes) + " to download on first use";
}

void ModelChoiceCard::refresh() {
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        const std::int64_t bytes = ml::installedModelBytes(choices_[i].repo);
        // Found outside the cache: the user's own folder holds it.
        const bool own = bytes == 0 && inOwnFolder(choices_[i]);
        states_[i]->setText(stateText(bytes, choices_[i].downloadBytes, own));
        // Only the cached copy can be removed from here; files in the user's own folder leave the
        // button disabled.
        removes_[i]->setEnabled(bytes > 0);
    }
    refreshMore();
    showChoice();
}

void ModelChoiceCard::showChoice() {
    // findData() gives -1 for a repo that is not among the choices, and the picker then shows no
    // selection.
    picker_->setCurrentIndex(picker_->findData(QString::fromStdString(chosenRepo())));
}

// The size is measured when the question is put, not taken from the row's text. The answer may
// come after the card is gone, hence the QPointer and the copy of the repo in the callback.
void ModelChoiceCard::askToRemove(int option) {
    const ModelChoice& chosen = choices_[static_cast<std::size_t>(option)];
    QuestionRequest question;
    question.text = fmt::format(
        "Remove the {} {} model ({} MB) from this computer? It downloads again the next time it "
        "is needed.",
        chosen.label, kind_.toStdString(), wholeMegabytes(ml::installedModelBytes(chosen.repo)));
    question.acceptLabel = "Remove";
    QPointer<ModelChoiceCard> self = this;
    Desktop::ask(window(), question, [self, repo = chosen.repo](bool accepted) {
        if (!accepted || !self) return;
        ml::removeModel(repo);
        self->refresh();
    });
}

}  // namespace pelmora

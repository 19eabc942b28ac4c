#include "ui/settings/TranslationModelCard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <fmt/format.h>

#include "platform/language/NeuralTranslation.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/t5/T5Translator.h"
#include "platform/ui/Desktop.h"
#include "state/AppSettings.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/settings/SpeechModelCard.h"

namespace pelmora {

namespace {

QWidget* makeCardRow(QWidget* parent, QHBoxLayout*& layout) {
    auto* row = new QWidget(parent);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return row;
}

}  // namespace

TranslationModelCard::TranslationModelCard(AppSettings& settings, QWidget* parent)
    : SettingsCard("Translation model",
                   "English captions are translated into German and French on this computer. "
                   "The model downloads from huggingface.co the first time it is needed; other "
                   "languages use Apertium's rules.",
                   parent),
      settings_(settings) {
    setObjectName("translationModelCard");
    const auto& options = translationModelOptions();

    QHBoxLayout* layout = nullptr;
    QWidget* pickerRow = makeCardRow(this, layout);
    QLabel* name = makeLabel("Model", Theme::body(), Theme::textPrimary(), pickerRow);
    name->setMinimumWidth(56);
    layout->addWidget(name);
    picker_ = new QComboBox(pickerRow);
    picker_->setObjectName("translationModel");
    picker_->setAccessibleName("Translation model");
    for (const TranslationModelOption& option : options) {
        const QString repo = QString::fromUtf8(option.repo);
        picker_->addItem(QString::fromUtf8(option.label) + " · " + repo.section('/', 1), repo);
    }
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        settings_.setTranslationModel(picker_->itemData(index).toString().toStdString());
    });
    layout->addWidget(picker_, 1);
    add(pickerRow);

    for (std::size_t i = 0; i < options.size(); ++i) {
        QWidget* row = makeCardRow(this, layout);
        row->setObjectName(QString("translationModelRow%1").arg(i));
        QLabel* label =
            makeLabel(QString::fromUtf8(options[i].label), Theme::body(), Theme::textPrimary(), row);
        label->setMinimumWidth(56);
        layout->addWidget(label);
        QLabel* state = makeLabel({}, Theme::caption(), Theme::textSecondary(), row);
        state->setObjectName(QString("translationModelState%1").arg(i));
        layout->addWidget(state, 1);
        states_.push_back(state);
        auto* remove = new GlassButton("Remove", row);
        remove->setAccessibleName(QString("Remove the %1 translation model").arg(options[i].label));
        remove->setToolTip("Delete this model from this computer");
        const int option = static_cast<int>(i);
        connect(remove, &QAbstractButton::clicked, this, [this, option] { askToRemove(option); });
        layout->addWidget(remove);
        removes_.push_back(remove);
        add(row);
    }

    connect(&settings_, &AppSettings::translationModelChanged, this,
            &TranslationModelCard::showSettings);
    refresh();
}

void TranslationModelCard::refresh() {
    const auto& options = translationModelOptions();
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::int64_t bytes = ml::installedModelBytes(options[i].repo);
        const bool own = bytes == 0 && ml::localModelFiles(options[i].repo, ml::t5CheckpointFiles());
        states_[i]->setText(SpeechModelCard::stateText(bytes, options[i].downloadBytes, own));
        removes_[i]->setEnabled(bytes > 0);
    }
    showSettings();
}

void TranslationModelCard::showSettings() {
    picker_->setCurrentIndex(picker_->findData(QString::fromStdString(settings_.translationModel())));
}

void TranslationModelCard::askToRemove(int option) {
    const TranslationModelOption& chosen = translationModelOptions()[static_cast<std::size_t>(option)];
    const std::int64_t bytes = ml::installedModelBytes(chosen.repo);
    QuestionRequest question;
    question.text = fmt::format(
        "Remove the {} translation model ({} MB) from this computer? It downloads again the next "
        "time it is needed.",
        chosen.label, (bytes + 500'000) / 1'000'000);
    question.acceptLabel = "Remove";
    QPointer<TranslationModelCard> self = this;
    Desktop::ask(window(), question, [self, repo = std::string(chosen.repo)](bool accepted) {
        if (!accepted || !self) return;
        ml::removeModel(repo);
        self->refresh();
    });
}

}  // namespace pelmora

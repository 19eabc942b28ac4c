#include "ui/settings/WritingModelCard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "cloud/WritingModelChoice.h"
#include "platform/ml/hub/ModelHub.h"
#include "state/AppSettings.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/settings/SpeechModelCard.h"

namespace pelmora {

namespace {

QWidget* writingRow(QWidget* parent, QHBoxLayout*& layout) {
    auto* row = new QWidget(parent);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return row;
}

}  // namespace

WritingModelCard::WritingModelCard(AppSettings& settings, QWidget* parent)
    : SettingsCard("Writing model",
                   "Carousels written \"On this computer\" come from this model. It downloads "
                   "from huggingface.co the first time it is needed.",
                   parent),
      settings_(settings) {
    setObjectName("writingModelCard");
    const auto& options = writingModelOptions();

    QHBoxLayout* layout = nullptr;
    QWidget* pickerRow = writingRow(this, layout);
    QLabel* name = makeLabel("Model", Theme::body(), Theme::textPrimary(), pickerRow);
    name->setMinimumWidth(56);
    layout->addWidget(name);
    picker_ = new QComboBox(pickerRow);
    picker_->setObjectName("writingModel");
    picker_->setAccessibleName("Writing model");
    for (const WritingModelOption& option : options) {
        const QString repo = QString::fromUtf8(option.repo);
        picker_->addItem(QString::fromUtf8(option.label) + " · " + repo.section('/', 1), repo);
    }
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        settings_.setWritingModel(picker_->itemData(index).toString().toStdString());
    });
    layout->addWidget(picker_, 1);
    add(pickerRow);

    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        QWidget* row = writingRow(this, layout);
        QLabel* label =
            makeLabel(QString::fromUtf8(options[i].label), Theme::body(), Theme::textPrimary(), row);
        label->setMinimumWidth(56);
        layout->addWidget(label);
        states_[i] = makeLabel({}, Theme::caption(), Theme::textSecondary(), row);
        states_[i]->setObjectName(QString("writingModelState%1").arg(i));
        layout->addWidget(states_[i], 1);
        add(row);
    }
    connect(&settings_, &AppSettings::writingModelChanged, this, &WritingModelCard::showSettings);
    refresh();
}

void WritingModelCard::refresh() {
    const auto& options = writingModelOptions();
    for (std::size_t i = 0; i < options.size(); ++i) {
        states_[i]->setText(SpeechModelCard::stateText(ml::installedModelBytes(options[i].repo),
                                                       options[i].downloadBytes, false));
    }
    showSettings();
}

void WritingModelCard::showSettings() {
    picker_->setCurrentIndex(
        picker_->findData(QString::fromUtf8(writingModelOption(settings_.writingModel()).repo)));
}

}  // namespace pelmora

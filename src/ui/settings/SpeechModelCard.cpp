#include "ui/settings/SpeechModelCard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <fmt/format.h>

#include "appmodel/SpeechModelChoice.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/ui/Desktop.h"
#include "state/AppSettings.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

QString megabytes(std::int64_t bytes) {
    return QString::fromStdString(fmt::format("{} MB", (bytes + 500'000) / 1'000'000));
}

QWidget* makeRow(QWidget* parent, QHBoxLayout*& layout) {
    auto* row = new QWidget(parent);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return row;
}

}  // namespace

SpeechModelCard::SpeechModelCard(AppSettings& settings, QWidget* parent)
    : SettingsCard("Speech model",
                   "Captions and transcripts are heard on this computer. The model downloads "
                   "from huggingface.co the first time it is needed.",
                   parent),
      settings_(settings) {
    setObjectName("speechModelCard");
    const auto& options = speechModelOptions();

    QHBoxLayout* layout = nullptr;
    QWidget* pickerRow = makeRow(this, layout);
    QLabel* name = makeLabel("Model", Theme::body(), Theme::textPrimary(), pickerRow);
    name->setMinimumWidth(56);
    layout->addWidget(name);
    picker_ = new QComboBox(pickerRow);
    picker_->setObjectName("speechModel");
    picker_->setAccessibleName("Speech model");
    for (const SpeechModelOption& option : options) {
        const QString repo = QString::fromUtf8(option.repo);
        picker_->addItem(QString::fromUtf8(option.label) + " · " + repo.section('/', 1), repo);
    }
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        settings_.setSpeechModel(picker_->itemData(index).toString().toStdString());
    });
    layout->addWidget(picker_, 1);
    add(pickerRow);

    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        QWidget* row = makeRow(this, layout);
        row->setObjectName(QString("speechModelRow%1").arg(i));
        QLabel* label =
            makeLabel(QString::fromUtf8(options[i].label), Theme::body(), Theme::textPrimary(), row);
        label->setMinimumWidth(56);
        layout->addWidget(label);
        states_[i] = makeLabel({}, Theme::caption(), Theme::textSecondary(), row);
        states_[i]->setObjectName(QString("speechModelState%1").arg(i));
        layout->addWidget(states_[i], 1);
        removes_[i] = new GlassButton("Remove", row);
        removes_[i]->setAccessibleName(QString("Remove the %1 speech model").arg(options[i].label));
        removes_[i]->setToolTip("Delete this model from this computer");
        connect(removes_[i], &QAbstractButton::clicked, this, [this, i] { askToRemove(i); });
        layout->addWidget(removes_[i]);
        add(row);
    }

    QWidget* folderRow = makeRow(this, layout);
    QLabel* own = makeLabel("Own models", Theme::body(), Theme::textPrimary(), folderRow);
    own->setMinimumWidth(56);
    layout->addWidget(own);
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
    connect(clear_, &QAbstractButton::clicked, this, [this] { settings_.setSpeechModelFolder(""); });
    layout->addWidget(clear_);
    add(folderRow);

    connect(&settings_, &AppSettings::speechModelChanged, this, &SpeechModelCard::showSettings);
    connect(&settings_, &AppSettings::speechModelFolderChanged, this, &SpeechModelCard::refresh);
    refresh();
}

QString SpeechModelCard::stateText(std::int64_t bytesOnDisk, std::int64_t downloadBytes,
                                   bool inOwnFolder) {
    if (inOwnFolder) return "In your own folder";
    if (bytesOnDisk > 0) return "Installed · " + megabytes(bytesOnDisk);
    return "Not installed · " + megabytes(downloadBytes) + " to download on first use";
}

void SpeechModelCard::refresh() {
    const auto& options = speechModelOptions();
    const std::vector<std::string> files = speechModelFiles();
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::int64_t bytes = ml::installedModelBytes(options[i].repo);
        const auto found = ml::localModelFiles(options[i].repo, files);
        // Found outside the cache: the user's own folder holds it.
        const bool own = found && bytes == 0;
        states_[i]->setText(stateText(bytes, options[i].downloadBytes, own));
        removes_[i]->setEnabled(bytes > 0);
    }
    const std::string& folder = settings_.speechModelFolder();
    folder_->setText(folder.empty() ? QString("None") : QString::fromStdString(folder));
    clear_->setVisible(!folder.empty());
    showSettings();
}

void SpeechModelCard::showSettings() {
    const int index = picker_->findData(QString::fromStdString(settings_.speechModel()));
    picker_->setCurrentIndex(index);
}

void SpeechModelCard::askToRemove(int option) {
    const SpeechModelOption& chosen = speechModelOptions()[option];
    const std::int64_t bytes = ml::installedModelBytes(chosen.repo);
    QuestionRequest question;
    question.text = fmt::format(
        "Remove the {} speech model ({} MB) from this computer? It downloads again the next "
        "time it is needed.",
        chosen.label, (bytes + 500'000) / 1'000'000);
    question.acceptLabel = "Remove";
    QPointer<SpeechModelCard> self = this;
    Desktop::ask(window(), question, [self, repo = std::string(chosen.repo)](bool accepted) {
        if (!accepted || !self) return;
        ml::removeModel(repo);
        self->refresh();
    });
}

void SpeechModelCard::chooseFolder() {
    OpenPanelRequest request;
    request.title = "Choose a folder of speech models";
    request.directories = true;
    request.prompt = "Use Folder";
    QPointer<SpeechModelCard> self = this;
    Desktop::chooseFiles(window(), request, [self](std::vector<std::filesystem::path> chosen) {
        if (!self || chosen.empty()) return;
        self->settings_.setSpeechModelFolder(chosen.front().string());
    });
}

}  // namespace pelmora

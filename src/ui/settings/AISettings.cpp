/*
 * Builds the settings pane for default models, sharing, keys, the monthly budget and the model
 * cards, and keeps it in step with the stored settings. Input goes straight into the settings,
 * whose change signals lead back to one refresh that rereads the stored values. Price texts have a
 * refresh of their own, since they depend on the key in use and on being signed in. That pass
 * matches picker rows to models by position, so both must keep the same order.
 */
#include "ui/settings/AISettings.h"

#include <algorithm>

#include <fmt/format.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "cloud/AccountCenter.h"
#include "cloud/GenerationCenter.h"
#include "state/AppSettings.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/SpeechModelCard.h"
#include "ui/settings/WritingModelCard.h"
#include "ui/settings/TranslationModelCard.h"
#include "ui/settings/SubjectModelCard.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {

namespace {

// fromStdString reads UTF-8, which the middle dot in the price labels relies on.
QString text(const std::string& s) { return QString::fromStdString(s); }

// The label is what the menu shows; the id is what gets stored and later looked up to select the
// row.
struct AgentOption {
    const char* label;
    const char* id;
};
constexpr AgentOption agentOptions[] = {{"Claude Opus 5 (recommended)", "claude-opus-5"},
                                        {"Claude Sonnet 5 (cheaper)", "claude-sonnet-5"}};

// A picker row: its label on the left, the menu after it.
QComboBox* addPicker(SettingsCard* card, const QString& label) {
    auto* row = new QWidget(card);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QLabel* name = makeLabel(label, Theme::body(), Theme::textPrimary(), row);
    // A shared minimum width lines up the menus of rows whose labels differ in length.
    name->setMinimumWidth(56);
    layout->addWidget(name);
    auto* picker = new PagePicker(row);
    picker->setAccessibleName(label);
    // The width hint follows the twelve characters set below instead of the longest entry, so a
    // long model name with its price does not widen the pane.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumContentsLength(12);
    layout->addWidget(picker, 1);
    card->add(row);
    return picker;
}

// Selects the entry tagged `id`; none when no entry is.
void select(QComboBox* picker, const std::string& id) {
    // findData gives -1 for an unknown id, and index -1 clears the selection, so a stored model
    // that is no longer offered shows as blank.
    picker->setCurrentIndex(picker->findData(text(id)));
}

}  // namespace

AISettings::AISettings(AppModel& app, QWidget* parent)
    : QWidget(parent), settings_(app.getSettings()), generator_(app.getGenerator()) {
    setObjectName("aiPane");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* generation = new SettingsCard("Generation", "Default models for the AI bar.", this);
    images_ = addPicker(generation, "Images");
    // Texts come with the prices (showPrices); each entry carries its model's id.
    for (const AIModel& model : AIModel::images())
        images_->addItem(QString(), QVariant(text(model.id)));
    videos_ = addPicker(generation, "Videos");
    for (const AIModel& model : AIModel::videos())
        videos_->addItem(QString(), QVariant(text(model.id)));
    agent_ = addPicker(generation, "Agent");
    // The id becomes a QString inside the QVariant, the same type the lookup by id searches with.
    for (const AgentOption& option : agentOptions) agent_->addItem(option.label, option.id);
    // activated fires for a choice made by the user and not for setCurrentIndex, so showing the
    // stored model never writes it back. The same holds for the two pickers below.
    connect(images_, &QComboBox::activated, this, [this](int index) {
        settings_.setImageModel(images_->itemData(index).toString().toStdString());
    });
    connect(videos_, &QComboBox::activated, this, [this](int index) {
        settings_.setVideoModel(videos_->itemData(index).toString().toStdString());
    });
    connect(agent_, &QComboBox::activated, this, [this](int index) {
        settings_.setAgentModel(agent_->itemData(index).toString().toStdString());
    });
    layout->addWidget(generation);

    auto* community = new SettingsCard(
        "Community elements",
        "Your AI stickers join everyone's Elements, like a public gallery. That's how the library "
        "grows.",
        this);
    share_ = new QCheckBox("Share my AI stickers", community);
    share_->setObjectName("shareToCommunity");
    // Unlike activated, toggled also fires when the refresh changes the box; it then hands back
    // the value just read from the settings.
    connect(share_, &QCheckBox::toggled, this,
            [this](bool on) { settings_.setShareToCommunity(on); });
    community->add(share_);
    layout->addWidget(community);

    auto* keys = new SettingsCard(
        "Your own keys (advanced)",
        "With your own fal key, generations are billed to your fal account at cost, with no "
        "Pelmora credits. Keys stay in the system keyring.",
        this);
    fal_ = new QLineEdit(keys);
    fal_->setObjectName("falKey");
    fal_->setPlaceholderText("fal key");
    fal_->setAccessibleName("fal key");
    // The echo mode changes only what is drawn: text() still returns the real key, which the
    // comparison in showSettings needs.
    fal_->setEchoMode(QLineEdit::Password);
    keys->add(fal_);
    anthropic_ = new QLineEdit(keys);
    anthropic_->setObjectName("anthropicKey");
    anthropic_->setPlaceholderText("Anthropic key (for the agent and rough cuts)");
    anthropic_->setAccessibleName("Anthropic key (for the agent and rough cuts)");
    anthropic_->setEchoMode(QLineEdit::Password);
    keys->add(anthropic_);
    // textEdited reports typing but not setText, so filling the field from the settings does not
    // store the key again. Each edit is stored at once, without a confirm step.
    connect(fal_, &QLineEdit::textEdited, this,
            [this](const QString& key) { settings_.setFalKey(key.toStdString()); });
    connect(anthropic_, &QLineEdit::textEdited, this,
            [this](const QString& key) { settings_.setAnthropicKey(key.toStdString()); });

    // The spending line, the limit and its buttons share one widget so that they can be shown or
    // hidden together.
    budgetRow_ = new QWidget(keys);
    budgetRow_->setObjectName("budgetRow");
    auto* budget = new QHBoxLayout(budgetRow_);
    budget->setContentsMargins(0, 0, 0, 0);
    budget->setSpacing(8);
    spent_ = makeLabel({}, Theme::body(), Theme::textPrimary(), budgetRow_);
    spent_->setObjectName("spent");
    budget->addWidget(spent_);
    budget->addStretch(1);
    budget_ = makeLabel({}, Theme::body(), Theme::textPrimary(), budgetRow_);
    budget_->setObjectName("budget");
    budget->addWidget(budget_);
    down_ = new GlassButton("−", budgetRow_);
    down_->setAccessibleName("Decrement");
    up_ = new GlassButton("+", budgetRow_);
    up_->setAccessibleName("Increment");
    budget->addWidget(down_);
    budget->addWidget(up_);
    // Both buttons share one handler, and only the sign tells it the direction.
    connect(down_, &QAbstractButton::clicked, this, [this] { stepBudget(-1); });
    connect(up_, &QAbstractButton::clicked, this, [this] { stepBudget(+1); });
    keys->add(budgetRow_);
    layout->addWidget(keys);

    speech_ = new SpeechModelCard(settings_, this);
    layout->addWidget(speech_);
    writing_ = new WritingModelCard(settings_, this);
    layout->addWidget(writing_);
    translation_ = new TranslationModelCard(settings_, this);
    layout->addWidget(translation_);
    subject_ = new SubjectModelCard(this);
    layout->addWidget(subject_);

    // The list needs every signal to have the same signature. Any of them triggers the full
    // refresh, so it does not matter which setting changed or how many changed together.
    for (auto changed :
         {&AppSettings::imageModelChanged, &AppSettings::videoModelChanged,
          &AppSettings::agentModelChanged, &AppSettings::shareToCommunityChanged,
          &AppSettings::falKeyChanged, &AppSettings::anthropicKeyChanged,
          &AppSettings::spentUSDChanged, &AppSettings::monthlyBudgetUSDChanged})
        connect(&settings_, changed, this, &AISettings::showSettings);
    // The route (own key or credits) decides how prices read.
    connect(&settings_, &AppSettings::falKeyChanged, this, &AISettings::showPrices);
    // Signing in or out changes the price texts only, so the selections and fields are left alone.
    connect(&app.getAccount(), &AccountCenter::isSignedInChanged, this, &AISettings::showPrices);
    // The model rows were added with empty texts, so this first call is what makes them readable.
    // Both calls need every widget above to exist.
    showPrices();
    showSettings();
}

// Turns a model's rate into the single figure shown beside its name. A voice rate is divided by
// 1000, so 50 becomes 0.05; a video rate is multiplied by a length in seconds; the other kinds use
// the rate unchanged.
double AISettings::typicalPrice(const AIModel& model) {
    switch (model.kind) {
        case AIKind::voice:
            return model.usd / 1000;
        case AIKind::video: {
            // The first listed duration stands for the typical clip, or 5 seconds when none is
            // listed, and never less than one second. At a rate of 0.10, a first duration of 4
            // gives 0.40 and an empty list gives 0.50.
            const double seconds = model.durations.empty() ? 5.0 : model.durations.front();
            return model.usd * std::max(1.0, seconds);
        }
        // These kinds are named instead of left to a default, so a compiler that checks switches
        // can point out a newly added kind.
        case AIKind::image:
        case AIKind::music:
        case AIKind::sfx:
            break;
    }
    return model.usd;
}

// Always two decimals: 3.456 reads as $3.46.
std::string AISettings::spentText(double usd) { return fmt::format("Spent this month: ${:.2f}", usd); }

// Rounded to whole dollars for display only: 24.6 reads as $25 while the stored value keeps its
// fraction.
std::string AISettings::budgetText(double usd) { return fmt::format("Alert at ${:.0f}", usd); }

void AISettings::showPrices() {
    const auto label = [this](const AIModel& model) {
        return text(model.name + " · " + generator_.formatCost(typicalPrice(model)));
    };
    // Row i is paired with model i, which holds because the constructor added one row per model in
    // list order. Only the text is replaced, so the stored ids and the current selection survive.
    for (int i = 0; i < images_->count(); ++i) images_->setItemText(i, label(AIModel::images()[i]));
    for (int i = 0; i < videos_->count(); ++i) videos_->setItemText(i, label(AIModel::videos()[i]));
}

void AISettings::showSettings() {
    select(images_, settings_.imageModel());
    select(videos_, settings_.videoModel());
    select(agent_, settings_.agentModel());
    if (share_->isChecked() != settings_.shareToCommunity())
        share_->setChecked(settings_.shareToCommunity());
    // Fields are set only when they differ, so typing keeps its cursor.
    if (fal_->text().toStdString() != settings_.falKey()) fal_->setText(text(settings_.falKey()));
    if (anthropic_->text().toStdString() != settings_.anthropicKey())
        anthropic_->setText(text(settings_.anthropicKey()));
    // The budget row appears only while a fal key is stored; clearing the key hides it but leaves
    // the budget value untouched.
    budgetRow_->setVisible(!settings_.falKey().empty());
    spent_->setText(text(spentText(settings_.spentUSD())));
    budget_->setText(text(budgetText(settings_.monthlyBudgetUSD())));
    // Each button goes off at its own limit. A stored budget above the upper limit therefore
    // disables the plus button but leaves minus working, and the reverse holds below the lower
    // limit.
    down_->setEnabled(settings_.monthlyBudgetUSD() > budgetLower);
    up_->setEnabled(settings_.monthlyBudgetUSD() < budgetUpper);
}

void AISettings::stepBudget(int direction) {
    const double now = settings_.monthlyBudgetUSD();
    // A stored budget outside the range is shown as it is; a step brings it inside.
    const double next = direction > 0 ? std::min(now + budgetStep, budgetUpper)
                                      : std::max(now - budgetStep, budgetLower);
    // At a limit the clamped value equals the current one and nothing is written. Otherwise the
    // label and buttons are not touched here: the budget's change signal brings showSettings round
    // to update them.
    if (next != now) settings_.setMonthlyBudgetUSD(next);
}

}  // namespace pelmora

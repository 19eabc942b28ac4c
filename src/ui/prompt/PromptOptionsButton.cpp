/*
 * Shows a one-line summary of the bar's options and opens a menu to change them. The changed
 * signals of the shared settings and the bar's mode signal all lead to follow, which stores the
 * summary as the button's text; sizeHint and paintEvent then measure that text with the same font.
 * A click fills the menu so that it can be measured and placed, and rows write their value through
 * callbacks into the settings or the bar.
 */
#include "ui/prompt/PromptOptionsButton.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <QActionGroup>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include "appmodel/AppModel.h"
#include "cloud/ElevenVoices.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/prompt/PromptBarModel.h"
#include "ui/prompt/PromptGlass.h"
#include "ui/prompt/PromptOptions.h"

namespace pelmora {
namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString optionText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The shown text and the written value differ for models, whose value is an id, and are equal for
// resolutions and voices.
struct PickerRow {
    std::string text;
    std::string value;
};

// A submenu titled `label` whose rows write their value through `choose`.
void addPicker(QMenu& menu, const QString& label, const std::vector<PickerRow>& rows,
               const std::string& bound, std::function<void(std::string)> choose) {
    QMenu* picker = menu.addMenu(label);
    // The group is a child of the submenu, so both go together.
    auto* group = new QActionGroup(picker);
    group->setExclusive(true);
    for (const PickerRow& row : rows) {
        QAction* action = picker->addAction(optionText(row.text));
        action->setCheckable(true);
        // Set before the connection below, which listens to triggered: that signal comes from a
        // user's choice and not from setChecked, so marking the bound row writes nothing.
        action->setChecked(row.value == bound);
        group->addAction(action);
        // The callback and the value are copied into the lambda, since the rows are gone by the
        // time a row is chosen.
        QObject::connect(action, &QAction::triggered, picker,
                         [choose, value = row.value] { choose(value); });
    }
}

QFont optionsChipFont() { return makeInterfaceFont(11.5, QFont::Medium); }

}  // namespace

PromptOptionsButton::PromptOptionsButton(PromptBarModel& bar, QWidget* parent)
    : QAbstractButton(parent), bar_(bar) {
    setObjectName("promptOptions");
    // A click leaves the keyboard focus where it was, so typing can go on after a choice.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    menu_ = new QMenu(this);
    connect(menu_, &QMenu::aboutToShow, this, &PromptOptionsButton::rebuildMenu);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The menu must be full before sizeHint is read; aboutToShow comes only from within popup,
        // too late for the position.
        rebuildMenu();
        const QSize size = menu_->sizeHint();
        // Right edges line up and the menu ends 4 pixels above the chip: a chip 120 wide with a
        // menu of 200 by 150 gives the point (-80, -154) from the chip's top left.
        menu_->popup(mapToGlobal(QPoint(width() - size.width(), -size.height() - 4)));
    });
    AppSettings& settings = bar_.app().getSettings();
    // The braced list deduces a single pointer type, so a signal can join it only if its signature
    // matches the others.
    for (auto signal : {&AppSettings::imageModelChanged, &AppSettings::videoModelChanged,
                        &AppSettings::voiceModelChanged, &AppSettings::imageResolutionChanged,
                        &AppSettings::agentModelChanged})
        connect(&settings, signal, this, &PromptOptionsButton::follow);
    connect(&bar_, &PromptBarModel::modeChanged, this, &PromptOptionsButton::follow);
    follow();
}

// The text is set first because the accessible name is built from it; updateGeometry then makes
// the layout ask for the new sizeHint.
void PromptOptionsButton::follow() {
    setText(QString::fromStdString(bar_.optionsSummary()));
    setAccessibleName("Options: " + text());
    updateGeometry();
    update();
}

void PromptOptionsButton::rebuildMenu() {
    menu_->clear();
    AppSettings& settings = bar_.app().getSettings();
    const auto cost = [this](double usd) { return bar_.costText(usd); };
    const auto modelRows = [&](const std::vector<AIModel>& models) {
        std::vector<PickerRow> rows;
        for (const AIModel& model : models)
            rows.push_back({PromptOptions::rowText(model, cost), model.id});
        return rows;
    };
    switch (bar_.mode()) {
        case PromptMode::image:
        case PromptMode::element: {
            // The settings are captured by reference and have to outlive the menu's rows.
            addPicker(*menu_, "Model", modelRows(AIModel::images()), settings.imageModel(),
                      [&settings](std::string v) { settings.setImageModel(std::move(v)); });
            // The list starts with one row that shows matchThePage but writes autoAspect; the
            // fixed aspects after it show and write the same text.
            std::vector<PickerRow> aspects{{std::string(PromptOptions::matchThePage),
                                            std::string(PromptOptions::autoAspect)}};
            for (std::string_view a : PromptOptions::aspectChoices)
                aspects.push_back({std::string(a), std::string(a)});
            // The aspect belongs to this bar, so the callback holds a guarded pointer that turns
            // null with the bar, and a late choice then does nothing.
            QPointer<PromptBarModel> bar(&bar_);
            addPicker(*menu_, "Aspect", aspects, bar_.aspect(), [bar](std::string v) {
                if (bar) bar->setAspect(std::move(v));
            });
            std::vector<PickerRow> resolutions;
            for (std::string_view r : PromptOptions::resolutionChoices)
                resolutions.push_back({std::string(r), std::string(r)});
            addPicker(*menu_, "Resolution", resolutions, settings.imageResolution(),
                      [&settings](std::string v) { settings.setImageResolution(std::move(v)); });
            break;
        }
        case PromptMode::video:
            addPicker(*menu_, "Model", modelRows(AIModel::videos()), settings.videoModel(),
                      [&settings](std::string v) { settings.setVideoModel(std::move(v)); });
            break;
        case PromptMode::voice: {
            std::vector<PickerRow> voices;
            for (std::string_view name : elevenVoiceNames)
                voices.push_back({std::string(name), std::string(name)});
            addPicker(*menu_, "Voice", voices, settings.voiceModel(),
                      [&settings](std::string v) { settings.setVoiceModel(std::move(v)); });
            break;
        }
        case PromptMode::music: {
            // Music has nothing to choose: the line only informs and is disabled.
            QAction* line = menu_->addAction(QString::fromStdString(PromptOptions::musicLine(cost)));
            line->setEnabled(false);
            break;
        }
        case PromptMode::agent: {
            std::vector<PickerRow> models;
            for (const auto& [title, id] : PromptOptions::agentModels)
                models.push_back({std::string(title), std::string(id)});
            addPicker(*menu_, "Claude model", models, settings.agentModel(),
                      [&settings](std::string v) { settings.setAgentModel(std::move(v)); });
            break;
        }
    }
}

QSize PromptOptionsButton::sizeHint() const {
    const double advance = QFontMetricsF(optionsChipFont()).horizontalAdvance(text());
    // The 20 is the 10-pixel inset on both sides in paintEvent. Rounding up keeps the text whole:
    // an advance of 83.2 gives 104, which leaves 84 inside.
    return {static_cast<int>(std::ceil(advance + 20)), 30};
}

void PromptOptionsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.fillPath(PromptGlass::capsule(box), whiteAt(0.07));
    painter.setFont(optionsChipFont());
    painter.setPen(Theme::textSecondary());
    const QRectF inside = box.adjusted(10, 0, -10, 0);
    // The text is cut only when the layout gives less than the hint; the extra pixel keeps
    // rounding from cutting a text that just fits.
    painter.drawText(inside, Qt::AlignCenter,
                     QFontMetricsF(optionsChipFont()).elidedText(text(), Qt::ElideRight, inside.width() + 1));
}

}  // namespace pelmora

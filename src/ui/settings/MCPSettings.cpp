/*
 * Ties one checkbox to the stored setting and to the running server, and shows the server's state
 * above the texts that outside clients need. A click goes to switchServer(), which stores the
 * choice and then starts or stops the bridge. The bridge's signals lead to refresh(), which reads
 * the state, the last call and the set-up texts again. Since the checkbox and the status line have
 * different sources, the box can be ticked while the status says "Stopped".
 */
#include "ui/settings/MCPSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "agent/AgentBridge.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModel.h"
#include "state/AppSettings.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/settings/SettingsCard.h"

namespace pelmora {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The status dot: green while the server runs, grey otherwise.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
    void setColour(const QColor& colour) {
        // refresh() also runs for each new last call, when the colour is mostly the same;
        // returning here saves the repaint.
        if (colour_ == colour) return;
        colour_ = colour;
        update();
    }
    const QColor& colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor colour_;
};

}  // namespace

// The settings and the bridge are held by reference, and both must outlive the pane.
MCPSettings::MCPSettings(AppModel& app, AgentBridge& bridge, QWidget* parent)
    : QWidget(parent), settings_(app.getSettings()), bridge_(bridge) {
    setObjectName("mcpPane");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* drive = new SettingsCard(
        "Drive Pelmora from Claude",
        "Claude Code, Claude Desktop, Codex or any MCP client can read your timeline, cut, "
        "caption, generate and export. Everything goes through this computer.",
        this);
    toggle_ = new QCheckBox("Turn on the local MCP server", drive);
    toggle_->setObjectName("mcpToggle");
    toggle_->setChecked(settings_.mcpEnabled());
    // Only the user's flips act; the setting changing elsewhere only moves the switch.
    connect(toggle_, &QCheckBox::clicked, this, &MCPSettings::switchServer);
    connect(&settings_, &AppSettings::mcpEnabledChanged, this, [this] {
        if (toggle_->isChecked() != settings_.mcpEnabled()) toggle_->setChecked(settings_.mcpEnabled());
    });
    drive->add(toggle_);

    auto* statusRow = new QWidget(drive);
    auto* status = new QHBoxLayout(statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(8);
    dot_ = new StatusDot(statusRow);
    dot_->setObjectName("statusDot");
    status->addWidget(dot_, 0, Qt::AlignVCenter);
    status_ = makeLabel({}, Theme::body(), Theme::textSecondary(), statusRow);
    status_->setObjectName("status");
    // Lets the user select the endpoint's address and copy it.
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->addWidget(status_, 0, Qt::AlignVCenter);
    status->addStretch(1);
    lastCall_ = makeLabel({}, Theme::caption(), Theme::cyan(), statusRow);
    lastCall_->setObjectName("lastCall");
    status->addWidget(lastCall_, 0, Qt::AlignVCenter);
    drive->add(statusRow);

    // Counted once, while the pane is built; refresh() leaves this label alone.
    toolCount_ = makeWrappingLabel(
        QString::number(bridge_.tools().size()) +
            " tools: project, timeline, transcription, rough cut, captions, generation, frame "
            "render, export.",
        Theme::caption(), Theme::textSecondary(), drive);
    toolCount_->setObjectName("toolCount");
    drive->add(toolCount_);
    drive->add(makeSymbolLabel(
        "scribble.variable",
        "Point instead of describing: select clips or layers, or draw on the picture with the "
        "scribble under the preview, then tell your agent what to do with “this”. It sees what "
        "you selected and what you drew.",
        Theme::caption(), Theme::textSecondary(), drive));
    layout->addWidget(drive);

    auto* code = new SettingsCard("Claude Code", "Paste this command in your terminal:", this);
    command_ = new CopyBox(text(bridge_.makeCommandSetupText()), code);
    command_->setObjectName("commandSetup");
    code->add(command_);
    layout->addWidget(code);

    auto* desktop = new SettingsCard(
        "Claude Desktop",
        "Add this to claude_desktop_config.json (Claude Settings → Developer):", this);
    json_ = new CopyBox(text(bridge_.makeJSONSetupText()), desktop);
    json_->setObjectName("jsonSetup");
    desktop->add(json_);
    layout->addWidget(desktop);

    // One loop serves the three signals because they share a member pointer type. Each leads to
    // the same full refresh, so the order in which they arrive does not matter.
    for (auto changed : {&AgentBridge::runningChanged, &AgentBridge::portChanged,
                         &AgentBridge::lastCallChanged})
        connect(&bridge_, changed, this, &MCPSettings::refresh);
    refresh();
}

// The checkbox has already flipped when clicked arrives. If storing the value signals a change,
// the handler in the constructor therefore finds both sides equal and does nothing.
void MCPSettings::switchServer(bool on) {
    settings_.setMcpEnabled(on);
    // The server binds at once, on this thread: the last flip always wins.
    if (on)
        bridge_.start();
    else
        bridge_.stop();
}

void MCPSettings::refresh() {
    const bool running = bridge_.isRunning();
    // The member is a plain QWidget, as StatusDot is known only in this source file; the
    // constructor puts nothing else there.
    static_cast<StatusDot*>(dot_)->setColour(running ? Theme::green() : Theme::textTertiary());
    // The dot tells the state by colour alone, so the accessible name says it in words.
    dot_->setAccessibleName(running ? "Running" : "Stopped");
    status_->setText(running ? text("Running at " + bridge_.endpointURL()) : QString("Stopped"));
    const auto& call = bridge_.lastCall();
    // No call yet means no label at all, not a bare "Last call:".
    lastCall_->setVisible(call.has_value());
    lastCall_->setText(call ? text("Last call: " + *call) : QString());
    // The set-up texts carry the endpoint and token of now.
    command_->setText(text(bridge_.makeCommandSetupText()));
    json_->setText(text(bridge_.makeJSONSetupText()));
}

}  // namespace pelmora

#pragma once
// The "Claude & MCP" pane: the switch of the local MCP server (it follows the stored setting,
// not the server), the server's state and last call, the number of tools, and the two set-up
// texts for outside clients, asked of the server afresh whenever it changes.

#include <QWidget>

class QCheckBox;
class QLabel;

namespace pelmora {

class AgentBridge;
class AppModel;
class AppSettings;
class CopyBox;

class MCPSettings : public QWidget {
    Q_OBJECT

public:
    MCPSettings(AppModel& app, AgentBridge& bridge, QWidget* parent = nullptr);

    QCheckBox* serverToggle() const { return toggle_; }
    QWidget* statusDot() const { return dot_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* lastCallLabel() const { return lastCall_; }
    QLabel* toolCountLabel() const { return toolCount_; }
    CopyBox* commandBox() const { return command_; }
    CopyBox* jsonBox() const { return json_; }

private:
    void switchServer(bool on);
    void refresh();

    AppSettings& settings_;
    AgentBridge& bridge_;
    QCheckBox* toggle_;
    QWidget* dot_;
    QLabel* status_;
    QLabel* lastCall_;
    QLabel* toolCount_;
    CopyBox* command_;
    CopyBox* json_;
};

}  // namespace pelmora

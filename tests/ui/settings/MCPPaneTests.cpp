// The MCP pane on the model's real server: the switch, the status row (on a port held by a
// socket of the test, and on a free one), the tool count and the two set-up boxes.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>

#include "agent/ToolTable.h"
#include "state/AppSettings.h"
#include "ui/kit/Theme.h"
#include "ui/settings/MCPSettings.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/SettingsFixture.h"

namespace pelmora {
namespace {

// A socket listening on 127.0.0.1 at a port the system picked.
class HeldPort {
public:
    // The zeroed address leaves sin_port at 0, which lets bind take a free port; getsockname then
    // writes the chosen one back into the same struct.
    HeldPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 1);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        // The port is stored in network byte order. Port 8080 is the bytes 1F 90, which a
        // little-endian machine would read as 36895 without ntohs.
        port_ = ntohs(address.sin_port);
    }
    // The port stays taken until here, so a test keeps its HeldPort alive for as long as the
    // server must fail to bind.
    ~HeldPort() { ::close(fd_); }
    std::uint16_t port() const { return port_; }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

// Whether something accepts connections at the port.
bool accepting(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // The kernel completes the handshake for a listening socket by itself, so this succeeds before
    // the server has accepted anything. With no listener on loopback the connection is refused.
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

class MCPPaneTest : public testing::SettingsTest {
protected:
    // bridge(port) has to come before window(): the fixture builds its server once, on the first
    // call, and ignores the port of later calls. window() calls bridge() with the default 0, so
    // the other order would lose a held port.
    MCPSettings& pane(std::optional<std::uint16_t> port) {
        bridge(port);
        SettingsView& view = window();
        view.setTab("mcp");
        settle();
        return paneOf<MCPSettings>(view);
    }
    // Takes the pixel in the middle of the grabbed dot as the colour of the whole; the callers
    // allow a tolerance of 40.
    QColor dotColour(MCPSettings& shown) {
        const QImage picture = grab(*shown.statusDot());
        return testing::colourAt(picture, {picture.width() / 2, picture.height() / 2});
    }
};

// The user's wish and the server's state are kept apart: the click stores mcpEnabled as true and
// the switch stays on, while the failed start shows only in the toast, the label and the dot.
TEST_F(MCPPaneTest, ABusyPortShowsTheToastAndLeavesTheSwitchOnButStopped) {
    HeldPort held;
    MCPSettings& shown = pane(held.port());
    EXPECT_FALSE(shown.serverToggle()->isChecked());
    shown.serverToggle()->click();
    settle();
    EXPECT_TRUE(app->getSettings().mcpEnabled());
    EXPECT_TRUE(shown.serverToggle()->isChecked());
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message,
              "MCP server: port " + std::to_string(held.port()) + " is busy");
    EXPECT_EQ(shown.statusLabel()->text(), "Stopped");
    EXPECT_TRUE(testing::colourNear(dotColour(shown), Theme::textTertiary(), 40));
}

TEST_F(MCPPaneTest, OnShowsTheAddressOffStopsAtOnceAndTheLastFlipWins) {
    MCPSettings& shown = pane(0);
    shown.serverToggle()->click();
    settle();
    // Asserted before the port is read: with 0 asked for, the real number is known only once the
    // server is bound.
    ASSERT_TRUE(bridge().isRunning());
    const std::uint16_t port = bridge().port();
    EXPECT_EQ(shown.statusLabel()->text().toStdString(),
              "Running at http://127.0.0.1:" + std::to_string(port) + "/mcp");
    EXPECT_TRUE(testing::colourNear(dotColour(shown), Theme::green(), 40));
    EXPECT_TRUE(accepting(port));
    // The set-up texts carry the bound address.
    EXPECT_NE(shown.commandBox()->text().indexOf(QString::number(port)), -1);
    EXPECT_NE(shown.jsonBox()->text().indexOf(QString::number(port)), -1);

    // No settle() follows this click, so the setting, the label and the closed port must all be in
    // place when click() returns.
    shown.serverToggle()->click();
    EXPECT_FALSE(app->getSettings().mcpEnabled());
    EXPECT_EQ(shown.statusLabel()->text(), "Stopped");
    EXPECT_FALSE(accepting(port));

    // On then off before anything else runs: stopped, the port closed.
    shown.serverToggle()->click();
    // The second click comes before the event loop has run, so a start still pending from the
    // first must not bring the server up during settle().
    shown.serverToggle()->click();
    settle();
    EXPECT_FALSE(bridge().isRunning());
    EXPECT_FALSE(shown.serverToggle()->isChecked());
    EXPECT_EQ(shown.statusLabel()->text(), "Stopped");
    EXPECT_FALSE(accepting(bridge().port()));
}

TEST_F(MCPPaneTest, ToolCountAndIndependentCopyBoxes) {
    MCPSettings& shown = pane(0);
    // The count comes from the tool table, so a new tool does not break this check; only the start
    // of the list of groups is fixed.
    EXPECT_TRUE(shown.toolCountLabel()->text().startsWith(
        QString::number(AgentTools::allTools().size()) + " tools: project, timeline,"));
    EXPECT_EQ(shown.commandBox()->text().toStdString(), bridge().makeCommandSetupText());
    EXPECT_EQ(shown.jsonBox()->text().toStdString(), bridge().makeJSONSetupText());
    // isVisibleTo asks about the label relative to the pane, whatever the window's own state. No
    // tool has been called yet, so there is no last call to show.
    EXPECT_FALSE(shown.lastCallLabel()->isVisibleTo(&shown));
    // Each box keeps its own mark: copying the command must leave the JSON box at "Copy".
    shown.commandBox()->copyButton()->click();
    EXPECT_EQ(shown.commandBox()->copyButton()->text(), "Copied");
    EXPECT_EQ(shown.jsonBox()->copyButton()->text(), "Copy");
    EXPECT_FALSE(shown.jsonBox()->isCopied());
}

}  // namespace
}  // namespace pelmora

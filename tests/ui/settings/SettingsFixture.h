#pragma once
// The settings window's tests: the window test kit's model, on the throwaway keyring (held for
// the test, with the application's items cleared before it), the MCP server of the model, and
// the YouTube connection of the model's settings.

#include <optional>

#include <QApplication>
#include <QLabel>

#include "agent/AgentBridge.h"
#include "agent/ToolTable.h"
#include "factory/YouTubeAuth.h"
#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"
#include "support/ui/UiTest.h"
#include "ui/settings/SettingsView.h"

namespace pelmora::testing {

class SettingsTest : public UiTest {
protected:
    void SetUp() override {
        PELMORA_REQUIRE_TEST_KEYRING();
        lock_.emplace();
        for (KeychainKey key : {KeychainKey::cloudSession, KeychainKey::fal, KeychainKey::anthropic,
                                KeychainKey::googleClientSecret, KeychainKey::youtubeRefresh})
            ASSERT_TRUE(writeKeychainItem(key, std::nullopt));
        UiTest::SetUp();
    }
    void TearDown() override {
        if (!lock_) return;
        // The panes still open hear nothing from objects on their way out.
        if (bridge_) bridge_->disconnect();
        if (youtube_) youtube_->disconnect();
        bridge_.reset();
        youtube_.reset();
        UiTest::TearDown();
        for (KeychainKey key : {KeychainKey::cloudSession, KeychainKey::fal, KeychainKey::anthropic,
                                KeychainKey::googleClientSecret, KeychainKey::youtubeRefresh})
            writeKeychainItem(key, std::nullopt);
    }

    // The MCP server of the model, on `port` (0: any free one).
    AgentBridge& bridge(std::optional<std::uint16_t> port = 0) {
        if (!bridge_)
            bridge_.emplace(*app, AgentTools::allTools(), McpEnvironment{port, "settings-token"},
                            defaults);
        return *bridge_;
    }
    YouTubeAuth& youtube() {
        if (!youtube_) youtube_.emplace(app->getSettings());
        return *youtube_;
    }

    // A settings window shown at its size.
    SettingsView& window() {
        auto& view = make<SettingsView>(*app, bridge(), youtube());
        return show(view, {SettingsView::windowWidth, SettingsView::windowHeight});
    }

    template <class Pane>
    static Pane& paneOf(SettingsView& view) {
        auto* pane = qobject_cast<Pane*>(view.pane());
        EXPECT_TRUE(pane);
        return *pane;
    }

    template <class Widget = QWidget>
    static Widget* child(QWidget& parent, const char* name) {
        auto* found = parent.findChild<Widget*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    static QString labelText(QWidget& parent, const char* name) {
        QLabel* label = child<QLabel>(parent, name);
        return label ? label->text() : QString();
    }
    // Shown, as far as the window is concerned (its ancestors up to `top` shown too).
    static bool visibleIn(QWidget* widget, QWidget& top) { return widget && widget->isVisibleTo(&top); }

private:
    std::optional<KeyringLock> lock_;
    std::optional<AgentBridge> bridge_;
    std::optional<YouTubeAuth> youtube_;
};

}  // namespace pelmora::testing

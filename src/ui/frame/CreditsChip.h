#pragma once
// The capsule at the right of the editor's bar: how AI generation will be paid for (the month's
// spending with the user's own key, the credit balance through the signed-in account, else
// "Connect AI"), a spinner while jobs run, and a way to the account settings.

#include <functional>
#include <string_view>

#include <QWidget>

namespace pelmora {

class AppModel;

class CreditsChip : public QWidget {
    Q_OBJECT

public:
    static constexpr double height = 26;
    static constexpr double sidePadding = 10;
    static constexpr double spacing = 5;
    static constexpr double sparkleSide = 11;

    explicit CreditsChip(AppModel& app, QWidget* parent = nullptr);

    // Opens the settings window on a pane ("ai", "account"); installed by the application.
    using SettingsOpener = std::function<void(std::string_view pane)>;
    static void setSettingsOpener(SettingsOpener opener);
    // The pane a click opens: the AI pane, or the account pane while signed out.
    std::string_view paneToOpen() const;

    // The text shown for the route the next job would take.
    QString text() const { return text_; }
    bool showsSpinner() const { return spinning_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();
    QFont textFont() const;

    AppModel& app_;
    QString text_;
    bool credits_ = false;  // the balance's bold rounded face
    bool spinning_ = false;
    int spinStep_ = 0;
    class QTimer* spinner_;
};

}  // namespace pelmora

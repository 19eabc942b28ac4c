#pragma once
// The capsule at the right of the editor's bar: how AI generation will be paid for (the month's
// spending with the user's own key, the credit balance through the signed-in account, else
// "Connect AI"), a spinner while jobs run, and a way to the account settings: a click closes
// the project (saved) and shows the home's Settings section.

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

#pragma once
// The tile of one quick start: its symbol, title and subtitle on its two-colour gradient,
// 114 wide. A press runs the start's task on the application model.

#include <QAbstractButton>

#include "appmodel/QuickStartSteps.h"

namespace pelmora {

class AppModel;

class QuickActionKey : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int tileWidth = 114;
    static constexpr int tileHeight = 112;
    static constexpr double radius = 16;

    QuickActionKey(QuickStart action, AppModel& app, QWidget* parent = nullptr);

    QuickStart action() const { return action_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuickStart action_;
};

}  // namespace pelmora

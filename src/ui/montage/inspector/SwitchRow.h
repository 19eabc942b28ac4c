#pragma once
// A switch in the small size with its title and, below the title, a description in the small
// font and muted colour, wrapped onto as many lines as it needs. The switch shows what it is
// told (`setOn`): a press only reports the wish through `onToggle`, and the switch moves when
// the edit it asked for lands.

#include <functional>

#include <QWidget>

class QLabel;

namespace pelmora {

class Switch;

class SwitchRow : public QWidget {
    Q_OBJECT

public:
    SwitchRow(const QString& title, const QString& description, std::function<void(bool on)> onToggle,
              QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const;
    Switch* control() const { return switch_; }
    QLabel* descriptionLabel() const { return description_; }

private:
    Switch* switch_;
    QLabel* description_;
};

}  // namespace pelmora

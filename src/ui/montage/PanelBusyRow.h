#pragma once
// A side panel's busy row: a small turning spinner and what the panel waits for, in the body
// font and the muted colour. Hidden while there is nothing to wait for.

#include <optional>
#include <string>

#include <QWidget>

class QLabel;

namespace pelmora {

class PanelBusyRow : public QWidget {
    Q_OBJECT

public:
    explicit PanelBusyRow(QWidget* parent = nullptr);
    // Shows the text, or hides the row for none.
    void setBusy(const std::optional<std::string>& busy);
    QString text() const;

private:
    QLabel* label_;
};

}  // namespace pelmora

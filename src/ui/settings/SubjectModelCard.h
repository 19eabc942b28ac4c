#pragma once
// The AI pane's "Subject model" card: the on-device detector that finds subjects for cut-outs,
// behind-the-subject clips, following and reframing; what it takes on this computer, with a
// way to remove it (without it subjects are found classically).

#include <cstdint>

#include <QWidget>

#include "ui/settings/SettingsCard.h"

class QAbstractButton;
class QLabel;

namespace pelmora {

class SubjectModelCard : public SettingsCard {
    Q_OBJECT

public:
    explicit SubjectModelCard(QWidget* parent = nullptr);

    // "Installed · 167 MB" or "Not installed · 167 MB to download on first use".
    static QString stateText(std::int64_t bytesOnDisk, bool inOwnFolder);

    QLabel* stateLabel() const { return state_; }
    QAbstractButton* removeButton() const { return remove_; }

    // Reads what is installed again (after a download elsewhere, say).
    void refresh();

private:
    void askToRemove();

    QLabel* state_;
    QAbstractButton* remove_;
};

}  // namespace pelmora

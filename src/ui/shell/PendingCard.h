#pragma once
// One AI generation still running or failed: its prompt, model and status, and a progress bar
// (none once it failed, when a warning replaces the sparkle and the status turns red).

#include <QWidget>

#include "state/MediaLibrary.h"

namespace pelmora {

class PendingCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardHeight = 60;

    explicit PendingCard(PendingGeneration pending, QWidget* parent = nullptr);
    const PendingGeneration& pending() const { return pending_; }
    QString statusLine() const;
    bool showsProgress() const { return !pending_.failed; }
    QSize sizeHint() const override { return {240, cardHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PendingGeneration pending_;
};

}  // namespace pelmora

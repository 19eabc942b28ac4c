#pragma once
// Shows the montage player: the latest composed frame fitted to the view on black, and above
// it the still that covers the swap of items while a new composition loads. Several surfaces
// may show one player; each paints the player's frames as they arrive.

#include <optional>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "video/MontagePlayer.h"

namespace pelmora {

class PlayerSurface final : public QWidget, public PlayerView {
    Q_OBJECT

public:
    explicit PlayerSurface(MontagePlayer& montage, QWidget* parent = nullptr);
    ~PlayerSurface() override;

    // Shows another player (or the same: then nothing changes).
    void setMontage(MontagePlayer& montage);
    MontagePlayer* montage() const { return montage_; }

    // PlayerView
    void showStill(const std::optional<QImage>& still) override;
    void frameArrived() override;
    bool isStillShown() const override { return still_.has_value(); }
    bool isReadyForDisplay() const override;

    // The number of the last frame painted (the sink's count when it was stored); 0 before.
    std::int64_t paintedFrame() const { return paintedNumber_; }
    // The picture's place in the view: aspect-fit, centred.
    static QRectF fitted(const QSizeF& picture, const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<MontagePlayer> montage_;
    std::optional<QImage> still_;
    std::weak_ptr<const RenderPlan> paintedPlan_;
    std::int64_t paintedNumber_ = 0;
};

}  // namespace pelmora

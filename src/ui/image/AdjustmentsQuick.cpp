/*
 * Shows ten of the adjustment sliders and a reset link for a copy of a layer. Moving a slider
 * sends a live change and the link sends a single edit; the new values come back through
 * setLayer(), and follow() writes them into the rows.
 */
#include "ui/image/AdjustmentsQuick.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/AdjustmentChanges.h"
#include "ui/image/EditorParts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/ValueFormats.h"

namespace pelmora {

// The constructor gives all of these the range -1 to 1, so a key with another range, such as
// exposure with -3 to 3 in AdjustmentsEditor, would need its own there.
const std::array<AdjustmentKey, 10>& AdjustmentsQuick::quickKeys() {
    using K = AdjustmentKey;
    static const std::array<AdjustmentKey, 10> keys{
        K::brightness, K::contrast, K::saturation, K::temperature, K::tint,
        K::highlights, K::shadows,  K::whites,     K::blacks,      K::vibrance};
    return keys;
}

AdjustmentsQuick::AdjustmentsQuick(const Layer& layer, LayerEditing editing, QWidget* parent)
    : QWidget(parent), layer_(layer), editing_(std::move(editing)) {
    setObjectName("adjustmentsQuick");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionTitle("Adjust", std::nullopt, this), 1);
    reset_ = new AccentLink(QString::fromUtf8(resetName.data(), int(resetName.size())), this);
    reset_->setObjectName("quickReset");
    // Both editing_ functions are called without a test for empty, so the host must supply both.
    // The reset is the same change AdjustmentsEditor sends, not one limited to these ten keys.
    connect(reset_, &QAbstractButton::clicked, this,
            [this] { editing_.edit(resetName, AdjustmentChanges::reset()); });
    header->addWidget(reset_);
    column->addLayout(header);
    for (AdjustmentKey key : quickKeys()) {
        const std::string_view title = getTitle(key);
        const QString label = QString::fromUtf8(title.data(), int(title.size()));
        // The callback owns a std::string copy of the title, and the name handed to live() is a
        // view of it.
        auto* row = new SliderRow(
            label, 0, {-1, 1},
            [this, key, name = std::string(title)](double v) {
                editing_.live(name, AdjustmentChanges::setValue(key, v));
            },
            [] {}, &ValueFormats::hundredths, this);
        rows_[key] = row;
        column->addWidget(row);
    }
    follow();
}

void AdjustmentsQuick::setLayer(const Layer& layer) {
    layer_ = layer;
    follow();
}

// Null for a key without a row here, such as hue, so callers have to check.
SliderRow* AdjustmentsQuick::row(AdjustmentKey key) const {
    const auto found = rows_.find(key);
    return found == rows_.end() ? nullptr : found->second;
}

QAbstractButton* AdjustmentsQuick::resetButton() const { return reset_; }

void AdjustmentsQuick::follow() {
    // Compares all adjustments, not just the ten on show: with only hue changed the link appears,
    // though no row displays it.
    reset_->setVisible(!(layer_.adjustments == Adjustments::makeDefault()));
    // Held rows too: a row shows the value it was given, so a dragged row that skipped the
    // layer's value would fall back to the one before the drag.
    for (auto& [key, row] : rows_) row->setValue(layer_.adjustments.*getKeyPath(key));
}

}  // namespace pelmora

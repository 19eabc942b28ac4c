#pragma once
// The photo editor's ten quick sliders of a layer's basic adjustments under "Adjust", with
// "Reset" while any adjustment (curves, levels, mixer and grading included) is not neutral.
// Sliders write live under their label; "Reset" is one committed edit of the whole value.

#include <array>
#include <map>

#include <QWidget>

#include "editor/LayerEditing.h"
#include "model/Adjustments.h"
#include "model/Layer.h"

namespace pelmora {

class AccentLink;
class SliderRow;

class AdjustmentsQuick : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view resetName = "Reset";

    AdjustmentsQuick(const Layer& layer, LayerEditing editing, QWidget* parent = nullptr);

    // The first ten keys of the Pro panel's slider order, as shown.
    static const std::array<AdjustmentKey, 10>& quickKeys();

    void setLayer(const Layer& layer);
    SliderRow* row(AdjustmentKey key) const;
    QAbstractButton* resetButton() const;

private:
    void follow();

    Layer layer_;
    LayerEditing editing_;
    std::map<AdjustmentKey, SliderRow*> rows_;
    AccentLink* reset_;
};

}  // namespace pelmora

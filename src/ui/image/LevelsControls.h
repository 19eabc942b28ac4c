#pragma once
// Five sliders over one Levels value: input black, midtones (gamma), input white, output black
// and output white, each sending the whole value with its own field replaced. No slider holds
// or moves another: the black point may pass the white point. It keeps no state.

#include <array>
#include <functional>

#include <QWidget>

#include "model/Adjustments.h"

namespace pelmora {

class SliderRow;

class LevelsControls : public QWidget {
    Q_OBJECT

public:
    LevelsControls(Levels levels, std::function<void(Levels)> onChange, QWidget* parent = nullptr);
    void setLevels(const Levels& levels);
    // In the order shown.
    SliderRow* row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }

private:
    Levels levels_;
    std::function<void(Levels)> onChange_;
    std::array<SliderRow*, 5> rows_{};
};

}  // namespace pelmora

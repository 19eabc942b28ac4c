/*
 * Lays out one slider per row of a table and turns each slider change into a whole Levels value
 * for onChange. That value starts from levels_, which only the constructor and setLevels write, so
 * the owner must pass an accepted change back through setLevels before another slider moves.
 */
#include "ui/image/LevelsControls.h"

#include <QVBoxLayout>

#include "editor/AdjustmentChanges.h"
#include "ui/kit/Controls.h"
#include "ui/kit/ValueFormats.h"

namespace pelmora {
namespace {

struct LevelsControlRow {
    const char* label;
    LevelsField field;
    SliderRow::Range range;
};

// This order is also the order of rows_, which setLevels relies on to pair sliders with fields.
constexpr std::array<LevelsControlRow, 5> levelsControlRows{{
    {"Input black", LevelsField::inBlack, {0, 0.9}},
    {"Midtones (gamma)", LevelsField::gamma, {0.1, 3}},
    {"Input white", LevelsField::inWhite, {0.1, 1}},
    {"Output black", LevelsField::outBlack, {0, 0.9}},
    {"Output white", LevelsField::outWhite, {0.1, 1}},
}};

}  // namespace

LevelsControls::LevelsControls(Levels levels, std::function<void(Levels)> onChange, QWidget* parent)
    : QWidget(parent), levels_(levels), onChange_(std::move(onChange)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (std::size_t i = 0; i < levelsControlRows.size(); ++i) {
        const LevelsControlRow& r = levelsControlRows[i];
        const LevelsField field = r.field;
        rows_[i] = new SliderRow(r.label, levelsField(levels_, field), r.range, [this, field](double v) {
            // Works on a copy: moving Input black to 0.2 sends 0.2, while levels_ keeps its old
            // value until setLevels.
            Levels next = levels_;
            levelsField(next, field) = v;
            if (onChange_) onChange_(next);
        }, {}, field == LevelsField::gamma ? ValueFormats::twoDecimals : ValueFormats::levelsRounded,
                                 this);
        column->addWidget(rows_[i]);
    }
}

void LevelsControls::setLevels(const Levels& levels) {
    levels_ = levels;
    for (std::size_t i = 0; i < levelsControlRows.size(); ++i)
        rows_[i]->setValue(levelsField(levels_, levelsControlRows[i].field));
}

}  // namespace pelmora

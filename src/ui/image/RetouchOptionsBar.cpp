/*
 * Builds the controls for the tool that is active at construction and keeps that choice for the
 * bar's lifetime. User input goes through small callbacks straight to the editor's setters. The
 * way back is the editor's settled signal: follow picks out the relevant fields and refresh copies
 * the editor's values into the controls. The constructor and refresh switch over the same tools,
 * and refresh relies on the controls the constructor made for that tool.
 */
#include "ui/image/RetouchOptionsBar.h"

#include <cmath>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "ui/image/EditorParts.h"
#include "ui/image/ProToolButton.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

QString retouchText(std::string_view text) { return QString::fromUtf8(text.data(), int(text.size())); }

// Lists the titles in the order of allCases. The pickers cast their index straight to the enum and
// back, so that order must match the enum values counted from 0.
template <class E>
std::vector<QString> retouchTitles() {
    std::vector<QString> titles;
    for (E value : allCases<E>()) titles.push_back(QString::fromStdString(getTitle(value)));
    return titles;
}

}  // namespace

QString RetouchOptionsBar::liquifyName(LiquifyMode mode) {
    const std::string_view help = getHelp(mode);
    // Without " (" find returns npos and substr keeps the whole text. A help text such as "Push
    // (drag)" would give "Push".
    return retouchText(help.substr(0, help.find(" (")));
}

double RetouchOptionsBar::storedTolerance(double value) {
    // 31.5 becomes 32 and -0.5 becomes -1; the caller then clamps to the valid range.
    return std::round(value);  // halves away from zero
}

RetouchOptionsBar::RetouchOptionsBar(ProjectEditor& editor, QWidget* parent)
    : ProOptionBar(parent), editor_(&editor), tool_(editor.getTool()) {
    setObjectName("retouchOptions");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    // The callbacks hold a guarded pointer instead of a reference, so they do nothing once the
    // editor is gone or no longer alive.
    const QPointer<ProjectEditor> target(&editor);
    const auto alive = [target] { return target && target->isAlive(); };

    switch (tool_) {
        case CanvasTool::tone: {
            modes_ = new SegmentedControl(SegmentedControl::titled(retouchTitles<ToneMode>()),
                                          int(editor.getToneMode()), [target, alive](int i) {
                                              if (alive()) target->setToneMode(ToneMode(i));
                                          },
                                          this);
            column->addWidget(modes_);
            rangeRow_ = new QWidget(this);
            auto* row = new QHBoxLayout(rangeRow_);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(makeLabel("Range", Theme::body(), Theme::textPrimary(), rangeRow_));
            range_ = new QComboBox(rangeRow_);
            range_->setObjectName("toneRange");
            for (const QString& title : retouchTitles<ToneRange>()) range_->addItem(title);
            // The activated signal comes from a choice by the user, not from setCurrentIndex, so a
            // refresh does not write the range back to the editor.
            connect(range_, &QComboBox::activated, this, [target, alive](int i) {
                if (alive()) target->setToneRange(ToneRange(i));
            });
            row->addWidget(range_, 1);
            column->addWidget(rangeRow_);
            // The note and the range row are both created here; refresh decides which of the two
            // is seen.
            hint_ = makeEditorNote(retouchText(spongeHint), Theme::textSecondary(), this);
            column->addWidget(hint_);
            break;
        }
        case CanvasTool::focus:
            modes_ = new SegmentedControl(SegmentedControl::titled(retouchTitles<FocusMode>()),
                                          int(editor.getFocusMode()), [target, alive](int i) {
                                              if (alive()) target->setFocusMode(FocusMode(i));
                                          },
                                          this);
            column->addWidget(modes_);
            break;
        case CanvasTool::liquify: {
            auto* grid = new QGridLayout;
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setHorizontalSpacing(6);
            grid->setVerticalSpacing(6);
            for (LiquifyMode mode : allCases<LiquifyMode>()) {
                const int i = int(mode);
                // The preferred width of 10 is just a floor: the expanding policy below lets the
                // three columns share the bar's width.
                auto* tile = new ProToolButton(std::string(getSymbol(mode)), liquifyName(mode),
                                               {10, 40}, 7, this);
                tile->setObjectName(QString("liquify-") + retouchText(getRawValue(mode)));
                tile->setToolTip(retouchText(getHelp(mode)));
                tile->setMinimumWidth(10);
                tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                connect(tile, &QAbstractButton::clicked, this, [target, alive, mode] {
                    if (alive()) target->setLiquifyMode(mode);
                });
                // The enum value is the slot, so it must stay below the six that tiles_ holds.
                tiles_[std::size_t(i)] = tile;
                // Three tiles to a row: mode 4 lands in row 1, column 1.
                grid->addWidget(tile, i / 3, i % 3);
            }
            column->addLayout(grid);
            hint_ = makeEditorNote(retouchText(liquifyHint), Theme::textSecondary(), this);
            column->addWidget(hint_);
            break;
        }
        case CanvasTool::gradient: {
            // Controls for both the gradient and the paint bucket are made up front, so switching
            // between them is a matter of visibility and needs no rebuild.
            modes_ = new SegmentedControl(SegmentedControl::titled({"Gradient", "Paint Bucket"}),
                                          editor.getBucketFill() ? 1 : 0,
                                          [target, alive](int i) {
                                              if (alive()) target->setBucketFill(i == 1);
                                          },
                                          this);
            column->addWidget(modes_);
            auto* colourRow = new QHBoxLayout;
            colourRow->setContentsMargins(0, 0, 0, 0);
            colourRow->addWidget(makeLabel("Colour", Theme::body(), Theme::textSecondary(), this));
            colourRow->addStretch(1);
            well_ = new ColorWell(editor.getBrush().color,
                                  [target, alive](RGBA color) {
                                      if (!alive()) return;
                                      // The brush is read afresh, changed in its colour and
                                      // written back whole, so its other settings keep their
                                      // present values.
                                      BrushSettings brush = target->getBrush();
                                      brush.color = color;
                                      target->setBrush(brush);
                                  },
                                  true, this);
            colourRow->addWidget(well_);
            column->addLayout(colourRow);
            tolerance_ = new SliderRow(
                "Tolerance", editor.getWandTolerance(), {0, 255},
                [target, alive](double v) {
                    // A value that is not finite is dropped, since rounding and clamping would let
                    // NaN through. Otherwise 31.5 is stored as 32 and 300 as 255.
                    if (alive() && std::isfinite(v))
                        target->setWandTolerance(std::clamp(storedTolerance(v), 0.0, 255.0));
                },
                [] {},
                [](double v) { return std::to_string(static_cast<long long>(std::trunc(v))); },
                this);
            column->addWidget(tolerance_);
            contiguous_ = new Switch("Contiguous", editor.getWandContiguous(),
                                     [target, alive](bool on) {
                                         if (alive()) target->setWandContiguous(on);
                                     },
                                     Switch::Size::small, this);
            column->addWidget(contiguous_);
            shape_ = new SegmentedControl(SegmentedControl::titled({"Linear", "Radial"}),
                                          editor.getGradientRadial() ? 1 : 0,
                                          [target, alive](int i) {
                                              if (alive()) target->setGradientRadial(i == 1);
                                          },
                                          this);
            column->addWidget(shape_);
            hint_ = makeEditorNote(retouchText(gradientHint), Theme::textSecondary(), this);
            column->addWidget(hint_);
            break;
        }
        default:
            break;
    }
    // The focus tool and the default case make no hint, so the pointer can be null here.
    if (hint_) hint_->setObjectName("retouchHint");
    connect(&editor, &ProjectEditor::settled, this, &RetouchOptionsBar::follow);
    // Sets what the build left open: the range's index, the current liquify tile and which rows
    // are visible.
    refresh();
}

ProToolButton* RetouchOptionsBar::liquifyTile(LiquifyMode mode) const {
    // Null unless the bar was built for the liquify tool.
    return tiles_[std::size_t(mode)];
}

// Passes on the fields that some version of the bar shows, whichever tool this one was built for;
// refresh then reads just the values of its own tool. A new control needs its field listed here,
// or changes made elsewhere will not reach it. A change of tool is not among the fields, so
// another tool needs a new bar.
void RetouchOptionsBar::follow(EditorField field) {
    switch (field) {
        case EditorField::toneMode:
        case EditorField::toneRange:
        case EditorField::focusMode:
        case EditorField::liquifyMode:
        case EditorField::bucketFill:
        case EditorField::gradientRadial:
        case EditorField::wandTolerance:
        case EditorField::wandContiguous:
        case EditorField::brush:
            refresh();
            break;
        default:
            break;
    }
}

void RetouchOptionsBar::refresh() {
    // A settled signal may still arrive while the editor is shutting down, so the values are read
    // only from a live one.
    if (!editor_ || !editor_->isAlive()) return;
    const ProjectEditor& e = *editor_;
    switch (tool_) {
        case CanvasTool::tone: {
            modes_->setSelected(int(e.getToneMode()));
            // The sponge has no tonal range, so its hint takes the place of the range row; dodge
            // and burn get the row back.
            const bool sponge = e.getToneMode() == ToneMode::sponge;
            rangeRow_->setVisible(!sponge);
            hint_->setVisible(sponge);
            // Silences the combo box while its index is set from the editor, so this update looks
            // like no user change to any listener.
            const QSignalBlocker quiet(range_);
            range_->setCurrentIndex(int(e.getToneRange()));
            break;
        }
        case CanvasTool::focus:
            modes_->setSelected(int(e.getFocusMode()));
            break;
        case CanvasTool::liquify:
            for (LiquifyMode mode : allCases<LiquifyMode>())
                liquifyTile(mode)->setCurrent(mode == e.getLiquifyMode());
            break;
        case CanvasTool::gradient: {
            const bool bucket = e.getBucketFill();
            modes_->setSelected(bucket ? 1 : 0);
            well_->setColor(e.getBrush().color);
            tolerance_->setValue(e.getWandTolerance());
            contiguous_->setOn(e.getWandContiguous());
            shape_->setSelected(e.getGradientRadial() ? 1 : 0);
            // Tolerance and contiguity belong to the paint bucket, shape and hint to the gradient;
            // exactly one of the two pairs is visible. The colour well serves both.
            tolerance_->setVisible(bucket);
            contiguous_->setVisible(bucket);
            shape_->setVisible(!bucket);
            hint_->setVisible(!bucket);
            break;
        }
        default:
            break;
    }
}

}  // namespace pelmora

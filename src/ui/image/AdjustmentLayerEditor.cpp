/*
 * Shows the controls of one adjustment layer and sends each change to the project editor.
 * rebuild() makes the controls for the content's kind and registers refreshers, small functions
 * that write a content into those controls. A control's callback goes through update() to the
 * editor and doesn't touch content_; new values come in through setLayer(), which refreshes in
 * place when layer and kind are unchanged and otherwise asks for a rebuild through the gate. The
 * choices of curve channel, tonal range, mixer output and colour family are kept here, not in the
 * layer, and decide which values the shared sliders read and write.
 */
#include "ui/image/AdjustmentLayerEditor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/image/ColorGradingControls.h"
#include "ui/image/ColorMixerControls.h"
#include "ui/image/CurveEditor.h"
#include "ui/image/DeferredRebuild.h"
#include "ui/image/EditorParts.h"
#include "ui/image/GradientMapControls.h"
#include "ui/image/HueSlider.h"
#include "ui/image/LevelsControls.h"
#include "ui/image/PhotoFilterPreset.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/kit/FlowLayout.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ValueFormats.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {
namespace {

// The size is passed along because a string_view need not end in a null character.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), int(text.size())); }

// The kind's symbol in the accent colour.
class KindSymbol : public QWidget {
public:
    explicit KindSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }
    void setName(std::string_view name) {
        // Kept as a string of its own, since painting happens later, when the viewed text may be
        // gone.
        name_ = std::string(name);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, name_, QRectF(rect()), Theme::cyan());
    }

private:
    std::string name_;
};

// The slider range for a key in the Camera Raw groups. Keys not named here, such as contrast or
// vignette, run both ways from zero; sharpen and grain start at zero.
SliderRow::Range cameraRawRange(AdjustmentKey key) {
    switch (key) {
        case AdjustmentKey::exposure: return {-3, 3};
        case AdjustmentKey::hue: return {-180, 180};
        case AdjustmentKey::sharpen:
        case AdjustmentKey::grain:
        case AdjustmentKey::blur:
        case AdjustmentKey::fade: return {0, 1};
        default: return {-1, 1};
    }
}

}  // namespace

// What one build of the kind's controls adds to: the stack, and the list of refreshers that
// write a new content into the controls in place.
struct AdjustmentLayerEditor::Build {
    // A Build lives only as long as the rebuild() call that makes it, so callbacks must capture
    // the editor or the widgets, not the Build.
    AdjustmentLayerEditor& editor;
    QWidget* box;
    QVBoxLayout* stack;

    template <class W>
    W* add(W* widget) {
        stack->addWidget(widget);
        return widget;
    }
    // Refreshers run in the order they were added and may hold plain pointers to the controls of
    // this build, because rebuild() empties the list before it makes new ones.
    void refresh(std::function<void(const AdjustmentLayerContent&)> refresher) {
        editor.refreshers_.push_back(std::move(refresher));
    }
    // A slider row whose every step goes live under `name`.
    SliderRow* slider(const QString& label, SliderRow::Range range, SliderRow::Format format,
                      std::string name, std::function<double(const AdjustmentLayerContent&)> read,
                      std::function<AdjustmentLayerChanges::Change(double)> write) {
        // A copy of the pointer for the callback, which runs long after this Build is gone.
        AdjustmentLayerEditor* self = &editor;
        auto* row = add(new SliderRow(label, read(editor.content_), range,
                                      [self, name, write](double v) { self->update(name, write(v)); },
                                      {}, std::move(format), box));
        // The same reader gives the first value and the later ones, so a slider whose reader looks
        // at range_, output_ or family_ moves to the right value on a plain refresh().
        refresh([row, read](const AdjustmentLayerContent& c) { row->setValue(read(c)); });
        return row;
    }
    // A standard toggle (a check box) whose click is one live change under `name`.
    CheckBox* toggle(const QString& title, std::string name,
                     std::function<bool(const AdjustmentLayerContent&)> read,
                     std::function<AdjustmentLayerChanges::Change(bool)> write) {
        AdjustmentLayerEditor* self = &editor;
        auto* box_ = add(new CheckBox(title, box));
        box_->setChecked(read(editor.content_));
        // The click has already flipped the box by itself. After the change is sent, the box is
        // set from content_ again, so it shows the state the editor holds and not merely the
        // click: if content_ still reads false after a click to on, the box goes back to off.
        QObject::connect(box_, &QAbstractButton::clicked, box_, [self, box_, name, read, write](bool on) {
            self->update(name, write(on));
            const QSignalBlocker quiet(box_);
            box_->setChecked(read(self->content_));
        });
        refresh([box_, read](const AdjustmentLayerContent& c) {
            // setChecked() would emit toggled() for a change that didn't come from the user.
            const QSignalBlocker quiet(box_);
            box_->setChecked(read(c));
        });
        return box_;
    }
};

// Builds the fixed frame, a header and a note on the layer's reach, and leaves their texts empty:
// the first rebuild() ends in refresh(), which fills them in.
AdjustmentLayerEditor::AdjustmentLayerEditor(ProjectEditor& editor, const Layer& layer,
                                             const AdjustmentLayerContent& content, QWidget* parent)
    : QWidget(parent), editor_(&editor), layer_(layer), content_(content),
      gate_(new DeferredRebuild(this)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* symbol = new KindSymbol(this);
    // Held as a plain QWidget because KindSymbol is local to this file; refresh() casts it back.
    symbol_ = symbol;
    header->addWidget(symbol);
    title_ = makeLabel({}, makeInterfaceFont(13, QFont::DemiBold), Theme::textPrimary(), this);
    header->addWidget(title_);
    header->addStretch();
    reset_ = new AccentLink("Reset", this);
    connect(reset_, &QAbstractButton::clicked, this, [this] { reset(); });
    header->addWidget(reset_);
    column_->addLayout(header);

    scope_ = makeEditorNote({}, Theme::textTertiary(), this);
    column_->addWidget(scope_);
    rebuild();
}

// Being clipped wins over being in a group, so a clipped layer inside a group reads "Changes
// everything under it in the layer it's clipped to. Mask it to limit where." With neither, the
// middle part is empty.
std::string AdjustmentLayerEditor::scopeSentence(const Layer& layer) {
    std::string middle;
    if (layer.isClipped())
        middle = " in the layer it's clipped to";
    else if (layer.parentID)
        middle = " (in its group when the group isn't Pass Through)";
    return "Changes everything under it" + middle + ". Mask it to limit where.";
}

// The single way out for changes from the controls. The layer is addressed by its id, and nothing
// happens once the editor is null.
void AdjustmentLayerEditor::update(std::string_view name, const AdjustmentLayerChanges::Change& change) {
    if (editor_) editor_->adjustLayerLive(layer_.id, name, change);
}

void AdjustmentLayerEditor::reset() {
    update("Reset " + std::string(getTitle(content_.kind)), AdjustmentLayerChanges::reset());
}

// Takes over the new state first, since both the refreshers and a later rebuild read layer_ and
// content_. Controls can be reused just when both the layer and the kind are those they were built
// for; a new value on the same layer then leaves the widgets in place, so a slider being dragged
// isn't replaced under the pointer.
void AdjustmentLayerEditor::setLayer(const Layer& layer, const AdjustmentLayerContent& content) {
    layer_ = layer;
    content_ = content;
    if (layer_.id != builtFor_ || content_.kind != builtKind_) {
        // The gate may run the rebuild at once or hold it. If it ran, rebuild() has already
        // refreshed, so the extra refresh is needed only while it is held.
        gate_->request([this] { rebuild(); });
        if (gate_->pending()) refresh();  // the old controls show what they can meanwhile
        return;
    }
    refresh();
}

// Writes the current state into the header, the note and the controls without making any widget.
// While a rebuild is pending the refreshers may belong to another kind; they can still run,
// because a content carries the fields of each kind.
void AdjustmentLayerEditor::refresh() {
    static_cast<KindSymbol*>(symbol_)->setName(getSymbolName(content_.kind));
    title_->setText(fromView(getTitle(content_.kind)));
    scope_->setText(QString::fromStdString(scopeSentence(layer_)));
    for (const auto& refresher : refreshers_) refresher(content_);
}

// Replaces the controls with a set made for the current kind. The chosen channel, range, output
// and family aren't reset, so the new pickers open on the same choice as before.
void AdjustmentLayerEditor::rebuild() {
    if (controls_) {
        column_->removeWidget(controls_);
        // The old controls stay alive until the event loop deletes them, because one of them may
        // be in the middle of the callback that led here. Hiding and removing them now keeps them
        // from showing beside the new ones.
        controls_->hide();
        controls_->deleteLater();
    }
    // Must happen before the refresh() at the end: the old refreshers point at controls that are
    // about to be deleted.
    refreshers_.clear();
    // Records what the controls are made for, which setLayer() compares with the next layer and
    // kind.
    builtFor_ = layer_.id;
    builtKind_ = content_.kind;
    ++builds_;
    controls_ = new QWidget(this);
    auto* stack = new QVBoxLayout(controls_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    Build b{*this, controls_, stack};
    namespace LC = AdjustmentLayerChanges;
    using K = AdjustmentKey;
    using C = const AdjustmentLayerContent&;
    const auto hundredths = SliderRow::Format(ValueFormats::hundredths);
    const auto percent = SliderRow::Format(ValueFormats::hundredthsPercent);

    switch (content_.kind) {
        case AdjustmentKind::brightnessContrast:
            b.slider("Brightness", {-1, 1}, hundredths, "Brightness",
                     [](C c) { return c.adjustments.brightness; },
                     [](double v) { return LC::setAdjustment(K::brightness, v); });
            b.slider("Contrast", {-1, 1}, hundredths, "Contrast",
                     [](C c) { return c.adjustments.contrast; },
                     [](double v) { return LC::setAdjustment(K::contrast, v); });
            break;
        case AdjustmentKind::levels: {
            auto* levels = b.add(new LevelsControls(content_.adjustments.levels, [this](Levels l) {
                update("Levels", LC::setLevels(l));
            }, controls_));
            b.refresh([levels](C c) { levels->setLevels(c.adjustments.levels); });
            break;
        }
        // One curve editor serves all four channels; channel_ says which one it shows.
        case AdjustmentKind::curves: {
            auto* picker = b.add(new SegmentedControl(
                SegmentedControl::titled({"RGB", "Red", "Green", "Blue"}), channel_,
                [this](int channel) {
                    // Switching the channel changes nothing in the layer. The refresh() loads the
                    // other channel's points into the same curve editor.
                    channel_ = channel;
                    refresh();
                }, controls_));
            auto* curve = b.add(new CurveEditor(curveChannel(content_.adjustments.curves, channel_),
                                          [this](CurveEditor::Points points) {
                // channel_ is read when the points change, not when the editor is built, so an
                // edit goes to the channel picked at that moment.
                update("Curves", LC::setCurve(channel_, std::move(points)));
            }, controls_));
            curve->setFixedHeight(curveHeight);
            b.add(makeEditorNote("Drag the points; double-click resets the channel.",
                                 Theme::textSecondary(), controls_));
            b.refresh([this, picker, curve](C c) {
                picker->setSelected(channel_);
                curve->setPoints(curveChannel(c.adjustments.curves, channel_));
            });
            break;
        }
        case AdjustmentKind::exposure:
            b.slider("Exposure", {-3, 3}, ValueFormats::signedTwoDecimals, "Exposure",
                     [](C c) { return c.adjustments.exposure; },
                     [](double v) { return LC::setAdjustment(K::exposure, v); });
            // Gamma has no field of its own in this kind: it is read from the gamma of the levels.
            b.slider("Gamma", {0.2, 3}, ValueFormats::twoDecimals, "Gamma",
                     [](C c) { return c.adjustments.levels.gamma; },
                     [](double v) { return LC::setGamma(v); });
            break;
        case AdjustmentKind::vibrance:
            b.slider("Vibrance", {-1, 1}, hundredths, "Vibrance",
                     [](C c) { return c.adjustments.vibrance; },
                     [](double v) { return LC::setAdjustment(K::vibrance, v); });
            b.slider("Saturation", {-1, 1}, hundredths, "Saturation",
                     [](C c) { return c.adjustments.saturation; },
                     [](double v) { return LC::setAdjustment(K::saturation, v); });
            break;
        // Makes the controls of both modes at once and lets the refresher show those that apply.
        // With colorize on, these are the hue strip and the 0 to 1 saturation; with it off, the
        // hue in degrees and the saturation from -1 to 1. Lightness stays in both.
        case AdjustmentKind::hueSaturation: {
            auto* colorize = b.add(new Switch("Colorize", content_.colorize, [this](bool on) {
                update("Colorize", LC::setFlag(LC::Flag::colorize, on));
            }, Switch::Size::small, controls_));
            auto* hueStrip = b.add(new HueSlider(content_.colorizeHue, [this](double hue) {
                update("Hue", LC::setValue(LC::Value::colorizeHue, hue));
            }, controls_));
            auto* colorizeSaturation =
                b.slider("Saturation", {0, 1}, hundredths, "Saturation",
                         [](C c) { return c.colorizeSaturation; },
                         [](double v) { return LC::setValue(LC::Value::colorizeSaturation, v); });
            auto* hue = b.slider("Hue", {-180, 180}, ValueFormats::degrees, "Hue",
                                 [](C c) { return c.adjustments.hue; },
                                 [](double v) { return LC::setAdjustment(K::hue, v); });
            auto* saturation = b.slider("Saturation", {-1, 1}, hundredths, "Saturation",
                                        [](C c) { return c.adjustments.saturation; },
                                        [](double v) { return LC::setAdjustment(K::saturation, v); });
            b.slider("Lightness", {-1, 1}, hundredths, "Lightness", [](C c) { return c.lightness; },
                     [](double v) { return LC::setValue(LC::Value::lightness, v); });
            // Two rows carry the label "Saturation", so this one gets a name by which it can be
            // told apart.
            colorizeSaturation->setObjectName("colorizeSaturation");
            // Visibility follows the content and not the switch's click, so it is also right when
            // the flag changes from elsewhere. The lambda copies the widget pointers, as the
            // locals are gone when it runs.
            b.refresh([=](C c) {
                colorize->setOn(c.colorize);
                hueStrip->setValue(c.colorizeHue);
                hueStrip->setVisible(c.colorize);
                colorizeSaturation->setVisible(c.colorize);
                hue->setVisible(!c.colorize);
                saturation->setVisible(!c.colorize);
            });
            break;
        }
        case AdjustmentKind::colorBalance: {
            auto* picker = b.add(new SegmentedControl(
                SegmentedControl::titled({"Shadows", "Midtones", "Highlights"}), range_,
                [this](int range) {
                    // Only the view changes; the refresh() moves the three sliders to the values
                    // of the other range.
                    range_ = range;
                    refresh();
                }, controls_));
            const char* labels[] = {"Cyan – Red", "Magenta – Green", "Yellow – Blue"};
            // The three sliders are shared by the ranges. With range_ at 2, the slider with i = 1
            // reads highlights[1] and writes through setColorBalance(2, 1, v); after a switch to 0
            // the same slider works on shadows[1].
            for (int i = 0; i < 3; ++i)
                b.slider(QString::fromUtf8(labels[i]), {-1, 1}, hundredths, "Color Balance",
                         [this, i](C c) {
                             // 0 is shadows and 2 highlights, and whatever else is midtones, in
                             // the order of the picker's titles.
                             const auto& v = range_ == 0   ? c.colorBalance.shadows
                                             : range_ == 2 ? c.colorBalance.highlights
                                                           : c.colorBalance.midtones;
                             return v[static_cast<std::size_t>(i)];
                         },
                         [this, i](double v) { return LC::setColorBalance(range_, i, v); });
            b.toggle("Preserve luminosity", "Preserve luminosity",
                     [](C c) { return c.colorBalance.preserveLuminosity; },
                     [](bool on) { return LC::setFlag(LC::Flag::colorBalancePreserveLuminosity, on); });
            b.refresh([this, picker](C) { picker->setSelected(range_); });
            break;
        }
        case AdjustmentKind::blackWhite: {
            struct Weight {
                const char* label;
                LC::Value value;
                double BlackWhite::*field;
            };
            // Each row pairs the value to write with the member to read, so a wrong pairing would
            // make a slider move one colour and show another.
            for (const Weight& w : {Weight{"Reds", LC::Value::blackWhiteReds, &BlackWhite::reds},
                                    Weight{"Yellows", LC::Value::blackWhiteYellows, &BlackWhite::yellows},
                                    Weight{"Greens", LC::Value::blackWhiteGreens, &BlackWhite::greens},
                                    Weight{"Cyans", LC::Value::blackWhiteCyans, &BlackWhite::cyans},
                                    Weight{"Blues", LC::Value::blackWhiteBlues, &BlackWhite::blues},
                                    Weight{"Magentas", LC::Value::blackWhiteMagentas, &BlackWhite::magentas}}) {
                // Copied out of the loop's list, which is gone by the time the slider's callbacks
                // run.
                const auto field = w.field;
                const auto value = w.value;
                b.slider(w.label, {-2, 3}, hundredths, "Black & White",
                         [field](C c) { return c.blackWhite.*field; },
                         [value](double v) { return LC::setValue(value, v); });
            }
            auto* tintRow = b.add(new QWidget(controls_));
            auto* tintLine = new QHBoxLayout(tintRow);
            tintLine->setContentsMargins(0, 0, 0, 0);
            auto* tint = new CheckBox("Tint", tintRow);
            tint->setChecked(content_.blackWhite.tint.has_value());
            // The tint is an optional colour, and the box shows whether there is one. As in
            // toggle(), the box is set again from content_ after the click, so it never stays
            // ahead of the layer.
            connect(tint, &QAbstractButton::clicked, tint, [this, tint](bool on) {
                update("Tint", LC::setTint(on));
                const QSignalBlocker quiet(tint);
                tint->setChecked(content_.blackWhite.tint.has_value());
            });
            tintLine->addWidget(tint);
            tintLine->addStretch();
            // Without a tint the well still needs a colour to start with, so it takes the fixed
            // one; the refresher hides it until a tint exists.
            auto* well = new ColorWell(content_.blackWhite.tint.value_or(LC::fixedTint), [this](RGBA c) {
                update("Tint", LC::setTintColor(c));
            }, false, tintRow);
            tintLine->addWidget(well);
            auto* autoRow = new QHBoxLayout;
            auto* autoButton = new QuietButton("Auto", controls_);
            connect(autoButton, &QAbstractButton::clicked, this,
                    [this] { update("Auto", LC::autoBlackWhite()); });
            autoRow->addWidget(autoButton);
            autoRow->addStretch();
            stack->addLayout(autoRow);
            b.refresh([tint, well](C c) {
                {
                    const QSignalBlocker quiet(tint);
                    tint->setChecked(c.blackWhite.tint.has_value());
                }
                // The well is given a colour only when there is one. When the tint is switched off
                // it is hidden and keeps its last colour.
                well->setVisible(c.blackWhite.tint.has_value());
                if (c.blackWhite.tint) well->setColor(*c.blackWhite.tint);
            });
            break;
        }
        // The preset chips and the colour well edit the same colour, so picking in one shows up in
        // the other on the next refresh.
        case AdjustmentKind::photoFilter: {
            auto* chipsBox = b.add(new QWidget(controls_));
            auto* flow = new FlowLayout(6, chipsBox);
            flow->setContentsMargins(0, 0, 0, 0);
            std::vector<std::pair<Chip*, RGBA>> chips;
            for (const PhotoFilterPreset::Preset& preset : PhotoFilterPreset::presets()) {
                // A copy for the callbacks, and for the list the refresher compares with.
                const RGBA colour = preset.color;
                auto* chip = new Chip(fromView(preset.name), content_.photoFilter.color == colour,
                                      [this, colour] {
                    update("Photo Filter", LC::setPhotoFilterColor(colour));
                }, chipsBox);
                flow->addWidget(chip);
                chips.emplace_back(chip, colour);
            }
            auto* colourRow = b.add(new QWidget(controls_));
            auto* colourLine = new QHBoxLayout(colourRow);
            colourLine->setContentsMargins(0, 0, 0, 0);
            colourLine->addWidget(makeLabel("Color", Theme::body(), Theme::textSecondary(), colourRow));
            colourLine->addStretch();
            auto* well = new ColorWell(content_.photoFilter.color, [this](RGBA c) {
                update("Photo Filter", LC::setPhotoFilterColor(c));
            }, false, colourRow);
            colourLine->addWidget(well);
            b.slider("Density", {0, 1}, percent, "Density", [](C c) { return c.photoFilter.density; },
                     [](double v) { return LC::setValue(LC::Value::photoFilterDensity, v); });
            b.toggle("Preserve luminosity", "Preserve luminosity",
                     [](C c) { return c.photoFilter.preserveLuminosity; },
                     [](bool on) { return LC::setFlag(LC::Flag::photoFilterPreserveLuminosity, on); });
            b.refresh([chips, well](C c) {
                // A chip is lit when the layer's colour equals its own exactly, so a colour mixed
                // in the well that matches no preset leaves them all unlit.
                for (const auto& [chip, colour] : chips) chip->setSelected(c.photoFilter.color == colour);
                well->setColor(c.photoFilter.color);
            });
            break;
        }
        // Four sliders edit one output row at a time: the shares of red, green and blue, and a
        // constant. output_ picks the row, except in monochrome, where the red row is the one
        // used.
        case AdjustmentKind::channelMixer: {
            auto* outputRow = b.add(new QWidget(controls_));
            auto* outputLine = new QHBoxLayout(outputRow);
            outputLine->setContentsMargins(0, 0, 0, 0);
            outputLine->addWidget(makeLabel("Output", Theme::body(), Theme::textSecondary(), outputRow));
            auto* output = new PagePicker(outputRow);
            output->setObjectName("outputPicker");
            output->addItems({"Red", "Green", "Blue"});
            output->setCurrentIndex(output_);
            connect(output, &QComboBox::activated, this, [this](int index) {
                // activated() comes from a user's choice alone, so the refresher's
                // setCurrentIndex() doesn't lead back here.
                output_ = index;
                refresh();
            });
            outputLine->addWidget(output, 1);
            const char* labels[] = {"Red", "Green", "Blue", "Constant"};
            for (int i = 0; i < 4; ++i)
                b.slider(labels[i], {-2, 2}, percent, "Channel Mixer",
                         [this, i](C c) {
                             // With output_ at 2, the slider with i = 3 shows blue[3]; when
                             // monochrome is turned on it shows red[3], and output_ keeps its 2
                             // for when monochrome is turned off again.
                             const int row = c.channelMixer.monochrome ? 0 : output_;
                             const auto& v = row == 2   ? c.channelMixer.blue
                                             : row == 1 ? c.channelMixer.green
                                                        : c.channelMixer.red;
                             return v[static_cast<std::size_t>(i)];
                         },
                         [this, i](double v) {
                             // The row is chosen by the same rule as in the reader; if the two
                             // differed, a slider would write one row and show another.
                             return LC::setChannelMixer(content_.channelMixer.monochrome ? 0 : output_, i, v);
                         });
            b.toggle("Monochrome", "Monochrome", [](C c) { return c.channelMixer.monochrome; },
                     [](bool on) { return LC::setMonochrome(on); });
            b.refresh([this, output](C c) {
                const QSignalBlocker quiet(output);
                output->setCurrentIndex(output_);
                // In monochrome there is one row to edit, so the picker is disabled but still
                // shows the output it will return to.
                output->setEnabled(!c.channelMixer.monochrome);
            });
            break;
        }
        case AdjustmentKind::selectiveColor: {
            auto* familyRow = b.add(new QWidget(controls_));
            auto* familyLine = new QHBoxLayout(familyRow);
            familyLine->setContentsMargins(0, 0, 0, 0);
            familyLine->addWidget(makeLabel("Colors", Theme::body(), Theme::textSecondary(), familyRow));
            auto* families = new PagePicker(familyRow);
            families->setObjectName("familyPicker");
            // The position in this list is cast to and from the family, so the names must stay in
            // the order of the enumerators. The first letter is raised for display, which needs
            // each name to be non-empty.
            for (std::string_view raw : EnumNames<SelectiveColorFamily>::values) {
                QString name = fromView(raw);
                name[0] = name[0].toUpper();
                families->addItem(name);
            }
            families->setCurrentIndex(static_cast<int>(family_));
            connect(families, &QComboBox::activated, this, [this](int index) {
                family_ = static_cast<SelectiveColor::Family>(index);
                // Loads the picked family's shifts into the same four sliders.
                refresh();
            });
            familyLine->addWidget(families, 1);
            const char* labels[] = {"Cyan", "Magenta", "Yellow", "Black"};
            for (int i = 0; i < 4; ++i)
                b.slider(labels[i], {-1, 1}, percent, "Selective Color",
                         [this, i](C c) {
                             // Families without an entry in the map count as unshifted and read 0.
                             // Looking one up with find() adds no entry.
                             const auto found = c.selectiveColor.shifts.find(family_);
                             return found == c.selectiveColor.shifts.end()
                                        ? 0.0
                                        : found->second[static_cast<std::size_t>(i)];
                         },
                         [this, i](double v) { return LC::setSelectiveShift(family_, i, v); });
            b.refresh([this, families](C) {
                const QSignalBlocker quiet(families);
                families->setCurrentIndex(static_cast<int>(family_));
            });
            break;
        }
        // There is nothing to set, so this kind registers no refresher and shows just a note.
        case AdjustmentKind::invert:
            b.add(makeEditorNote("Every colour under this layer is turned into its opposite.",
                                 Theme::textSecondary(), controls_));
            break;
        case AdjustmentKind::posterize:
            // The slider works in doubles, and setPosterizeLevels() gets the value as it comes.
            // The range starts at 2, the fewest levels that still leave a difference.
            b.slider("Levels", {2, 32}, ValueFormats::whole, "Posterize",
                     [](C c) { return c.posterizeLevels; },
                     [](double v) { return LC::setPosterizeLevels(v); });
            break;
        case AdjustmentKind::threshold:
            b.slider("Threshold level", {0.004, 1}, ValueFormats::levelsRounded, "Threshold",
                     [](C c) { return c.threshold; },
                     [](double v) { return LC::setValue(LC::Value::threshold, v); });
            break;
        case AdjustmentKind::gradientMap: {
            // The control hands over its whole list of stops on a change, and the refresher gives
            // it the whole list back.
            auto* map = b.add(new GradientMapControls(content_.gradient, [this](std::vector<GradientStop> stops) {
                update("Gradient Map", LC::setGradient(std::move(stops)));
            }, controls_));
            b.refresh([map](C c) { map->setStops(c.gradient); });
            break;
        }
        // The largest set: three titled groups of sliders, then the colour mixer and the grading.
        // They work on the same adjustments fields as the simpler kinds; exposure, for example, is
        // read from one place in both.
        case AdjustmentKind::cameraRaw: {
            struct Group {
                const char* title;
                std::vector<AdjustmentKey> keys;
            };
            for (const Group& group : {Group{"Light", {K::exposure, K::contrast, K::highlights, K::shadows, K::whites, K::blacks}},
                                       Group{"Color", {K::temperature, K::tint, K::vibrance, K::saturation}},
                                       Group{"Effects", {K::clarity, K::sharpen, K::vignette, K::grain}}}) {
                b.add(new SectionTitle(group.title, std::nullopt, controls_));
                for (AdjustmentKey key : group.keys) {
                    const QString title = fromView(getTitle(key));
                    // The key is all a row needs: it gives the title, the range, the field to read
                    // through getKeyPath() and the change to send. Adding a key to a group is
                    // therefore enough for a new row, as long as cameraRawRange() has the right
                    // range for it. Exposure alone shows a signed number with two decimals.
                    b.slider(title, cameraRawRange(key),
                             key == K::exposure ? SliderRow::Format(ValueFormats::signedTwoDecimals) : hundredths,
                             title.toStdString(), [key](C c) { return c.adjustments.*getKeyPath(key); },
                             [key](double v) { return LC::setAdjustment(key, v); });
                }
            }
            b.add(makeEditorDivider(controls_));
            auto* mixer = b.add(new ColorMixerControls(content_.adjustments.mixer, [this](ColorMixer m) {
                update("Color Mixer", LC::setMixer(std::move(m)));
            }, controls_));
            b.add(makeEditorDivider(controls_));
            auto* grading = b.add(new ColorGradingControls(content_.adjustments.grading, [this](ColorGrading g) {
                update("Color Grading", LC::setGrading(std::move(g)));
            }, controls_));
            // The sliders above have registered their own refreshers; these two controls take
            // their whole value at once.
            b.refresh([mixer, grading](C c) {
                mixer->setMixer(c.adjustments.mixer);
                grading->setGrading(c.adjustments.grading);
            });
            break;
        }
    }
    // Index 1 lies between the header at 0 and the note on the layer's reach, which moves to 2.
    // The old controls were taken out of the column first, so the index is right on each rebuild.
    column_->insertWidget(1, controls_);
    // Needed even though the controls started from content_: it sets the header's texts and the
    // visibility and enabled states that just the refreshers decide.
    refresh();
}

}  // namespace pelmora

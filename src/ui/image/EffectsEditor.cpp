/*
 * Builds a column of filter, effect and corner controls for one layer, once, in the constructor;
 * from then on refresh() only shows, hides and fills those widgets from layer_, the editor's own
 * copy. User input does not write to that copy. It leaves as an EffectChanges change through the
 * LayerEditing callbacks: sliders and colour wells use live(), single choices use edit(). A
 * changed layer comes back through setLayer(), which replaces the copy and refreshes. The slider
 * rows are all registered with watch_, which is told to cut them when the editor hides, is
 * destroyed or gets another layer.
 */
#include "ui/image/EffectsEditor.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/ui/InterfaceFonts.h"
#include "render/FilterLooks.h"
#include "ui/image/EditorParts.h"
#include "ui/image/SliderDragWatch.h"
#include "ui/kit/Controls.h"
#include "ui/kit/MenuText.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ValueFormats.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString effectText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Channels are clamped to 0 to 1 before they reach Qt, so a stored 1.3 paints as 1.0 and -0.2 as
// 0.
QColor effectColour(const RGBA& c) {
    return QColor::fromRgbF(static_cast<float>(std::clamp(c.r, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.g, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.b, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.a, 0.0, 1.0)));
}

// A pop-up picker that lets the wheel scroll the column it stands in.
class EffectPicker : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // An ignored event goes on to the parent widget. QComboBox itself would take the wheel to step
    // through its items, and so change the layer while the user only meant to scroll.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

// The gradient overlay's stops, evenly spaced from the leading to the trailing edge in a
// capsule 14 points high (their locations are not used).
class GradientStopsBar : public QWidget {
public:
    explicit GradientStopsBar(QWidget* parent) : QWidget(parent) {
        setFixedHeight(14);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName("gradientBar");
    }
    void setStops(std::vector<GradientStop> stops) {
        // refresh() passes the stops in after each layer change, so equal stops return here
        // without a repaint.
        if (stops == stops_) return;
        stops_ = std::move(stops);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        QLinearGradient paint(box.topLeft(), box.topRight());
        // One stop fills the capsule with a flat colour. It has a branch of its own because the
        // spacing below divides by the count less one, which would be zero.
        if (stops_.size() == 1) {
            paint.setColorAt(0, effectColour(stops_.front().color));
            paint.setColorAt(1, effectColour(stops_.front().color));
        }
        // Stop i of n sits at i / (n - 1), so three stops land at 0, 0.5 and 1 whatever their
        // stored locations. Without stops the loop does nothing and a faint white fill is used
        // instead.
        for (std::size_t i = 0; stops_.size() > 1 && i < stops_.size(); ++i)
            paint.setColorAt(static_cast<double>(i) / static_cast<double>(stops_.size() - 1),
                             effectColour(stops_[i].color));
        p.fillPath(capsule, stops_.empty() ? QBrush(whiteAt(0.06)) : QBrush(paint));
    }

private:
    std::vector<GradientStop> stops_;
};

QLabel* makeRowLabel(const QString& text, QWidget* parent) {
    return makeLabel(text, Theme::body(), Theme::textSecondary(), parent);
}

}  // namespace

// The order of the sections from top to bottom. The constructor builds from this list and
// refresh() walks it with at() on the maps that buildSection() fills, so both have to use the same
// list: a kind that was never built would make at() throw.
const std::vector<EffectKind>& EffectsEditor::sectionOrder() {
    using K = EffectKind;
    static const std::vector<EffectKind> order{K::shadow,          K::outline, K::innerShadow, K::innerGlow,
                                               K::colorOverlay,    K::gradientOverlay, K::bevel,
                                               K::glow,            K::chromaKey,       K::duotone};
    return order;
}

// Decides for the filter block, the corner slider and the duotone section alike, so a change here
// moves all three.
bool EffectsEditor::showsLook(const Layer& layer) {
    return !layer.isGroupLayer() && !layer.isAdjustmentLayer();
}

// Says whether a kind is offered for this sort of layer, not whether the effect is on. Chroma key
// is limited to image and video layers; kinds not named here are offered on every layer.
bool EffectsEditor::showsSection(const Layer& layer, EffectKind kind) {
    if (kind == EffectKind::chromaKey)
        return layer.isImageLayer() || layer.content.is<LayerContent::Video>();
    if (kind == EffectKind::duotone) return showsLook(layer);
    return true;
}

// The name handed to live() for slider and colour steps; the section's switch uses getTitle()
// instead. The results are string literals, so the views that the callbacks capture stay valid for
// as long as the widgets live. The last return is reached only by a value outside the listed
// kinds.
std::string_view EffectsEditor::liveName(EffectKind kind) {
    switch (kind) {
        case EffectKind::shadow: return "Shadow";
        case EffectKind::outline: return "Outline";
        case EffectKind::innerShadow: return "Inner shadow";
        case EffectKind::innerGlow: return "Inner glow";
        case EffectKind::colorOverlay: return "Color overlay";
        case EffectKind::gradientOverlay: return "Gradient overlay";
        case EffectKind::bevel: return "Bevel";
        case EffectKind::glow: return "Glow";
        case EffectKind::chromaKey: return "Chroma key";
        case EffectKind::duotone: return "Duotone";
    }
    return "Effects";
}

// Half the shorter side, the radius at which that side is fully round: a 300 by 80 frame gives 40.
// It is at least 1, so the slider's range from 0 never collapses; a 1 by 1 frame gives 1 rather
// than 0.5, and so does a half that is not finite.
double EffectsEditor::cornerLimit(const Layer& layer) {
    const double half = std::min(layer.frame.width(), layer.frame.height()) / 2;
    return std::isfinite(half) ? std::max(half, 1.0) : 1.0;
}

EffectsEditor::EffectsEditor(const Layer& layer, LayerEditing editing, QWidget* parent)
    : QWidget(parent), layer_(layer), editing_(std::move(editing)) {
    setObjectName("effectsEditor");
    // Made before any row, because buildLook() and addSlider() register their sliders with it. It
    // takes the callback from editing_, as the parameter of the constructor has already been moved
    // from.
    watch_ = new SliderDragWatch(editing_.end, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    buildLook(column);
    for (EffectKind kind : sectionOrder()) buildSection(column, kind);
    // This slider belongs to no effect and is not in rows_, so refresh() sets its range and value
    // by hand. The upper end depends on the frame and is computed anew there.
    corners_ = new SliderRow(
        "Rounded corners", layer_.cornerRadius, {0, cornerLimit(layer_)},
        [this](double v) { live(corners_, "Corners", EffectChanges::setCornerRadius(v)); }, [] {},
        &ValueFormats::wholeTruncated, this);
    corners_->setObjectName("cornerRow");
    watch_->watch(corners_);
    column->addWidget(corners_);
    // Comes last because it reaches into every widget built above; until now the switches are off
    // and the sliders hold placeholder values.
    refresh();
}

// Done in the destructor's body, while editing_ and the rows still exist; the child widgets are
// deleted only later, by the QWidget and QObject destructors.
EffectsEditor::~EffectsEditor() { watch_->cutAll(true); }

void EffectsEditor::buildLook(QVBoxLayout* column) {
    lookBlock_ = new QWidget(this);
    lookBlock_->setObjectName("lookBlock");
    auto* stack = new QVBoxLayout(lookBlock_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(new SectionTitle("Filter", std::nullopt, lookBlock_));
    look_ = new EffectPicker(lookBlock_);
    look_->setObjectName("lookPicker");
    look_->setAccessibleName("Filter");
    look_->setFocusPolicy(Qt::NoFocus);
    // "None" has to stay the first entry, as refresh() falls back to index 0 when the layer's
    // filter is not in the list.
    look_->addItem("None", QString());
    for (const FilterLook& look : FilterLook::all())
        look_->addItem(makeMenuText(look.name), QString::fromStdString(look.id));
    // activated comes only from a choice by the user, not from setCurrentIndex(), so refresh()
    // cannot start an edit through it.
    connect(look_, &QComboBox::activated, this, [this](int index) {
        edit("Filter", EffectChanges::setLook(look_->itemData(index).toString().toStdString()));
        refresh();  // a refused edit shows the stored look again
    });
    stack->addWidget(look_);
    intensity_ = new SliderRow(
        "Intensity", 1, {0, 1},
        [this](double v) { live(intensity_, "Filter strength", EffectChanges::setLookIntensity(v)); }, [] {},
        &formatPercent, lookBlock_);
    intensity_->setObjectName("lookIntensity");
    watch_->watch(intensity_);
    stack->addWidget(intensity_);
    stack->addWidget(makeEditorDivider(lookBlock_));
    column->addWidget(lookBlock_);
}

// Makes one slider bound to one effect value and records it in rows_, from which refresh() fills
// it; the starting 0 is only a placeholder, even where the range begins above it. The parent
// widget is taken from the layout, so the layout passed in must already belong to a widget.
SliderRow* EffectsEditor::addSlider(QVBoxLayout* stack, EffectKind kind, const QString& label,
                                    EffectValue value, double lower, double upper,
                                    std::string (*format)(double)) {
    const std::string_view name = liveName(kind);
    auto* made = new SliderRow(
        label, 0, {lower, upper},
        [this, name, value](double v) { live(rows_.at(value), name, EffectChanges::setValue(value, v)); },
        [] {}, format, stack->parentWidget());
    made->setObjectName(QStringLiteral("effectRow-") + effectText(getRawValue(kind)) + "-" + label);
    rows_[value] = made;
    watch_->watch(made);
    stack->addWidget(made);
    return made;
}

// Makes a colour button and records it in wells_ for refresh(). The caller places it in a layout.
// One section can have several wells, such as the two ends of the gradient, so the object name
// ends in the number of the colour as well as naming the kind.
ColorWell* EffectsEditor::makeWell(EffectKind kind, EffectColor color, bool opacity, QWidget* parent) {
    const std::string_view name = liveName(kind);
    auto* well = new ColorWell(
        RGBA{}, [this, name, color](RGBA picked) { live(nullptr, name, EffectChanges::setColor(color, picked)); },
        opacity, parent);
    well->setObjectName(QStringLiteral("effectWell-") + effectText(getRawValue(kind)) + "-" +
                        QString::number(static_cast<int>(color)));
    wells_[color] = well;
    return well;
}

QWidget* EffectsEditor::addColorRow(QVBoxLayout* stack, EffectKind kind, const QString& label,
                                    EffectColor color, bool opacity) {
    auto* row = new QWidget(stack->parentWidget());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(makeRowLabel(label, row));
    line->addStretch(1);
    line->addWidget(makeWell(kind, color, opacity, row));
    stack->addWidget(row);
    return row;
}

// Serves both overlays; the flag picks which one is edited and is captured by the callback.
// Entries are added in the order of allCases, and the chosen index is read back through the same
// list. refresh() selects by the enum's number, so those numbers must match the positions in that
// list.
QComboBox* EffectsEditor::makeBlendPicker(bool gradient, QWidget* parent) {
    auto* picker = new EffectPicker(parent);
    picker->setObjectName(gradient ? "gradientBlend" : "overlayBlend");
    picker->setAccessibleName("Blend");
    picker->setFocusPolicy(Qt::NoFocus);
    for (BlendMode mode : allCases<BlendMode>()) picker->addItem(makeMenuText(getTitle(mode)));
    connect(picker, &QComboBox::activated, this, [this, gradient](int index) {
        const auto modes = allCases<BlendMode>();
        if (index >= 0 && static_cast<std::size_t>(index) < modes.size())
            edit("Overlay blend", EffectChanges::setOverlayBlend(gradient, modes[static_cast<std::size_t>(index)]));
        // Puts the picker back to the blend stored in layer_ if the edit was not taken up.
        refresh();
    });
    return picker;
}

// Builds a section as a switch above a separate widget with the controls. They are kept apart so
// that refresh() can hide the controls of an effect that is off and still leave the switch to turn
// it on.
void EffectsEditor::buildSection(QVBoxLayout* column, EffectKind kind) {
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("effectSection-") + effectText(getRawValue(kind)));
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    const QString title = effectText(getTitle(kind));
    auto* toggle = new Switch(
        title, false, [this, kind, title](bool on) { edit(title.toStdString(), EffectChanges::setEnabled(kind, on)); },
        Switch::Size::small, section);
    toggle->setFont(makeInterfaceFont(13, QFont::DemiBold));
    stack->addWidget(toggle);
    auto* controls = new QWidget(section);
    // The layout is installed on controls straight away, because addSlider() and addColorRow() ask
    // it for their parent widget.
    auto* inner = new QVBoxLayout(controls);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(12);
    using V = EffectValue;
    using C = EffectColor;
    const auto whole = &ValueFormats::wholeTruncated;
    switch (kind) {
        case EffectKind::shadow:
            addColorRow(inner, kind, "Color", C::shadow, true);
            addSlider(inner, kind, "Blur", V::shadowBlur, 0, 120, whole);
            addSlider(inner, kind, "Offset X", V::shadowOffsetX, -120, 120, whole);
            addSlider(inner, kind, "Offset Y", V::shadowOffsetY, -120, 120, whole);
            break;
        case EffectKind::outline: {
            addColorRow(inner, kind, "Color", C::outline, true);
            addSlider(inner, kind, "Width", V::outlineWidth, 1, 60, whole);
            // A bare row layout has no parent widget until it is added to inner, so widgets placed
            // in such rows are given controls as their parent explicitly.
            auto* row = new QHBoxLayout;
            row->addWidget(makeRowLabel("Position", controls));
            position_ = new SegmentedControl(
                SegmentedControl::titled({"Outside", "Center", "Inside"}), 0,
                [this](int index) {
                    // The three titles stand for the StrokePosition cases in order, index 0 being
                    // the first. An index outside the list makes no edit, and the refresh then
                    // shows the stored position again.
                    const auto positions = allCases<StrokePosition>();
                    if (index >= 0 && static_cast<std::size_t>(index) < positions.size())
                        edit("Stroke position",
                             EffectChanges::setOutlinePosition(positions[static_cast<std::size_t>(index)]));
                    refresh();
                },
                controls);
            position_->setObjectName("outlinePosition");
            row->addWidget(position_, 1);
            inner->addLayout(row);
            break;
        }
        case EffectKind::innerShadow:
            addColorRow(inner, kind, "Color", C::innerShadow, true);
            addSlider(inner, kind, "Size", V::innerShadowBlur, 0, 80, whole);
            addSlider(inner, kind, "Offset X", V::innerShadowOffsetX, -60, 60, whole);
            addSlider(inner, kind, "Offset Y", V::innerShadowOffsetY, -60, 60, whole);
            break;
        case EffectKind::innerGlow:
            addColorRow(inner, kind, "Color", C::innerGlow, true);
            addSlider(inner, kind, "Size", V::innerGlowSize, 1, 120, whole);
            addSlider(inner, kind, "Intensity", V::innerGlowIntensity, 0, 1, &formatPercent);
            break;
        case EffectKind::colorOverlay: {
            auto* row = new QHBoxLayout;
            overlayBlend_ = makeBlendPicker(false, controls);
            // The stretch of 1 gives the picker the spare width and leaves the well at its own
            // size.
            row->addWidget(overlayBlend_, 1);
            row->addWidget(makeWell(kind, C::colorOverlay, true, controls));
            inner->addLayout(row);
            addSlider(inner, kind, "Opacity", V::colorOverlayOpacity, 0, 1, &formatPercent);
            break;
        }
        case EffectKind::gradientOverlay: {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(makeWell(kind, C::gradientFirst, true, controls));
            gradientBar_ = new GradientStopsBar(controls);
            row->addWidget(gradientBar_, 1);
            row->addWidget(makeWell(kind, C::gradientLast, true, controls));
            inner->addLayout(row);
            addSlider(inner, kind, "Angle", V::gradientOverlayAngle, 0, 360, &ValueFormats::degrees);
            gradientBlend_ = makeBlendPicker(true, controls);
            inner->addWidget(gradientBlend_);
            addSlider(inner, kind, "Opacity", V::gradientOverlayOpacity, 0, 1, &formatPercent);
            break;
        }
        case EffectKind::bevel: {
            bevelStyle_ = new SegmentedControl(
                SegmentedControl::titled({"Inner bevel", "Emboss"}), 0,
                [this](int index) {
                    // Segment 1 is "Emboss" and segment 0 "Inner bevel"; refresh() uses the same
                    // mapping the other way round.
                    edit("Bevel style", EffectChanges::setBevelEmboss(index == 1));
                    refresh();
                },
                controls);
            bevelStyle_->setObjectName("bevelStyle");
            inner->addWidget(bevelStyle_);
            addSlider(inner, kind, "Size", V::bevelSize, 1, 60, whole);
            addSlider(inner, kind, "Depth", V::bevelDepth, 0.1, 3, &formatPercent);
            addSlider(inner, kind, "Light angle", V::bevelAngle, 0, 360, &ValueFormats::degrees);
            auto* row = new QHBoxLayout;
            row->addWidget(makeRowLabel("Highlight", controls));
            row->addWidget(makeWell(kind, C::bevelHighlight, true, controls));
            row->addStretch(1);
            row->addWidget(makeRowLabel("Shadow", controls));
            row->addWidget(makeWell(kind, C::bevelShadow, true, controls));
            inner->addLayout(row);
            break;
        }
        case EffectKind::glow:
            addColorRow(inner, kind, "Color", C::glow, true);
            addSlider(inner, kind, "Radius", V::glowRadius, 2, 150, whole);
            addSlider(inner, kind, "Intensity", V::glowIntensity, 0, 1, &ValueFormats::hundredths);
            break;
        case EffectKind::chromaKey: {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(makeRowLabel("Key color", controls));
            row->addStretch(1);
            // The chips are shortcuts that set the same colour as the well beside them, but as a
            // single edit rather than live steps.
            greenChip_ = new Chip("Green", false, [this] {
                edit("Chroma key", EffectChanges::setColor(EffectColor::chromaKey, EffectChanges::greenKey));
            }, controls);
            blueChip_ = new Chip("Blue", false, [this] {
                edit("Chroma key", EffectChanges::setColor(EffectColor::chromaKey, EffectChanges::blueKey));
            }, controls);
            row->addWidget(greenChip_);
            row->addWidget(blueChip_);
            // The only well made with false for its opacity argument.
            row->addWidget(makeWell(kind, C::chromaKey, false, controls));
            inner->addLayout(row);
            addSlider(inner, kind, "Strength", V::chromaKeyStrength, 0, 1, &ValueFormats::hundredthsTruncated);
            addSlider(inner, kind, "Soft edge", V::chromaKeySoftness, 0, 1, &ValueFormats::hundredthsTruncated);
            addSlider(inner, kind, "Spill", V::chromaKeySpill, 0, 1, &ValueFormats::hundredthsTruncated);
            break;
        }
        case EffectKind::duotone: {
            auto* row = new QHBoxLayout;
            row->addWidget(makeRowLabel("Shadows", controls));
            row->addWidget(makeWell(kind, C::duotoneDark, true, controls));
            row->addStretch(1);
            row->addWidget(makeRowLabel("Glow", controls));
            row->addWidget(makeWell(kind, C::duotoneLight, true, controls));
            inner->addLayout(row);
            break;
        }
    }
    stack->addWidget(controls);
    // refresh() reads these three maps with at(), so each kind in sectionOrder() needs its entries
    // before the first refresh.
    sections_[kind] = section;
    switches_[kind] = toggle;
    controls_[kind] = controls;
    column->addWidget(section);
}

// The path for input that arrives in many small steps. A step from a row that the watch no longer
// allows is dropped before it reaches the layer, and is not noted either. The note comes after the
// change has been sent, so the watch hears only of steps that got through.
void EffectsEditor::live(SliderRow* row, std::string_view name, const LayerEditing::Change& change) {
    if (row && !watch_->allows(row)) return;
    if (editing_.live) editing_.live(name, change);
    watch_->noteLiveStep();
}

// The path for a choice that is complete in one step, so the drag watch is not involved. An empty
// callback is skipped here, as it is in live().
void EffectsEditor::edit(std::string_view name, const LayerEditing::Change& change) {
    if (editing_.edit) editing_.edit(name, change);
}

void EffectsEditor::setLayer(const Layer& layer) {
    // Compared before the copy is replaced, since afterwards the two ids would be equal. An update
    // of the same layer, such as the result of a drag's own step, must not cut that drag.
    const bool otherLayer = layer.id != layer_.id;
    layer_ = layer;
    // A held slider must not go on writing to a layer it was not dragged for.
    if (otherLayer) watch_->cutAll(false);
    refresh();
}

// Brings all widgets in line with layer_ and may be called at any time after construction.
// Controls of an effect that the layer lacks are mostly left with their last values, since they
// are hidden anyway.
void EffectsEditor::refresh() {
    const Effects& e = layer_.effects;
    lookBlock_->setVisible(showsLook(layer_));
    {
        // Keeps the picker quiet while it is set from code; the braces end the blocking as soon as
        // the index is in place. A filter id without an entry shows as "None".
        const QSignalBlocker quiet(look_);
        const QString current = layer_.filter ? QString::fromStdString(layer_.filter->id) : QString();
        const int index = look_->findData(current);
        look_->setCurrentIndex(index >= 0 ? index : 0);
    }
    intensity_->setVisible(layer_.filter.has_value());
    if (layer_.filter) intensity_->setValue(layer_.filter->intensity);

    // Two separate tests: the kind of layer decides whether the section is seen at all, and the
    // presence of the effect decides the switch and whether its controls are open.
    for (EffectKind kind : sectionOrder()) {
        sections_.at(kind)->setVisible(showsSection(layer_, kind));
        const bool on = EffectChanges::has(e, kind);
        switches_.at(kind)->setOn(on);
        controls_.at(kind)->setVisible(on);
    }
    // A value that cannot be read from the effects leaves its row untouched instead of forcing it
    // to zero.
    for (const auto& [value, row] : rows_)
        if (const std::optional<double> v = EffectChanges::read(e, value)) row->setValue(*v);
    for (const auto& [color, well] : wells_) {
        if (const std::optional<RGBA> c = EffectChanges::read(e, color)) {
            well->setColor(*c);
        } else if (color == EffectColor::gradientFirst || color == EffectColor::gradientLast) {
            // A gradient without stops shows black and white.
            well->setColor(color == EffectColor::gradientFirst ? RGBA{0, 0, 0, 1} : RGBA{1, 1, 1, 1});
        }
    }
    // The enum's number is used as the segment index, so the cases of StrokePosition must keep the
    // order of the titles given in buildSection().
    if (e.outline) position_->setSelected(static_cast<int>(e.outline->getResolvedPosition()));
    if (e.colorOverlay) {
        const QSignalBlocker quiet(overlayBlend_);
        overlayBlend_->setCurrentIndex(static_cast<int>(e.colorOverlay->blend));
    }
    if (e.gradientOverlay) {
        const QSignalBlocker quiet(gradientBlend_);
        gradientBlend_->setCurrentIndex(static_cast<int>(e.gradientOverlay->blend));
        // The cast holds because buildSection() is where gradientBar_ is set, and it makes a
        // GradientStopsBar.
        static_cast<GradientStopsBar*>(gradientBar_)->setStops(e.gradientOverlay->stops);
    }
    if (e.bevel) bevelStyle_->setSelected(e.bevel->emboss ? 1 : 0);
    if (e.chromaKey) {
        // The match is exact, so a colour picked in the well that differs even slightly from both
        // constants leaves both chips unselected.
        greenChip_->setSelected(e.chromaKey->color == EffectChanges::greenKey);
        blueChip_->setSelected(e.chromaKey->color == EffectChanges::blueKey);
    }
    corners_->setVisible(showsLook(layer_));
    // The range goes before the value, so that the radius is set against the present frame's limit
    // and not the previous one. If a frame grows from 80 to 200 on its shorter side, the limit
    // rises from 40 to 100 first, and a radius of 70 then fits.
    corners_->setRange({0, cornerLimit(layer_)});
    corners_->setValue(layer_.cornerRadius);
    // A row that went away with its effect (an undo during a drag) lets go.
    watch_->cutHidden();
}

// Hiding the whole editor cuts the rows just as destroying it does, so a drag does not stay open
// behind a panel that is no longer seen.
void EffectsEditor::hideEvent(QHideEvent* event) {
    watch_->cutAll(true);
    QWidget::hideEvent(event);
}

}  // namespace pelmora

#pragma once
// The inspector of one adjustment layer: the kind's symbol and title with "Reset", the
// controls of the layer's kind, and the sentence saying what the layer changes. Every change
// goes live through ProjectEditor::adjustLayerLive (a quick run of changes is one undo entry
// named after its first). The controls are built for the layer's id and kind and rebuilt only
// when these change (later, when the user is holding a control); otherwise a new value is
// written into them in place. The picker states (curve channel, colour balance range, mixer
// output, selective colour family) are the view's own.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "editor/AdjustmentChanges.h"
#include "model/AdjustmentLayerContent.h"
#include "model/Layer.h"

class QLabel;
class QVBoxLayout;

namespace pelmora {

class AccentLink;
class DeferredRebuild;
class ProjectEditor;

class AdjustmentLayerEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr int curveHeight = 190;

    AdjustmentLayerEditor(ProjectEditor& editor, const Layer& layer,
                          const AdjustmentLayerContent& content, QWidget* parent = nullptr);

    // "Changes everything under it", the layer's place, ". Mask it to limit where.".
    static std::string scopeSentence(const Layer& layer);

    // The host's current layer and its content.
    void setLayer(const Layer& layer, const AdjustmentLayerContent& content);
    const AdjustmentLayerContent& content() const { return content_; }

    // The one edit path: a live change of this layer's content.
    void update(std::string_view name, const AdjustmentLayerChanges::Change& change);
    // "Reset <title>": the whole content back to its kind's defaults.
    void reset();

    int channel() const { return channel_; }
    int range() const { return range_; }
    int output() const { return output_; }
    SelectiveColor::Family family() const { return family_; }

    AccentLink* resetButton() const { return reset_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* scopeLabel() const { return scope_; }
    // The controls of the kind on show (rebuilt with the kind).
    QWidget* kindControls() const { return controls_; }
    // How many times the kind's controls were built.
    int buildCount() const { return builds_; }

private:
    struct Build;
    void rebuild();
    void refresh();

    QPointer<ProjectEditor> editor_;
    Layer layer_;
    AdjustmentLayerContent content_;
    int channel_ = 0;
    int range_ = 1;
    SelectiveColor::Family family_ = SelectiveColor::Family::reds;
    int output_ = 0;

    QVBoxLayout* column_;
    QWidget* symbol_;
    QLabel* title_;
    AccentLink* reset_;
    QLabel* scope_;
    QWidget* controls_ = nullptr;
    Uuid builtFor_;
    AdjustmentKind builtKind_ = AdjustmentKind::brightnessContrast;
    std::vector<std::function<void(const AdjustmentLayerContent&)>> refreshers_;
    DeferredRebuild* gate_;
    int builds_ = 0;
};

}  // namespace pelmora

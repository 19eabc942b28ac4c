#include "ui/montage/inspector/EffectsTabEditor.h"

#include <QVBoxLayout>

#include "ui/image/EffectsEditor.h"
#include "ui/image/FilterStrip.h"

namespace pelmora {

bool EffectsTabEditor::showsLooks(const Clip& clip) {
    return clip.layer.isImageLayer() || clip.layer.content.is<LayerContent::Video>();
}

void EffectsTabEditor::install() {
    InspectorEditors::install(
        std::string(tabID), {{}, [](ProjectEditor&, const Clip& clip, const LayerEditing& editing,
                                    QWidget* parent) -> InspectorEditor* {
                                 return new EffectsTabEditor(clip, editing, parent);
                             }});
}

EffectsTabEditor::EffectsTabEditor(const Clip& clip, const LayerEditing& editing, QWidget* parent)
    : InspectorEditor(parent) {
    setObjectName("effectsTab");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    // The strip is made with the clip: the inspector makes the tab again for another kind of
    // content, so a clip keeps or lacks the strip for as long as this editor lives.
    if (showsLooks(clip)) {
        looks_ = new FilterStrip(clip.layer, editing, this);
        stack->addWidget(looks_);
    }
    effects_ = new EffectsEditor(clip.layer, editing, this);
    stack->addWidget(effects_);
}

void EffectsTabEditor::refresh(const Clip& clip) {
    if (looks_) looks_->setLayer(clip.layer);
    effects_->setLayer(clip.layer);
}

}  // namespace pelmora

#pragma once
// The clip inspector's "effects" tab ("Effects" for a text clip, "Filters" for the others): the
// one-tap looks of a picture or a video (FilterStrip) above the effects column of the clip's
// layer (EffectsEditor); any other clip shows the effects column alone. Both write through the
// inspector's LayerEditing, so a change reaches every selected clip.

#include <string_view>

#include "ui/montage/inspector/InspectorEditors.h"

namespace pelmora {

class EffectsEditor;
class FilterStrip;

class EffectsTabEditor : public InspectorEditor {
    Q_OBJECT

public:
    static constexpr std::string_view tabID = "effects";

    EffectsTabEditor(const Clip& clip, const LayerEditing& editing, QWidget* parent = nullptr);

    // Whether the clip's layer shows the looks strip above the effects.
    static bool showsLooks(const Clip& clip);
    // Installs this editor as the tab's, for every clip.
    static void install();

    void refresh(const Clip& clip) override;
    FilterStrip* looks() const { return looks_; }
    EffectsEditor* effects() const { return effects_; }

private:
    FilterStrip* looks_ = nullptr;
    EffectsEditor* effects_;
};

}  // namespace pelmora

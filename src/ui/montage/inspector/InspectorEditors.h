#pragma once
// The editors the clip inspector's tabs host, and which tabs a clip shows. The full table of
// tabs per kind of content is fixed; a tab shows only once its editor is installed here and
// that editor takes the clip, so no tab leads nowhere. "base" edits any tab id without an
// editor of its own.
//
// An editor is made for one clip and kept while the tab, the clip and its kind of content stay
// the same: every later change of the project, the selection or the playhead comes to
// `refresh`, which updates the controls in place (a slider being dragged keeps its drag).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QVBoxLayout>
#include <QWidget>

#include "editor/LayerEditing.h"
#include "model/Clip.h"
#include "ui/montage/inspector/InspectorTabs.h"

namespace pelmora {

class ProjectEditor;

class InspectorEditor : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    // The clip as the inspector shows it now (same id and kind of content as at the making).
    virtual void refresh(const Clip& clip) = 0;
    // The section carrying an anchor id, shown now; null when there is none.
    virtual QWidget* findAnchor(std::string_view id) const;
};

struct InspectorEditorMaker {
    // Whether the editor takes the clip; always when empty.
    std::function<bool(const Clip&)> takes;
    std::function<InspectorEditor*(ProjectEditor& editor, const Clip& clip,
                                   const LayerEditing& editing, QWidget* parent)>
        make;
};

// A tab whose editor is a view of the clip's layer alone, built as View(layer, editing, parent)
// and kept up to date with View::setLayer (the filter strip, the adjustments editor).
template <class View>
class LayerViewEditor : public InspectorEditor {
public:
    LayerViewEditor(const Clip& clip, const LayerEditing& editing, QWidget* parent)
        : InspectorEditor(parent), view_(new View(clip.layer, editing, this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
    }
    void refresh(const Clip& clip) override { view_->setLayer(clip.layer); }
    View* view() const { return view_; }

private:
    View* view_;
};

namespace InspectorEditors {

// Every tab of a clip's kind of content, in order, whether or not its editor is installed.
std::vector<InspectorTab> listTabs(const LayerContent& content);
// The tabs shown for the clip: those of listTabs whose editor is installed and takes it.
std::vector<InspectorTab> listShownTabs(const Clip& clip);

// Installs (or replaces) the editor of a tab id.
void install(const std::string& tabID, InspectorEditorMaker maker);
// Removes it again (a later view takes its place, or a test restores the set).
void uninstall(const std::string& tabID);
// The editor of the tab id, or null.
const InspectorEditorMaker* find(const std::string& tabID);
// The editor that shows for a chosen tab: its own when installed and taking the clip, else
// the base editor's.
const InspectorEditorMaker* resolve(const std::string& tabID, const Clip& clip);

// Installs a view of the clip's layer (LayerViewEditor) as the editor of a tab, for the clips
// that `takes` accepts (all when empty).
template <class View>
void installLayerView(const std::string& tabID, std::function<bool(const Clip&)> takes = {}) {
    install(tabID, {std::move(takes), [](ProjectEditor&, const Clip& clip, const LayerEditing& editing,
                                         QWidget* parent) -> InspectorEditor* {
                        return new LayerViewEditor<View>(clip, editing, parent);
                    }});
}

}  // namespace InspectorEditors

}  // namespace pelmora

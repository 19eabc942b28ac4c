#pragma once
// The professional side panel beside the design canvas: the tool strip, the option bars of the
// editor's tool (brush, selection, retouch or move), a segmented picker over the six tabs
// (the editor's `proTab`, so the tab survives the panel being hidden and shown) and a scroll
// area with the tab's content and, under it, the position-and-size section of the one
// selected layer. Content is made again only when what it is changes (the tab, the kind of
// content, the layer it is bound to); otherwise the new layer value is set in place. A tab
// whose editor is not in this build says so in its place.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "editor/EditorTools.h"
#include "model/Layer.h"
#include "render/PaintTools.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class SegmentedControl;
class ToolStrip;
class TransformEditor;

class ProPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view selectLayerMessage = "Select a layer on the page.";

    // What a tab shows for the one selected layer (none when not exactly one is selected).
    enum class Content {
        layersList,
        adjustmentLayerEditor,
        adjustmentsEditor,
        message,  // "Select a layer on the page."
        effectsEditor,
        filtersEditor,
        maskEditor,
        historyPanel,
    };
    static Content contentFor(ProTab tab, const std::optional<Layer>& layer);
    // The transform section: a layer, neither the masks nor the history tab, and no
    // adjustment layer.
    static bool showsTransform(ProTab tab, const std::optional<Layer>& layer);

    explicit ProPanel(ProjectEditor& editor, QWidget* parent = nullptr);

    SegmentedControl* tabPicker() const { return picker_; }
    ToolStrip* toolStrip() const { return strip_; }
    // The option bars shown now, top first.
    std::vector<QWidget*> optionBars() const;
    QScrollArea* scrollArea() const { return scroll_; }
    Content content() const { return content_; }
    // The tab's view (a LayersList, an editor, the message label...).
    QWidget* contentView() const { return contentView_; }
    TransformEditor* transformEditor() const { return transform_; }
    // The section holding the transform editor, or none.
    QWidget* transformSection() const { return transformSection_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(EditorField field);
    void refresh();
    void makeBars();
    QWidget* makeContent(Content content, const std::optional<Layer>& layer);

    QPointer<ProjectEditor> editor_;
    ToolStrip* strip_;
    QWidget* bars_;
    QVBoxLayout* barStack_;
    std::optional<CanvasTool> barsFor_;
    SegmentedControl* picker_;
    QScrollArea* scroll_;
    QVBoxLayout* stack_;
    Content content_ = Content::layersList;
    std::optional<std::pair<Content, std::optional<Uuid>>> contentKey_;
    QWidget* contentView_ = nullptr;
    QWidget* transformSection_ = nullptr;
    TransformEditor* transform_ = nullptr;
    std::optional<Uuid> transformKey_;
    bool editorGone_ = false;
};

}  // namespace pelmora

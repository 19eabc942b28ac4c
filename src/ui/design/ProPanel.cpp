/*
 * Builds the column of the side panel once and then keeps it in step with the editor. The editor's
 * settled signal drives follow(), which either swaps the option bars for the new tool or calls
 * refresh(). refresh() asks the two static rules, contentFor() and showsTransform(), what belongs
 * in the scroll area and turns each answer into a key. A key that differs from the last one
 * replaces the widget; an equal key hands the new layer value to the widget already there.
 * Replaced widgets are hidden at once and deleted later, from the event loop.
 */
#include "ui/design/ProPanel.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "editor/LayerEditing.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/design/HistoryPanel.h"
#include "ui/design/LayersList.h"
#include "ui/design/TransformEditor.h"
#include "ui/image/AdjustmentLayerEditor.h"
#include "ui/image/AdjustmentsEditor.h"
#include "ui/image/BrushOptions.h"
#include "ui/image/EditorParts.h"
#include "ui/image/EffectsEditor.h"
#include "ui/image/FiltersEditor.h"
#include "ui/image/MaskEditor.h"
#include "ui/image/MoveOptions.h"
#include "ui/image/RetouchOptionsBar.h"
#include "ui/image/SelectionOptions.h"
#include "ui/image/ToolStrip.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

// On the 8-bit scale this is about 14, 18, 40.
QColor deepNavy() { return QColor::fromRgbF(0.055f, 0.071f, 0.157f); }

// The picker knows its segments by position, so the cast holds only while allCases<ProTab>() lists
// the tabs in numeric order from 0; the titles and the click handler index that same list.
int tabIndex(ProTab tab) { return static_cast<int>(tab); }

// The layer an editor of the content is bound to; none for the lists and the message.
std::optional<Uuid> boundLayer(ProPanel::Content content, const std::optional<Layer>& layer) {
    // The id is half of the key that refresh() compares. With an editor open, selecting another
    // layer changes the key and makes a new editor; the layers list, the history and the message
    // keep their key whatever is selected.
    switch (content) {
        case ProPanel::Content::adjustmentLayerEditor:
        case ProPanel::Content::adjustmentsEditor:
        case ProPanel::Content::maskEditor:
        case ProPanel::Content::effectsEditor:
        case ProPanel::Content::filtersEditor:
            return layer ? std::optional<Uuid>(layer->id) : std::nullopt;
        default:
            return std::nullopt;
    }
}

QLabel* makeMessage(const QString& text, QWidget* parent) {
    auto* label = makeLabel(text, Theme::bodyMedium(), Theme::textSecondary(), parent);
    label->setObjectName("proMessage");
    label->setWordWrap(true);
    label->setContentsMargins(0, 20, 0, 0);
    return label;
}

}  // namespace

// Decides by tab first and by the kind of layer second. A group, for example, gets the message
// under adjust and filters but an editor under effects and masks; an adjustment layer gets its own
// editor under adjust, the message under effects and filters, and the mask editor under masks. The
// contents that edit a layer are returned only when there is one, and makeContent() and refresh()
// dereference the layer on that ground.
ProPanel::Content ProPanel::contentFor(ProTab tab, const std::optional<Layer>& layer) {
    switch (tab) {
        case ProTab::layers:
            return Content::layersList;
        case ProTab::history:
            return Content::historyPanel;
        case ProTab::adjust:
            if (!layer || layer->isGroupLayer()) return Content::message;
            return layer->isAdjustmentLayer() ? Content::adjustmentLayerEditor : Content::adjustmentsEditor;
        case ProTab::effects:
            if (!layer || layer->isAdjustmentLayer()) return Content::message;
            return Content::effectsEditor;
        case ProTab::filters:
            if (!layer || layer->isGroupLayer() || layer->isAdjustmentLayer()) return Content::message;
            return Content::filtersEditor;
        case ProTab::masks:
            return layer ? Content::maskEditor : Content::message;
    }
    return Content::message;
}

// The layer test comes first because the last test dereferences it. A group on the layers tab
// passes; the same group on the masks tab does not.
bool ProPanel::showsTransform(ProTab tab, const std::optional<Layer>& layer) {
    return layer && tab != ProTab::masks && tab != ProTab::history && !layer->isAdjustmentLayer();
}

ProPanel::ProPanel(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(&editor) {
    setObjectName("proPanel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    strip_ = new ToolStrip(editor, this);
    column->addWidget(strip_);
    bars_ = new QWidget(this);
    bars_->setObjectName("proOptionBars");
    barStack_ = new QVBoxLayout(bars_);
    barStack_->setContentsMargins(0, 0, 0, 0);
    barStack_->setSpacing(0);
    column->addWidget(bars_);
    makeBars();

    std::vector<QString> titles;
    for (ProTab tab : allCases<ProTab>()) titles.push_back(QString::fromUtf8(getTitle(tab).data()));
    // A click only writes the tab to the editor; the content is swapped in refresh(), so a tab set
    // from elsewhere takes the same path. The index is checked against the list before it is used.
    picker_ = new SegmentedControl(SegmentedControl::titled(titles), tabIndex(editor.getProTab()),
                                   [this](int index) {
                                       const auto tabs = allCases<ProTab>();
                                       if (editor_ && editor_->isAlive() && index >= 0 &&
                                           index < static_cast<int>(tabs.size()))
                                           editor_->setProTab(tabs[static_cast<std::size_t>(index)]);
                                   },
                                   this);
    picker_->setObjectName("proTabs");
    // Six titles share the 280-point row: the small font keeps each whole.
    picker_->setFont(makeInterfaceFont(10.5));
    auto* pickerRow = new QVBoxLayout;
    pickerRow->setContentsMargins(12, 10, 12, 10);
    pickerRow->addWidget(picker_);
    column->addLayout(pickerRow);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("proScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    // The inner widget takes the viewport's width, so the content wraps to the panel instead of
    // running off sideways. With both scroll bars off the wheel still scrolls.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setObjectName("proScrollContent");
    inner->setAutoFillBackground(false);
    stack_ = new QVBoxLayout(inner);
    stack_->setContentsMargins(14, 0, 14, 20);
    stack_->setSpacing(14);
    // The stretch stays last and takes the spare height, which keeps short content at the top.
    // refresh() inserts at positions 0 and 1, ahead of it.
    stack_->addStretch(1);
    scroll_->setWidget(inner);
    // The area fills its widget by default; the panel's navy shows through instead.
    inner->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    connect(&editor, &ProjectEditor::settled, this, &ProPanel::follow);
    connect(&editor, &QObject::destroyed, this, [this] { editorGone_ = true; });
    // The first refresh finds no key and no view, so it builds the content without waiting for a
    // signal.
    refresh();
}

// A new tool touches the bars alone, so the tab's editor is not disturbed by it. The other four
// fields can change the tab or the selected layer's value and go through refresh().
void ProPanel::follow(EditorField field) {
    if (editorGone_) return;
    switch (field) {
        case EditorField::tool:
            makeBars();
            break;
        case EditorField::proTab:
        case EditorField::project:
        case EditorField::selection:
        case EditorField::currentDesignID:
            refresh();
            break;
        default:
            break;
    }
}

std::vector<QWidget*> ProPanel::optionBars() const {
    std::vector<QWidget*> out;
    for (int i = 0; i < barStack_->count(); ++i)
        if (QWidget* bar = barStack_->itemAt(i)->widget()) out.push_back(bar);
    return out;
}

void ProPanel::makeBars() {
    if (!editor_ || !editor_->isAlive()) return;
    const CanvasTool tool = editor_->getTool();
    // Without this return, a repeated signal for the same tool would throw away the bars in use.
    // barsFor_ is empty before the first call, so that call gets past it for whichever tool is
    // set.
    if (barsFor_ == tool) return;
    barsFor_ = tool;
    // takeAt() hands over the layout item but not the widget in it, so both are disposed of here.
    // The widget is hidden first because deleteLater() leaves it alive until the event loop runs.
    while (QLayoutItem* item = barStack_->takeAt(0)) {
        if (QWidget* bar = item->widget()) {
            bar->hide();
            bar->deleteLater();
        }
        delete item;
    }
    // Brush, then selection, then retouch, then move: tone, focus and liquify show two bars.
    if (isBrushTool(tool)) barStack_->addWidget(new BrushOptions(*editor_, bars_));
    if (isSelectionTool(tool)) barStack_->addWidget(new SelectionOptions(*editor_, bars_));
    if (tool == CanvasTool::tone || tool == CanvasTool::focus || tool == CanvasTool::liquify ||
        tool == CanvasTool::gradient)
        barStack_->addWidget(new RetouchOptionsBar(*editor_, bars_));
    if (tool == CanvasTool::move) barStack_->addWidget(new MoveOptions(*editor_, bars_));
    // With no bars the holder is hidden as well, so that it takes no room in the column.
    bars_->setVisible(barStack_->count() > 0);
}

QWidget* ProPanel::makeContent(Content content, const std::optional<Layer>& layer) {
    QWidget* parent = scroll_->widget();
    switch (content) {
        case Content::layersList:
            return new LayersList(*editor_, parent);
        case Content::historyPanel:
            return new HistoryPanel(*editor_, parent);
        case Content::adjustmentLayerEditor:
            return new AdjustmentLayerEditor(*editor_, *layer, *layer->content.get<LayerContent::Adjustment>(),
                                             parent);
        case Content::adjustmentsEditor:
            return new AdjustmentsEditor(*layer, makeLayerEditing(*editor_), parent);
        case Content::message:
            return makeMessage(QString::fromUtf8(selectLayerMessage.data(), static_cast<int>(selectLayerMessage.size())),
                               parent);
        case Content::effectsEditor:
            return new EffectsEditor(*layer, makeLayerEditing(*editor_), parent);
        case Content::filtersEditor:
            return new FiltersEditor(*editor_, *layer, parent);
        case Content::maskEditor:
            return new MaskEditor(*editor_, *layer, parent);
    }
    return nullptr;
}

// Runs after each change that can alter the tab, the selection or the layer, so it must be cheap
// to repeat: with equal keys it builds no widget. The content is settled before the transform
// section, which is placed below it.
void ProPanel::refresh() {
    if (!editor_ || editorGone_ || !editor_->isAlive()) return;
    const ProTab tab = editor_->getProTab();
    picker_->setSelected(tabIndex(tab));
    const std::optional<Layer> layer = editor_->getSelectedLayer();
    const Content content = contentFor(tab, layer);
    const std::pair<Content, std::optional<Uuid>> key{content, boundLayer(content, layer)};

    if (contentKey_ != key || !contentView_) {
        if (contentView_) {
            contentView_->hide();
            contentView_->deleteLater();
        }
        content_ = content;
        contentKey_ = key;
        contentView_ = makeContent(content, layer);
        // The new view goes in at 0 while the old one may still sit in the layout until it is
        // deleted; being hidden, it takes no space. The transform section therefore stays below
        // the content even when only the content is replaced.
        stack_->insertWidget(0, contentView_);
        contentView_->show();
    } else if (content == Content::adjustmentLayerEditor) {
        // The casts in this chain rest on the equal key: the view was made for this same kind of
        // content, and for this same layer. The list, the history and the message have no branch,
        // as they hold no layer value.
        static_cast<AdjustmentLayerEditor*>(contentView_)
            ->setLayer(*layer, *layer->content.get<LayerContent::Adjustment>());
    } else if (content == Content::adjustmentsEditor) {
        static_cast<AdjustmentsEditor*>(contentView_)->setLayer(*layer);
    } else if (content == Content::maskEditor) {
        static_cast<MaskEditor*>(contentView_)->setLayer(*layer);
    } else if (content == Content::effectsEditor) {
        static_cast<EffectsEditor*>(contentView_)->setLayer(*layer);
    } else if (content == Content::filtersEditor) {
        static_cast<FiltersEditor*>(contentView_)->setLayer(*layer);
    }

    const std::optional<Uuid> transformKey =
        showsTransform(tab, layer) ? std::optional<Uuid>(layer->id) : std::nullopt;
    // Going from the layers tab to adjust with the same image layer keeps the key, so the section
    // survives the change of tab. Going to masks empties the key and removes it.
    if (transformKey != transformKey_ || (transformKey && !transformSection_)) {
        if (transformSection_) {
            transformSection_->hide();
            transformSection_->deleteLater();
            // Both pointers are cleared together, because the transform editor is a child of the
            // section and is deleted with it.
            transformSection_ = nullptr;
            transform_ = nullptr;
        }
        transformKey_ = transformKey;
        if (transformKey) {
            transformSection_ = new QWidget(scroll_->widget());
            transformSection_->setObjectName("transformSection");
            auto* section = new QVBoxLayout(transformSection_);
            section->setContentsMargins(0, 0, 0, 0);
            section->setSpacing(0);
            section->addSpacing(4);
            section->addWidget(makeEditorDivider(transformSection_));
            // Evens out the space around the divider: the stack's spacing of 14 and the 4 above
            // make 18 over it, and this makes 18 under it.
            section->addSpacing(4 + 14);
            transform_ = new TransformEditor(*layer, makeLayerEditing(*editor_), editor_.data(), transformSection_);
            section->addWidget(transform_);
            stack_->insertWidget(1, transformSection_);
            transformSection_->show();
        }
    } else if (transform_ && layer) {
        transform_->setLayer(*layer);
    }
}

void ProPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), deepNavy());
    Theme::drawEdgeLine(p, QRectF(rect()), Theme::Edge::leading, layoutDirection());
}

}  // namespace pelmora

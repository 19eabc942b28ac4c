#pragma once
// Typing into a text layer where it stands on the page: a frameless text field in a
// transparent graphics view, so that it turns with its layer. An editing session is one undo
// entry, "Edit text": the gesture opens when the field appears, every keystroke changes the
// layer's text (and its name, the first 40 characters) inside it, and losing the focus or
// Escape commits. A commit of blank text deletes the layer ("Delete empty text"). There is no
// cancel: Escape keeps what was typed. When the editing is ended elsewhere the field goes and
// only the gesture is closed.

#include <QGraphicsView>
#include <QPointer>
#include <QSizeF>

#include "model/Layer.h"

class QGraphicsProxyWidget;
class QTextEdit;

namespace pelmora {

class ProjectEditor;

class InlineTextEditor : public QGraphicsView {
    Q_OBJECT

public:
    static constexpr double pad = 8;
    static constexpr double borderWidth = 1.5;
    static constexpr std::size_t nameLength = 40;

    // Built by the page view over `parent` (its coordinates are the page view's, with the page's
    // top-left corner at `pageOrigin`).
    InlineTextEditor(ProjectEditor& editor, const Layer& layer, double zoom, QPointF pageOrigin,
                     QWidget* parent);
    ~InlineTextEditor() override;

    // The field's size for a layer at a zoom: the layer's width × zoom + 8, and the larger of
    // its height × zoom and the resolved font's size × 1.4, + 8.
    static QSizeF makeFieldSize(const Layer& layer, double zoom);
    // The first 40 characters (grapheme clusters) of a text.
    static std::string makeLayerName(const std::string& text);

    // Follows the layer as it changes (its frame grows with the text) and the zoom.
    void follow(const Layer& layer, double zoom, QPointF pageOrigin);
    // Ends the session: closes the gesture, ends the inline editing, and deletes the layer when
    // its text is blank. Runs once; later calls do nothing.
    void commit();
    // Taken away without a commit (the editing ended elsewhere): only the gesture closes. The
    // page view calls it before the field goes; afterwards nothing commits.
    void dismiss();

    const Uuid& layerID() const { return layer_.id; }
    QTextEdit* field() const { return field_; }
    QGraphicsProxyWidget* proxy() const { return proxy_; }
    // The field's box on the page view, turned with the layer.
    QPolygonF fieldOutline() const;

private:
    void textChanged();
    void focusLost();
    void layout();

    QPointer<ProjectEditor> editor_;
    Layer layer_;
    double zoom_;
    QPointF pageOrigin_;
    QTextEdit* field_;
    QGraphicsProxyWidget* proxy_;
    bool committed_ = false;
};

}  // namespace pelmora

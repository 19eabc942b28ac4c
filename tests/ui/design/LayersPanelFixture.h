#pragma once
// The layers panel on a real editor: a project whose first page holds the layers a test
// gives, the panel shown at the Pro column's width, and drags and drops delivered to its rows
// as the window system delivers them.

#include <string>
#include <vector>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "support/ui/UiTest.h"
#include "ui/design/LayerRow.h"
#include "ui/design/LayersList.h"
#include "ui/design/ToolbarFixture.h"

namespace pelmora::testing {

inline Layer makeGroupLayer(std::string name, bool collapsed = false, bool passThrough = false) {
    return ProjectEditor::makePlainLayer(std::move(name), LayerContent::group(GroupContent{passThrough, collapsed}),
                                         {{0, 0}, {100, 100}});
}

inline Layer memberOf(Layer layer, const Layer& group) {
    layer.parentID = group.id;
    return layer;
}

inline Layer named(Layer layer, std::string name) {
    layer.name = std::move(name);
    return layer;
}

// A rectangle named as given.
inline Layer namedShape(std::string name) {
    return named(makeShapeLayer({{10, 10}, {100, 80}}), std::move(name));
}

class LayersPanelTest : public ToolbarTest {
public:
    static constexpr int panelWidth = 276;

    LayersList& panel(int height = 800) {
        if (!list_) {
            QWidget& host = make<QWidget>();
            list_ = new LayersList(editor(), &host);
            list_->setGeometry(0, 0, panelWidth, height);
            list_->setDragStarter([this](QMimeData* data, QWidget*) {
                dragged_ = data->text();
                delete data;
            });
            show(host, {panelWidth, height});
        }
        return *list_;
    }
    // The next panel() makes a new panel (for a newly opened project).
    void forgetPanel() { list_ = nullptr; }
    LayerRow* row(std::size_t index) { return panel().row(layer(index).id); }
    // The names of the rows in order, each indented by two spaces per depth.
    std::vector<std::string> shownRows() {
        std::vector<std::string> out;
        for (LayerRow* r : panel().rows()) out.push_back(std::string(2 * r->depth(), ' ') + r->layer().name);
        return out;
    }
    // Layer names bottom first, members as "group/name".
    std::vector<std::string> tree() {
        const Design& page = editor().getCurrentDesign();
        std::vector<std::string> out;
        for (const Layer& l : page.layers) {
            const std::optional<Layer> parent = l.parentID ? page.findLayer(*l.parentID) : std::nullopt;
            out.push_back((parent ? parent->name + "/" : std::string()) + l.name);
        }
        return out;
    }
    const Layer& byName(const std::string& name) {
        for (const Layer& l : editor().getCurrentDesign().layers)
            if (l.name == name) return l;
        throw std::runtime_error("no layer " + name);
    }

    // A drag carrying `data` hovering at `y` over the widget, then dropped there; answers
    // whether the drop was taken. The queued move runs before this returns.
    static bool dropOn(QWidget* target, const QMimeData& data, double y) {
        const QPointF at(40, y);
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        settle();
        return drop.isAccepted();
    }
    static std::unique_ptr<QMimeData> textData(const QString& text) {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        return data;
    }
    static std::unique_ptr<QMimeData> idData(const Layer& layer) {
        return textData(QString::fromStdString(layer.id.toString()));
    }

    QString dragged_;

private:
    LayersList* list_ = nullptr;
};

}  // namespace pelmora::testing

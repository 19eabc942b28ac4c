#pragma once
// The one-tap colour looks of a picture, video or other layer: "None" and the eighteen looks
// as live thumbnails of the layer's own picture, the layer's look outlined, and an "Intensity"
// slider while it has one. Every change goes through the host's LayerEditing: a tap is a
// committed "Filter", the slider a live "Filter strength". Thumbnails render off the main
// thread once per picture; a result for an earlier picture, or for a strip gone, is dropped.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include "editor/LayerEditing.h"
#include "model/Layer.h"

namespace pelmora {

class SliderRow;

// One look's tile: its picture over a faint rounded box, its name below.
class FilterTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int pictureHeight = 70;

    FilterTile(std::string id, const QString& label, QWidget* parent = nullptr);
    const std::string& lookID() const { return id_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setPicture(QImage picture);
    bool hasPicture() const { return !picture_.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string id_;
    bool selected_ = false;
    QImage picture_;
};

class FilterStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr double thumbnailRequest = 180;
    static constexpr std::string_view filterName = "Filter";
    static constexpr std::string_view strengthName = "Filter strength";

    FilterStrip(const Layer& layer, LayerEditing editing, QWidget* parent = nullptr);

    // The tiles' ids and labels in order: "" "None", then the catalogue's looks.
    static std::vector<std::pair<std::string, std::string>> tileLooks();
    // The rendered pictures by look id ("" the unfiltered one) for the picture of `asset`.
    static std::map<std::string, QImage> renderThumbnails(const Uuid& asset);

    // Follows the layer's look; a new picture renders the thumbnails again.
    void setLayer(const Layer& layer);
    const std::vector<FilterTile*>& tiles() const { return tiles_; }
    FilterTile* tile(std::string_view id) const;
    SliderRow* intensityRow() const { return intensity_; }
    const std::map<std::string, QImage>& thumbs() const { return thumbs_; }

signals:
    // The thumbnails of the current picture arrived.
    void thumbsLoaded();

private:
    void loadThumbs();
    void follow();

    Layer layer_;
    LayerEditing editing_;
    std::vector<FilterTile*> tiles_;
    SliderRow* intensity_;
    std::map<std::string, QImage> thumbs_;
    std::optional<Uuid> thumbsFor_;
    std::uint64_t round_ = 0;
};

}  // namespace pelmora

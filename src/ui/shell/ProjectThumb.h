#pragma once
// A saved project's thumbnail: the JPEG the project store writes beside the project file
// ("Projects/<id>.jpg"), decoded off the main thread and filling a rounded frame; a faint frame
// with a picture symbol while it loads or when there is none. A new revision of the store's
// thumbnails loads it again. The home screen's grid and the projects panel share the loader.

#include <cstdint>
#include <functional>

#include <QImage>
#include <QWidget>

#include "model/Uuid.h"

namespace pelmora {

// Decodes the project's thumbnail on the worker pool, scaled to `box` (device pixels, fitted or
// covered by `mode`) and
// marked with the pixel ratio, and hands it to `done` on the main thread while `context` lives;
// a null picture when there is no readable thumbnail.
void loadProjectThumbnail(QObject* context, const Uuid& id, QSize box, double ratio,
                          std::function<void(QImage)> done,
                          Qt::AspectRatioMode mode = Qt::KeepAspectRatio);

class ProjectThumb : public QWidget {
    Q_OBJECT

public:
    ProjectThumb(const Uuid& id, std::int64_t revision, bool compact, QWidget* parent = nullptr);
    const Uuid& id() const { return id_; }
    // Loads the picture again when the revision differs from the one shown.
    void setRevision(std::int64_t revision);
    bool hasImage() const { return !image_.isNull(); }
    const QImage& image() const { return image_; }

signals:
    // A load finished (with or without a picture).
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();

    Uuid id_;
    std::int64_t revision_;
    bool compact_;
    QImage image_;
    std::uint64_t round_ = 0;
    bool stale_ = true;
    QSize decodedFor_;
};

}  // namespace pelmora

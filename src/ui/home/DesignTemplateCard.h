#pragma once
// One built-in design template as a card: its page rendered on a worker thread (1080 × 1350,
// at most 360 pixels on the longer side) on a faint plate 200 points high, its name below. A
// click makes an Instagram post project from the template and opens it.

#include <cstdint>
#include <optional>

#include <QImage>
#include <QWidget>

#include "model/Project.h"
#include "templates/DesignTemplates.h"

namespace pelmora {

class AppModel;

class DesignTemplateCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int plateHeight = 200;
    static constexpr double plateRadius = 12;
    static constexpr double imagePadding = 10;
    static constexpr double previewSide = 360;

    DesignTemplateCard(AppModel& app, DesignTemplate entry, QWidget* parent = nullptr);

    const DesignTemplate& entry() const { return entry_; }
    const std::optional<QImage>& image() const { return image_; }
    std::uint64_t rendersStarted() const { return started_; }

    // The preview: the page laid out at 1080 × 1350, its text frames fitted, rendered with
    // its longer side at 360 pixels. Any thread.
    static std::optional<QImage> renderPreview(const DesignTemplate& entry);
    // The project a click makes: an Instagram post named after the template, in the design
    // workspace, its first page replaced by the template's page (keeping the page's id).
    static Project makeProject(const DesignTemplate& entry);
    // Makes, saves and opens the project.
    void openTemplate();

signals:
    // A preview render finished (with or without a picture).
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startRender();

    AppModel& app_;
    DesignTemplate entry_;
    std::optional<QImage> image_;
    std::uint64_t started_ = 0;
};

}  // namespace pelmora

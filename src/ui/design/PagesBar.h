#pragma once
// The bar of pages at the bottom of the design canvas: a thumbnail of every page (a click makes
// it current and clears the selection; its menu duplicates, sends to the video or deletes it),
// the add button, "Video" when there are two pages or more, "Caption" while the project has a
// social post, the page counter, the zoom slider with its percentage and the fit button.
// Thumbnails are kept by page id across changes of the project, so that a change renders
// only the pages it touched; the bar keeps nothing else of the project.

#include <map>

#include <QPointer>
#include <QWidget>

#include "model/CowVector.h"
#include "model/Design.h"
#include "model/Uuid.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class CaptionButton;
class PageThumb;
class QuietSymbolButton;

class PagesBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 58;
    static constexpr int stripMaxWidth = 520;
    // The least of the strip that stays before the controls beside it give way.
    static constexpr int stripLeastWidth = 120;
    static constexpr double minZoom = 0.05;
    static constexpr double maxZoom = 3.0;
    static constexpr int sliderSteps = 10000;

    explicit PagesBar(ProjectEditor& editor, QWidget* parent = nullptr);

    // "35%": the zoom × 100 with its fraction dropped.
    static QString percentText(double zoom);

    // The thumbnails in page order.
    std::vector<PageThumb*> thumbs() const;
    PageThumb* thumb(const Uuid& pageID) const;
    QAbstractButton* addButton() const { return add_; }
    QuietSymbolButton* videoButton() const { return video_; }
    CaptionButton* captionButton() const { return caption_; }
    QLabel* counter() const { return counter_; }
    QSlider* zoomSlider() const { return slider_; }
    QLabel* percent() const { return percent_; }
    QAbstractButton* fitButton() const { return fit_; }
    // The menu of a page's thumbnail, made for it (the caller pops it up or triggers it).
    QMenu* makePageMenu(const Uuid& pageID);
    // How many times the strip's thumbnails were laid out again (pages added, removed or
    // moved).
    int stripBuilds() const { return stripBuilds_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The strip takes what the controls beside it leave; in a narrow bar they give way first
    // ("Video" shows its symbol alone, then the counter, the slider and the percentage go).
    void fitRow();
    void follow(EditorField field);
    void followProject();
    void followZoom();
    void followCurrent();

    ProjectEditor& editor_;
    QScrollArea* scroll_;
    QWidget* strip_;
    QHBoxLayout* stripRow_;
    std::map<Uuid, PageThumb*> thumbs_;
    std::vector<Uuid> order_;
    QAbstractButton* add_;
    QuietSymbolButton* video_;
    CaptionButton* caption_;
    QLabel* counter_;
    QSlider* slider_;
    QLabel* percent_;
    QAbstractButton* fit_;
    CowVector<Design> shownDesigns_;
    bool editorGone_ = false;
    int stripBuilds_ = 0;
};

}  // namespace pelmora

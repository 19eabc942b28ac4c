#pragma once
// One trend template as a card: a preview (the template's own still sky over the accent
// gradient, its symbol, and a strip of bars as long as its shots) with a hover outline and a
// "Use" capsule, then its name with the shot count and length, and its blurb. A click asks for
// videos and photos and makes a montage project from them; the context menu also deletes the
// user's own templates.

#include <filesystem>
#include <string>
#include <vector>

#include <QWidget>

#include "templates/TrendTemplates.h"
#include "ui/shell/NightSkyRenderer.h"

class QLabel;
class QMenu;

namespace pelmora {

class AppModel;
class StillNightSky;
class TemplateStore;

class TemplateCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int previewHeight = 170;
    static constexpr double previewRadius = 16;
    static constexpr double stripHeight = 12;
    static constexpr double stripPadding = 10;
    static constexpr double barSpacing = 2;
    static constexpr double minimumBar = 3;
    static constexpr const char* musicPrefix = "Add your music: ";

    TemplateCard(AppModel& app, TemplateStore& store, TrendTemplate entry,
                 QWidget* parent = nullptr);

    const TrendTemplate& entry() const { return entry_; }
    bool isHovering() const { return hovering_; }
    void setHovering(bool hovering);
    const NightSkyRenderer::Sky& sky() const { return sky_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* blurbLabel() const { return blurb_; }
    // The preview area (its sky and face), the full card width and 170 high.
    QWidget* preview() const { return preview_; }

    // "9 shots · 7 s": the slot count, " shot(s)", " · ", the length rounded and " s".
    static std::string makeSummary(const TrendTemplate& entry);
    // The open panel's message: "Choose 9 videos or photos for “8 beats”".
    static std::string makePanelMessage(const TrendTemplate& entry);
    // The bars' widths in a strip `stripWidth` wide, one per slot in order.
    static std::vector<double> makeBarWidths(const TrendTemplate& entry, double stripWidth);
    // The context menu's items: "Use", and "Delete template" for the user's own.
    QMenu* makeContextMenu();

    // Asks for the files, then makes the project from them.
    void chooseMedia();
    // Imports the files (off the main thread), makes, saves and opens the project; a music
    // hint becomes a toast. Nothing happens when no file could be imported.
    void createProject(std::vector<std::filesystem::path> files);

signals:
    // A project was made and opened from this card.
    void projectOpened();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppModel& app_;
    TemplateStore& store_;
    TrendTemplate entry_;
    NightSkyRenderer::Sky sky_;
    bool hovering_ = false;
    QWidget* preview_;
    StillNightSky* skyView_;
    QWidget* face_;
    QLabel* name_;
    QLabel* summary_;
    QLabel* blurb_;
};

}  // namespace pelmora

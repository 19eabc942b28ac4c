#pragma once
// The factory screen's right-hand column for the current series: the preview of video #1, the
// render button with the engine's progress (and Stop while a run works), the YouTube block
// (connect, or schedule and statistics once connected), the publishing calendar and the list
// of videos with their states, and "Delete this series". Every action calls the engine, the
// YouTube connection or the desktop; the panel decides only what shows and what is enabled.

#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "factory/FactoryBatch.h"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace pelmora {

class FactoryCalendar;
class FactoryEngine;
class YouTubeAuth;

class FactorySide : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 420;
    static constexpr int previewHeight = 300;
    static constexpr const char* noPreviewText = "Add hooks to see the preview";
    static constexpr const char* shortLinkBase = "https://youtu.be/";

    // One row of the list of videos.
    struct ItemRow {
        QWidget* row = nullptr;
        QLabel* number = nullptr;
        QLabel* pill = nullptr;
        QLabel* date = nullptr;
        QLabel* views = nullptr;            // none without a view count
        QAbstractButton* reveal = nullptr;  // none without an output
        QAbstractButton* play = nullptr;    // none without a YouTube id
        QLabel* error = nullptr;            // none without an error
    };

    FactorySide(FactoryBatch batch, FactoryEngine& engine, YouTubeAuth& youtube,
                QWidget* parent = nullptr);

    const FactoryBatch& batch() const { return batch_; }
    void setBatch(FactoryBatch batch);
    void setPreview(std::optional<QImage> preview);
    const std::optional<QImage>& preview() const { return preview_; }

    // The state pill's label and colour.
    static std::string stateLabel(FactoryItemState state);
    static QColor stateColour(FactoryItemState state);
    // "%03d" of index + 1.
    static std::string itemNumber(int index);
    // The short link of a video id; none for an id that is not a YouTube id.
    static std::optional<std::string> makeShortLink(const std::string& videoID);

    QLabel* previewBox() const { return previewBox_; }
    QAbstractButton* renderButton() const { return render_; }
    // The progress row (shown while the engine's status is not empty) and its parts.
    QWidget* progressRow() const { return progress_; }
    QLabel* statusLabel() const { return status_; }
    QAbstractButton* stopButton() const { return stop_; }
    // Not connected: the connect button; connected: the channel label, schedule and stats.
    QAbstractButton* connectButton() const { return connect_; }
    QLabel* channelLabel() const { return channel_; }
    QAbstractButton* scheduleButton() const { return schedule_; }
    QAbstractButton* statsButton() const { return stats_; }
    QLabel* errorLabel() const { return error_; }
    FactoryCalendar* calendar() const { return calendar_; }
    QLabel* videosTitle() const { return videosTitle_; }
    const std::vector<ItemRow>& itemRows() const { return rows_; }
    QAbstractButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Builds every part again from the inputs.
    void rebuild();
    void showPreview();

    FactoryBatch batch_;
    FactoryEngine& engine_;
    YouTubeAuth& youtube_;
    std::optional<QImage> preview_;
    QWidget* content_;
    QVBoxLayout* column_;
    QLabel* previewBox_ = nullptr;
    QAbstractButton* render_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QAbstractButton* stop_ = nullptr;
    QAbstractButton* connect_ = nullptr;
    QLabel* channel_ = nullptr;
    QAbstractButton* schedule_ = nullptr;
    QAbstractButton* stats_ = nullptr;
    QLabel* error_ = nullptr;
    FactoryCalendar* calendar_ = nullptr;
    QLabel* videosTitle_ = nullptr;
    std::vector<ItemRow> rows_;
    QAbstractButton* delete_ = nullptr;
};

}  // namespace pelmora

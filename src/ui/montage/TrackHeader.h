#pragma once
// The head of one track's row in the timeline's fixed column: the title button that selects
// every clip of the track, and the hide and mute switches its kind has. A track whose clips
// are all selected shows an accent background and a bar along its leading edge. The buttons
// take no focus, so the montage's single keys stay with the workspace.

#include <QAbstractButton>
#include <QWidget>

#include "model/Timeline.h"

namespace pelmora {

class ProjectEditor;

// The title button: the kind's symbol in its colour, then "Main" or the kind's title.
class TrackTitleButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit TrackTitleButton(QWidget* parent = nullptr);
    void setLook(const QString& title, std::string_view symbol, QColor symbolColour,
                 QColor textColour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QColor symbolColour_;
    QColor textColour_;
};

// A plain switch showing one symbol in the row's colour.
class TrackSwitchButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit TrackSwitchButton(QWidget* parent = nullptr);
    void setLook(std::string_view symbol, QColor colour);
    const std::string& symbol() const { return symbol_; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QColor colour_;
};

class TrackHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr double fontSize = 11;
    static constexpr int padding = 10;
    static constexpr int spacing = 6;

    TrackHeader(ProjectEditor& editor, QWidget* parent = nullptr);

    // Shows `track`, at `index` in the timeline's list.
    void setTrack(const Track& track, std::size_t index);
    const Track& track() const { return track_; }
    std::size_t index() const { return index_; }
    bool isHighlighted() const { return highlighted_; }

    TrackTitleButton* titleButton() const { return title_; }
    // None for kinds without the switch.
    TrackSwitchButton* hideButton() const { return hide_->isVisibleTo(this) ? hide_ : nullptr; }
    TrackSwitchButton* muteButton() const { return mute_->isVisibleTo(this) ? mute_ : nullptr; }

    static bool hasHideSwitch(TrackKind kind) { return kind != TrackKind::audio; }
    static bool hasMuteSwitch(TrackKind kind) {
        return kind == TrackKind::video || kind == TrackKind::overlay || kind == TrackKind::audio;
    }
    // "Select every clip of the main track" and the like.
    static QString accessibleTitle(const Track& track);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Flips this header's track's hidden (else muted) switch as one "Track" edit.
    void flip(bool hidden);

    ProjectEditor& editor_;
    Track track_;
    std::size_t index_ = 0;
    bool highlighted_ = false;
    TrackTitleButton* title_;
    TrackSwitchButton* hide_;
    TrackSwitchButton* mute_;
};

}  // namespace pelmora

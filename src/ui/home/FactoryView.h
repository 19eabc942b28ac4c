#pragma once
// The Video Factory screen: the header ("Video Factory", the series picker when there are two
// or more, "New series"), the series form of the current series or, without any, the "How it
// works" card, and beside them the side panel of the current series with the preview of its
// video #1. The current series is the one chosen while it exists, else the engine's first
// (newest). The preview is grabbed again whenever the current series changes in any member;
// a grab made for an older value is dropped.

#include <cstdint>
#include <optional>

#include <QImage>
#include <QWidget>

#include "factory/FactoryBatch.h"
#include "model/Project.h"
#include "platform/core/Task.h"

class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QVBoxLayout;

namespace pelmora {

class AppModel;
class FactoryEngine;
class FactoryForm;
class FactorySide;
class MediaLibrary;
class YouTubeAuth;

class FactoryView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* title = "Video Factory";
    static constexpr const char* subtitle =
        "One recipe, dozens of videos, scheduled on YouTube for the weeks ahead.";
    static constexpr double previewSide = 640;

    FactoryView(AppModel& app, FactoryEngine& engine, YouTubeAuth& youtube,
                QWidget* parent = nullptr);
    ~FactoryView() override;
    // The screen on the application's engine and YouTube connection.
    static QWidget* makeShared(AppModel& app, QWidget* parent);

    // The chosen series while the engine has it, else the engine's first; none without any.
    std::optional<FactoryBatch> selectedBatch() const;
    // Adds a series with the defaults, first in the list, and makes it current.
    void newSeries();
    // Makes the series with the id current (the picker's choice).
    void select(const Uuid& id);
    const std::optional<QImage>& preview() const { return preview_; }
    // How many grabs have finished and been shown.
    int previewsShown() const { return previewsShown_; }

    // The time of video #1 the preview shows: min(d / 3, 1.2) s.
    static double previewTime(double duration);
    // Video #1 of the series (its first hook, its ending when the library has it, no music);
    // none without a first hook in the library.
    static std::optional<Project> makePreviewProject(const FactoryBatch& batch,
                                                     const MediaLibrary& library);
    // Grabs the preview frame of video #1 at previewTime, at most 640 pixels on the longer side.
    static Task<std::optional<QImage>> loadPreview(Project video);

    QComboBox* picker() const { return picker_; }
    QAbstractButton* newSeriesButton() const { return newSeries_; }
    QWidget* howItWorks() const { return howItWorks_; }
    FactoryForm* form() const { return form_; }
    FactorySide* side() const { return side_; }

signals:
    // A preview grab finished and was shown (or none was needed).
    void previewShown();

private:
    // Follows the engine: the picker, the form (rebuilt for another series), the side panel
    // and the preview.
    void follow();
    void startPreview(const FactoryBatch& batch);

    AppModel& app_;
    FactoryEngine& engine_;
    YouTubeAuth& youtube_;
    std::optional<Uuid> selectedID_;
    std::optional<QImage> preview_;
    QComboBox* picker_;
    QAbstractButton* newSeries_;
    QVBoxLayout* mainColumn_;
    QHBoxLayout* frame_;
    QWidget* howItWorks_ = nullptr;
    FactoryForm* form_ = nullptr;
    FactorySide* side_ = nullptr;
    std::optional<FactoryBatch> previewedBatch_;
    std::uint64_t previewRound_ = 0;
    int previewsShown_ = 0;
};

}  // namespace pelmora

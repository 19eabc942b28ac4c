#pragma once
// The whole content of the main window: the home screen, or the editor of the open project;
// the create overlay above them while it is shown; the toast overlay on top of everything. It
// paints the window's background and opens the sheets the application model asks for. It keeps
// no state of its own: everything follows the model's signals.
//
// The screens themselves belong to other folders; the application hands their makers in.

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "model/Uuid.h"

namespace pelmora {

class AppModel;
class ProjectEditor;
class SheetHost;
class ToastOverlay;
struct CarouselRequest;
struct TranscriptRequest;

class RootView : public QWidget {
    Q_OBJECT

public:
    // Opening or closing a project cross-fades over this time (ease in and out).
    static constexpr int contentFadeMs = 180;
    // Showing or hiding the create overlay fades over this spring's response (ease out).
    static constexpr int createFadeMs = 300;

    struct Screens {
        std::function<QWidget*(AppModel&, QWidget* parent)> home;
        std::function<QWidget*(AppModel&, QWidget* parent)> create;
        std::function<QWidget*(AppModel&, ProjectEditor&, QWidget* parent)> editor;
        // The sheets' content; a sheet without one says it is not available.
        std::function<QWidget*(AppModel&, const TranscriptRequest&, QWidget* parent)>
            transcriptSheet;
        std::function<QWidget*(AppModel&, const CarouselRequest&, QWidget* parent)> carouselSheet;
    };

    RootView(AppModel& app, Screens screens, QWidget* parent = nullptr);
    ~RootView() override;

    enum class Content { home, editor };
    Content content() const { return content_; }
    // The home screen or the editor view shown.
    QWidget* contentView() const { return contentView_; }
    // The create overlay, while it is shown.
    QWidget* createOverlay() const { return createOverlay_; }
    ToastOverlay* toastOverlay() const { return toasts_; }
    SheetHost* sheets() const { return sheets_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followEditor();
    void followCreate();
    // Covers the layers below the toasts with a picture of how they look now, which then fades
    // out over `ms`: whatever changes under it seems to fade in.
    void coverWithSnapshot(int ms, bool easeOut);
    void stackLayers();

    AppModel& app_;
    Screens screens_;
    Content content_ = Content::home;
    QPointer<QWidget> contentView_;
    const ProjectEditor* shownEditor_ = nullptr;
    std::optional<Uuid> shownProject_;
    QPointer<QWidget> createOverlay_;
    QPointer<QWidget> cover_;
    ToastOverlay* toasts_ = nullptr;
    SheetHost* sheets_ = nullptr;
};

}  // namespace pelmora

/*
 * Builds a row of editing tools, keeps them in step with the editor and opens the dialogs some of
 * them ask for. Buttons act on ProjectEditor through a wrapper that first checks that the toolbar
 * is not retired; the editor answers with settled, which runs refresh() and, for the sheet fields,
 * leads to present(). The rush sheet's clip is held in rush_, while the other three sheets follow
 * state kept in the editor, so a sheet that closes clears its request through clearRequest(). The
 * constructor registers controls by number before the first refresh(), which needs them there.
 * Text buttons drop their titles as the row narrows.
 */
#include "ui/montage/TimelineToolbar.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/VoiceRecorder.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/SpeedMenu.h"
#include "ui/montage/VoiceOverButton.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

// Zoom slider positions: tenths of a point per second.
constexpr int zoomSteps = 10;

// A thin upright line between groups of tools.
class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent) { setFixedSize(11, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(5, 0, 1, 18), whiteAt(0.09));
    }
};

// The keyframe button draws its diamond itself: outlined, or filled over a keyframe.
class KeyframeButton : public IconButton {
public:
    using IconButton::IconButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        IconButton::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(side / 2.0, side / 2.0);
        QPainterPath diamond;
        diamond.moveTo(c + QPointF(0, -6));
        diamond.lineTo(c + QPointF(5, 0));
        diamond.lineTo(c + QPointF(0, 6));
        diamond.lineTo(c + QPointF(-5, 0));
        diamond.closeSubpath();
        const QColor colour = isEnabled() ? Theme::textPrimary() : Theme::textTertiary();
        // refresh() sets this symbol from keyframeSymbol(), so the name alone decides between fill
        // and outline.
        if (symbol() == "diamond.fill") {
            p.fillPath(diamond, colour);
        } else {
            p.setPen(QPen(colour, 1.4));
            p.drawPath(diamond);
        }
    }
};

// A quiet capsule holding a symbol and a title, 12 pt semibold; only the symbol when the
// toolbar is too narrow for titles, the title then leading its help.
class ToolbarTextButton : public QAbstractButton {
public:
    // The title stays in text() while compact, since setCompact() and fullSize() read it from
    // there. An empty action makes the click do nothing.
    ToolbarTextButton(const QString& title, std::string symbol, const QString& help,
               std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)), help_(help) {
        setText(title);
        setToolTip(help);
        setAccessibleName(title);
        setAccessibleDescription(help);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
            if (action) action();
        });
    }
    // Margin 12, symbol 13, gap 5, title, margin 12, rounded up: a title 80.3 wide gives 122.3,
    // hence 123. It measures with font() while paintEvent() draws with labelFont(), so whoever
    // makes the button must set that same font.
    QSize fullSize() const {
        const double w = 12 + 13 + 5 + QFontMetricsF(font()).horizontalAdvance(text()) + 12;
        return {int(std::ceil(w)), 28};
    }
    static QSize compactSize() { return {12 + 13 + 12, 28}; }
    QSize sizeHint() const override { return compact_ ? compactSize() : fullSize(); }
    // Never squeezed: a title cut short reads as another word.
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isCompact() const { return compact_; }
    void setCompact(bool compact) {
        if (compact == compact_) return;
        compact_ = compact;
        setToolTip(compact ? text() + QStringLiteral("\n") + help_ : help_);
        updateGeometry();
        update();
    }
    static const QFont& labelFont() {
        static const QFont font = makeInterfaceFont(12, QFont::DemiBold);
        return font;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1-wide outline falls inside the widget instead of being cut
        // at its edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool enabled = isEnabled();
        p.fillPath(makeCapsule(box), whiteAt(isDown() ? 0.12 : 0.07));
        p.setPen(QPen(whiteAt(0.12), 1));
        p.drawPath(makeCapsule(box));
        const QColor colour = enabled ? Theme::textPrimary() : Theme::textTertiary();
        if (compact_) {
            drawSymbol(p, symbol_, QRectF((width() - 13) / 2.0, (height() - 13) / 2.0, 13, 13), colour);
            return;
        }
        drawSymbol(p, symbol_, QRectF(12, (height() - 13) / 2.0, 13, 13), colour);
        p.setFont(labelFont());
        p.setPen(colour);
        p.drawText(QRectF(12 + 13 + 5, 0, width() - 30, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
    }

private:
    std::string symbol_;
    QString help_;
    bool compact_ = false;
};

}  // namespace

// One shared set of makers, created on first use; present() reads it each time a sheet is to open,
// so a maker put in later still counts.
TimelineSheets& TimelineSheets::installed() {
    static TimelineSheets sheets;
    return sheets;
}

double TimelineToolbar::zoomedIn(double pps) {
    return std::min(pps * zoomStep, maxZoom);
}

double TimelineToolbar::zoomedOut(double pps) {
    return std::max(pps / zoomStep, minZoom);
}

std::string_view TimelineToolbar::keyframeSymbol(const ProjectEditor& editor) {
    if (editor.getIsPlaying()) return "diamond";
    const std::optional<Clip> clip = editor.getSelectedClip();
    if (!clip || !clip->hasKeyframes()) return "diamond";
    const double playhead = editor.getPlayhead();
    // One millisecond of tolerance at both ends: for a clip from 4 s lasting 2 s, a playhead at
    // 6.0005 still counts and 6.01 does not. findKeyframe() is asked in clip time, so a playhead
    // at 5.5 asks for 1.5.
    if (playhead < clip->start - 0.001 || playhead > clip->start + clip->duration + 0.001)
        return "diamond";
    return clip->findKeyframe(playhead - clip->start) ? "diamond.fill" : "diamond";
}

TimelineToolbar::TimelineToolbar(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("timelineTools");
    retireWithEditor(this, editor_);
    // A sheet works on this editor and is owned by the window: it must not outlive the editor.
    connect(&editor_, &QObject::destroyed, this, [this] { closeSheets(); });
    setFixedHeight(42);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(2);
    row->setAlignment(Qt::AlignVCenter);

    // Every icon and text button gets its action through this wrapper, which drops the click once
    // the toolbar is retired, since editor_ may be gone by then.
    auto live = [this](std::function<void(ProjectEditor&)> run) {
        return [this, run = std::move(run)] {
            if (!isRetired(this)) run(editor_);
        };
    };
    // The number is the key that control() and refresh() use. Numbers run by place in the row: 3,
    // 9, 15 and 24 fall on separators and 21 on the stretch, so they have no control.
    auto icon = [&](int number, const char* symbol, const QString& help,
                    std::function<void(ProjectEditor&)> run) {
        auto* button = new IconButton(symbol, help, live(std::move(run)), this);
        controls_[number] = button;
        row->addWidget(button);
        return button;
    };
    auto separator = [&] { row->addWidget(new Separator(this)); };
    auto textButton = [&](int number, const QString& title, const char* symbol, const QString& help,
                          std::function<void(ProjectEditor&)> run) {
        auto* button = new ToolbarTextButton(title, symbol, help, live(std::move(run)), this);
        button->setFont(ToolbarTextButton::labelFont());
        controls_[number] = button;
        // The order of titled_ is the order of the row; fitTitles() walks it backwards to choose
        // which title goes first.
        titled_.push_back(button);
        row->addWidget(button);
    };
    // Runs the action on a local copy of the selected clip, or not at all when the editor reports
    // none, so these tools need no check of their own.
    auto single = [](ProjectEditor& e, auto&& run) {
        if (const std::optional<Clip> clip = e.getSelectedClip()) run(*clip);
    };

    icon(1, "arrow.uturn.backward", QStringLiteral("Undo (Ctrl+Z)"), [](ProjectEditor& e) { e.undo(); });
    icon(2, "arrow.uturn.forward", QStringLiteral("Redo (Ctrl+Shift+Z)"), [](ProjectEditor& e) { e.redo(); });
    separator();
    IconButton* split = icon(4, "scissors", QStringLiteral("Split at playhead (Ctrl+B)"),
                             [](ProjectEditor& e) { e.splitClipsAtPlayhead(); });
    auto* splitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this);
    // The key goes through the button's click(), so it shares the button's wrapper and does
    // nothing while the button is disabled.
    connect(splitKey, &QShortcut::activated, split, &QAbstractButton::click);
    icon(5, "arrow.left.to.line", QStringLiteral("Trim start to playhead (Q)"),
         [](ProjectEditor& e) { e.trimToPlayhead(true); });
    icon(6, "arrow.right.to.line", QStringLiteral("Trim end to playhead (W)"),
         [](ProjectEditor& e) { e.trimToPlayhead(false); });
    icon(7, "trash", QStringLiteral("Delete (Backspace)"), [](ProjectEditor& e) { e.deleteSelectedClips(); });
    icon(8, "plus.square.on.square", QStringLiteral("Duplicate (Ctrl+D)"),
         [](ProjectEditor& e) { e.duplicateSelectedClips(); });
    separator();
    // Runs on; pressing again starts another.
    icon(10, "snowflake", QStringLiteral("Freeze frame: hold this frame for 3 s"),
         [](ProjectEditor& e) { e.freezeFrame(); });
    auto* speed = new SpeedMenu(editor_, this);
    controls_[11] = speed;
    row->addWidget(speed);
    icon(12, "waveform.badge.minus", QStringLiteral("Detach audio"), [single](ProjectEditor& e) {
        single(e, [&](const Clip& clip) { e.detachAudio(clip.id); });
    });
    auto* keyframe = new KeyframeButton("diamond", QStringLiteral("Keyframe at playhead: add or remove"),
                                        live([single](ProjectEditor& e) {
                                            single(e, [&](const Clip& clip) { e.toggleKeyframe(clip.id); });
                                        }),
                                        this);
    controls_[13] = keyframe;
    row->addWidget(keyframe);
    icon(14, "bookmark", QStringLiteral("Marker (M)"), [](ProjectEditor& e) { e.addMarker(); });
    separator();
    textButton(16, QStringLiteral("Edit in Design"), "paintbrush.pointed.fill",
               QStringLiteral("Opens this clip's frame in Design; come back with Ctrl+2"),
               [single](ProjectEditor& e) { single(e, [&](const Clip& clip) { e.editInDesign(clip.id); }); });
    textButton(17, QStringLiteral("AI rough cut"), "wand.and.stars",
               QStringLiteral("Transcribes the clip, keeps the best takes and cuts the stumbles"),
               [this](ProjectEditor&) { chooseRoughCut(); });
    textButton(18, QStringLiteral("Animate"), "sparkles",
               QStringLiteral("Motion design for the whole video: a look in one click, or directed by Claude"),
               [](ProjectEditor& e) { e.setShowsAnimate(true); });
    textButton(19, QStringLiteral("Cut to music"), "music.note.list",
               QStringLiteral("Cuts your clips to a song: on the beat, faster into the drops, slow motion on the hits"),
               [](ProjectEditor& e) { e.setShowsMusicEdit(true); });
    textButton(20, QStringLiteral("Auto mix"), "slider.horizontal.3",
               QStringLiteral("The sound in one click: every voice at the same, broadcast, loudness, and "
                              "the music lower while they speak"),
               [](ProjectEditor& e) { e.autoMix(); });
    row->addSpacing(12);
    row->addStretch(1);
    auto* voiceOver = new VoiceOverButton(editor_, this);
    controls_[22] = voiceOver;
    row->addWidget(voiceOver);
    // The button widens while it shows the take's time: the titles make room for it.
    connect(&VoiceRecorder::of(editor_), &VoiceRecorder::isRecordingChanged, this, [this] {
        if (!isRetired(this)) fitTitles();
    });
    icon(23, "magnet", QStringLiteral("Snapping on"),
         [](ProjectEditor& e) { e.setSnapping(!e.getSnapping()); });
    separator();
    icon(25, "minus.magnifyingglass", QStringLiteral("Zoom out"),
         [](ProjectEditor& e) { e.setPixelsPerSecond(zoomedOut(e.getPixelsPerSecond())); });
    zoom_ = new QSlider(Qt::Horizontal, this);
    zoom_->setObjectName("zoomSlider");
    zoom_->setAccessibleName(QStringLiteral("Zoom"));
    // A slider holds whole numbers, so the scale is stored times 10: position 455 would stand for
    // 45.5 points per second.
    zoom_->setRange(int(minZoom * zoomSteps), int(maxZoom * zoomSteps));
    zoom_->setFixedWidth(100);
    zoom_->setFocusPolicy(Qt::NoFocus);
    QPalette tint = zoom_->palette();
    tint.setColor(QPalette::Highlight, Theme::accent());
    zoom_->setPalette(tint);
    connect(zoom_, &QSlider::valueChanged, this, [this](int value) {
        // int() above drops any fraction of a limit, so the clamp keeps the lowest position from
        // giving a scale under minZoom.
        if (!isRetired(this)) editor_.setPixelsPerSecond(std::clamp(double(value) / zoomSteps, minZoom, maxZoom));
    });
    controls_[26] = zoom_;
    row->addWidget(zoom_);
    icon(27, "plus.magnifyingglass", QStringLiteral("Zoom in"),
         [](ProjectEditor& e) { e.setPixelsPerSecond(zoomedIn(e.getPixelsPerSecond())); });
    icon(28, "arrow.left.and.right.square", QStringLiteral("Fit the whole video"),
         [](ProjectEditor& e) { e.zoomTimelineToFit(); });

    // State comes back through this signal: refresh() runs for every field, while the sheets are
    // looked at just for the fields that can open or close them.
    connect(&editor_, &ProjectEditor::settled, this, [this](EditorField field) {
        if (isRetired(this)) return;
        refresh();
        if (field == EditorField::rushRequest) takeRushRequest();
        if (field == EditorField::showsAnimate || field == EditorField::showsMusicEdit ||
            field == EditorField::studyRequest)
            followSheets();
    });
    // No signal has come yet, so the first state is read directly; every number refresh() uses
    // must be registered above.
    refresh();
}

QWidget* TimelineToolbar::control(int number) const {
    const auto found = controls_.find(number);
    return found == controls_.end() ? nullptr : found->second;
}

SpeedMenu* TimelineToolbar::speedMenu() const {
    return static_cast<SpeedMenu*>(control(11));
}

// A QPointer goes null when its dialog is destroyed, so a closed and deleted sheet answers null
// here even though its entry stays in the map.
QDialog* TimelineToolbar::sheet(Sheet kind) const {
    const auto found = sheets_.find(kind);
    return found == sheets_.end() ? nullptr : qobject_cast<QDialog*>(found->second.data());
}

void TimelineToolbar::refresh() {
    const std::optional<Clip> clip = editor_.getSelectedClip();
    const bool any = !editor_.getSelectedClips().empty();
    const bool empty = editor_.getProject().timeline.isEmpty();
    const bool audio = clip && clip->layer.content.is<LayerContent::Audio>();
    control(1)->setEnabled(editor_.canUndo());
    control(2)->setEnabled(editor_.canRedo());
    control(7)->setEnabled(any);
    control(8)->setEnabled(any);
    control(11)->setEnabled(clip.has_value());
    control(12)->setEnabled(clip && clip->layer.content.is<LayerContent::Video>());
    control(13)->setEnabled(clip && !audio);
    control(16)->setEnabled(clip && !audio && !clip->layer.isTextLayer());
    for (const int number : {18, 19, 20}) control(number)->setEnabled(!empty);
    static_cast<IconButton*>(control(13))->setSymbol(std::string(keyframeSymbol(editor_)));
    auto* snapping = static_cast<IconButton*>(control(23));
    const bool on = editor_.getSnapping();
    const QString help = on ? QStringLiteral("Snapping on") : QStringLiteral("Snapping off");
    snapping->setToolTip(help);
    snapping->setAccessibleName(help);
    QColor off = Theme::textSecondary();
    off.setAlphaF(0.6f);
    snapping->setTint(on ? Theme::accent() : off);
    // Rounded to the nearest tenth: 45.26 points per second becomes 452.6 and then position 453.
    // Clamping first keeps an out-of-range scale at an end of the slider.
    const int position = int(std::lround(std::clamp(editor_.getPixelsPerSecond(), minZoom, maxZoom) * zoomSteps));
    // Signals are blocked because valueChanged would write the rounded 45.3 back over the editor's
    // 45.26. While the handle is held down the slider leads, so it is not moved under the pointer.
    if (zoom_->value() != position && !zoom_->isSliderDown()) {
        const QSignalBlocker quiet(zoom_);
        zoom_->setValue(position);
    }
}

void TimelineToolbar::chooseRoughCut() {
    std::optional<Clip> clip = editor_.getSelectedClip();
    // The fallback is for no selection only: the first video clip in the main track's list. A
    // selected clip that is not video is not replaced by it and ends at the hint.
    if (!clip) {
        const Timeline& timeline = editor_.getProject().timeline;
        if (!timeline.tracks.empty()) {
            for (const Clip& c : timeline.tracks[timeline.findMainTrackIndex()].clips) {
                if (c.layer.content.is<LayerContent::Video>()) {
                    clip = c;
                    break;
                }
            }
        }
    }
    if (clip && clip->layer.content.is<LayerContent::Video>()) {
        // Set before present(), which hands it to the rush maker and shows nothing without it.
        rush_ = RushState{clip->id};
        present(Sheet::rush, true);
        return;
    }
    editor_.getApp().showToast(roughCutHint, Toast::Style::info);
}

void TimelineToolbar::takeRushRequest() {
    const std::optional<Uuid> request = editor_.getRushRequest();
    if (!request) return;
    // Cleared as soon as it is copied, so that the next settled signal or show does not open the
    // same request again; the clip lives on in rush_.
    editor_.setRushRequest(std::nullopt);
    rush_ = RushState{*request};
    present(Sheet::rush, true);
}

// Brings three sheets in line with the editor in both directions: a request that stands opens its
// sheet, one that is gone closes it. It can be called repeatedly, as present() leaves these sheets
// alone when they are already open.
void TimelineToolbar::followSheets() {
    present(Sheet::animate, editor_.getShowsAnimate());
    present(Sheet::musicEdit, editor_.getShowsMusicEdit());
    present(Sheet::study, editor_.getStudyRequest().has_value());
}

void TimelineToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTitles();
}

void TimelineToolbar::fitTitles() {
    // The row's width with every title shown, whatever the buttons show now.
    int needed = layout()->sizeHint().width();
    // A compact button counts as 37 in the layout's sum, so the width its title would add is put
    // back; a titled button adds 0.
    for (QAbstractButton* button : titled_) {
        auto* titled = static_cast<ToolbarTextButton*>(button);
        needed += titled->fullSize().width() - titled->sizeHint().width();
    }
    // Titles give way from the last one on, until the row fits.
    for (auto it = titled_.rbegin(); it != titled_.rend(); ++it) {
        auto* titled = static_cast<ToolbarTextButton*>(*it);
        // For example, a row needing 1000 in a width of 900: the last button goes from 110 to 37,
        // leaving 927, the next from 130 to 37, leaving 834, and the others keep or regain their
        // titles.
        const bool compact = needed > width();
        if (compact) needed -= titled->fullSize().width() - ToolbarTextButton::compactSize().width();
        titled->setCompact(compact);
    }
}

bool TimelineToolbar::showsTitles() const {
    for (const QAbstractButton* button : titled_)
        if (static_cast<const ToolbarTextButton*>(button)->isCompact()) return false;
    return true;
}

void TimelineToolbar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isRetired(this)) return;
    // A request made before the timeline showed is taken now.
    takeRushRequest();
    followSheets();
}

void TimelineToolbar::present(Sheet kind, bool wanted) {
    QPointer<QObject>& shown = sheets_[kind];
    if (!wanted) {
        if (auto* open = qobject_cast<QDialog*>(shown.data())) open->close();
        return;
    }
    if (shown) {
        if (kind != Sheet::rush) return;
        // A new clip for the rush sheet replaces the one shown.
        auto* old = qobject_cast<QDialog*>(shown.data());
        // Emptied before closing, so the old dialog is no longer the current sheet when its
        // destroyed handler runs; the handler then finds the new one and leaves rush_ alone.
        shown = nullptr;
        if (old) old->close();
    }
    if (!isVisible()) return;  // presented once the toolbar shows
    auto* dialog = new QDialog(window());
    dialog->setObjectName("timelineSheet");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(dialog);
    TimelineSheets& makers = TimelineSheets::installed();
    QWidget* content = nullptr;
    switch (kind) {
        case Sheet::rush:
            if (makers.rush && rush_) content = makers.rush(editor_, *rush_, dialog);
            break;
        case Sheet::animate:
            if (makers.animate) content = makers.animate(editor_, dialog);
            break;
        case Sheet::musicEdit:
            if (makers.musicEdit) content = makers.musicEdit(editor_, dialog);
            break;
        case Sheet::study:
            if (makers.study && editor_.getStudyRequest())
                content = makers.study(editor_, editor_.getStudyRequest()->id, dialog);
            break;
    }
    if (!content) {
        // Installed in the list but not given a maker: nothing to show.
        delete dialog;
        clearRequest(kind);
        return;
    }
    column->addWidget(content);
    // Closing the sheet clears what asked for it.
    QObject* token = dialog;
    connect(dialog, &QObject::destroyed, this, [this, kind, token] {
        if (isRetired(this)) return;
        QObject* current = sheets_[kind].data();
        // The QPointer to a dialog under destruction already reads null, so null means this sheet
        // was the current one.
        if (current && current != token) return;  // replaced by a newer sheet
        clearRequest(kind);
    });
    shown = dialog;
    dialog->open();
}

TimelineToolbar::~TimelineToolbar() {
    closeSheets();
}

void TimelineToolbar::closeSheets() {
    for (auto& [kind, sheet] : sheets_) {
        if (!sheet) continue;
        // Cut off first, so deleting the sheet does not run the destroyed handler, which would
        // look into sheets_ during this loop and write to an editor that may be going away. The
        // editor's own flags therefore stay as they were.
        QObject::disconnect(sheet.data(), nullptr, this, nullptr);
        // Deleted at once rather than closed, as a deferred deletion could come after the editor
        // is gone.
        delete sheet.data();
    }
    sheets_.clear();
}

void TimelineToolbar::clearRequest(Sheet kind) {
    switch (kind) {
        // The editor's rush request was already cleared in takeRushRequest(), so what remains is
        // the toolbar's own copy.
        case Sheet::rush: rush_.reset(); break;
        case Sheet::animate: editor_.setShowsAnimate(false); break;
        case Sheet::musicEdit: editor_.setShowsMusicEdit(false); break;
        case Sheet::study: editor_.setStudyRequest(std::nullopt); break;
    }
}

}  // namespace pelmora

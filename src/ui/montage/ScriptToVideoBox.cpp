/*
 * Builds the form that turns a typed script into a video and runs the build as a task. Typing goes
 * through textChanged into script_, and showState derives the button, spinner and placeholder from
 * script_ and busy_. make hands the inputs to a coroutine that holds the editor, since the build
 * may outlast this box. Its callback therefore reports through weak handles first and touches the
 * box only when the shared alive_ flag shows that it still exists. refreshSongs rebuilds the music
 * list when the library or the choice changes.
 */
#include "ui/montage/ScriptToVideoBox.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "platform/core/FailureText.h"
#include "platform/core/Task.h"
#include "platform/ui/InterfaceFonts.h"
#include "state/MediaLibrary.h"
#include "ui/kit/Controls.h"
#include "ui/kit/RoundedField.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/HeldEditor.h"
#include "video/MontagePlayer.h"

namespace pelmora {

namespace {

// The script field: its own background hidden over a black rounded card at 30 %.
class ScriptField : public QPlainTextEdit {
public:
    explicit ScriptField(QWidget* parent) : QPlainTextEdit(parent) {
        setFrameShape(QFrame::NoFrame);
        viewport()->setAutoFillBackground(false);
        setAttribute(Qt::WA_TranslucentBackground);
        setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                          .arg(Theme::textPrimary().name()));
        document()->setDocumentMargin(6);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // Painted before the base call so that it lies under the text. The block ends this
            // painter first, because Qt allows one active painter per device and the base class
            // opens its own on the same viewport.
            QPainter p(viewport());
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(Theme::cardShape(QRectF(viewport()->rect()), 8), QColor::fromRgbF(0, 0, 0, 0.3));
            // The placeholder only while the script is completely empty.
            if (document()->isEmpty()) {
                p.setFont(font());
                p.setPen(Theme::textTertiary());
                p.drawText(QRectF(viewport()->rect()).adjusted(11, 11, -11, -11), Qt::AlignLeft | Qt::AlignTop,
                           QString::fromUtf8(ScriptToVideoBox::placeholderText));
            }
        }
        QPlainTextEdit::paintEvent(event);
    }
};

// Holds the editor for the whole build: the panel may be switched meanwhile.
Task<ScriptVideo::Result> buildHeldScriptVideo(std::shared_ptr<ProjectEditor> editor, std::string script,
                                               ScriptVideo::Style style, std::optional<Asset> song,
                                               std::optional<std::string> brand,
                                               std::optional<std::string> cta) {
    // The arguments arrive by value and live in the coroutine frame across the suspension;
    // references could dangle once make has returned.
    auto making = editor->makeScriptVideo(std::move(script), style, std::move(song), 0, std::move(brand),
                                          std::move(cta));
    co_return co_await making;
}

}  // namespace

std::vector<Asset> ScriptToVideoBox::listSongs(const MediaLibrary& library) {
    std::vector<Asset> songs;
    for (const Asset& asset : library.assets())
        if (asset.kind == AssetKind::audio || (asset.kind == AssetKind::video && asset.hasAudio))
            songs.push_back(asset);
    return songs;
}

// Counts QString's UTF-16 units after trimming, so an accented letter is one and not two. "Stop
// now" has exactly 8 and passes; "Stop." followed by line breaks has 5 and fails.
bool ScriptToVideoBox::isLongEnough(const std::string& script) {
    // Counted in characters, not bytes.
    const QString trimmed = QString::fromStdString(script).trimmed();
    return trimmed.size() >= shortestScript;
}

// A duration of 12.4 with 5 cards and no icons gives "5 cards, 12 s". An infinite or NaN duration
// shows as 0, since lround has no meaningful result for it.
std::string ScriptToVideoBox::toastText(const ScriptVideo::Result& result) {
    const long seconds = std::isfinite(result.duration) ? std::lround(result.duration) : 0;
    std::string text = std::to_string(result.cards) + " cards, " + std::to_string(seconds) + " s";
    if (result.icons >= 1) text += ", " + std::to_string(result.icons) + " 3D icons";
    return text;
}

ScriptToVideoBox::ScriptToVideoBox(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("scriptToVideoBox"));
    // make and the library handler ask isRetired before they touch editor_, a plain reference that
    // cannot tell by itself that the editor is gone.
    retireWithEditor(this, editor_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionTitle(QStringLiteral("Script to video"), std::nullopt, this));
    QLabel* lead = makeLabel(QStringLiteral("Write it like you'd say it: short sentences, one idea each. It "
                                            "becomes the whole video, on the beat."),
                             Theme::caption(), Theme::textSecondary(), this);
    lead->setWordWrap(true);
    column->addWidget(lead);

    scriptField_ = new ScriptField(this);
    scriptField_->setObjectName(QStringLiteral("scriptEditor"));
    scriptField_->setAccessibleName(QStringLiteral("Script"));
    scriptField_->setFont(makeInterfaceFont(12.5));
    scriptField_->setFixedHeight(editorHeight);
    connect(scriptField_, &QPlainTextEdit::textChanged, this, [this] {
        script_ = scriptField_->toPlainText().toStdString();
        showState();
    });
    column->addWidget(scriptField_);

    std::vector<QString> styles;
    for (ScriptVideo::Style style : allCases<ScriptVideo::Style>())
        styles.push_back(QString::fromStdString(ScriptVideo::makeTitle(style)));
    // Style and segment are converted by position: int(style_) selects the segment and allCases
    // turns the index back. The enumerators must count up from 0 in the order allCases lists them.
    stylePicker_ = new SegmentedControl(SegmentedControl::titled(styles), int(style_), [this](int index) {
        setStyle(allCases<ScriptVideo::Style>()[std::size_t(index)]);
    }, this);
    stylePicker_->setAccessibleName(QStringLiteral("Style"));
    column->addWidget(stylePicker_);

    auto* music = new QHBoxLayout;
    music->setSpacing(6);
    music->addWidget(makeLabel(QStringLiteral("Music"), Theme::caption(), Theme::textSecondary(), this));
    musicPicker_ = new QComboBox(this);
    musicPicker_->setObjectName(QStringLiteral("scriptMusic"));
    musicPicker_->setAccessibleName(QStringLiteral("Music"));
    musicPicker_->setFont(Theme::caption());
    musicPicker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    musicPicker_->setMinimumContentsLength(8);
    // activated fires on a user's choice, not when refreshSongs sets the index, so rebuilding the
    // list does not call chooseSong again. The empty id of "No music" becomes no song.
    connect(musicPicker_, &QComboBox::activated, this, [this](int index) {
        const QString id = musicPicker_->itemData(index).toString();
        chooseSong(id.isEmpty() ? std::nullopt : Uuid::parse(id.toStdString()));
    });
    music->addWidget(musicPicker_, 1);
    column->addLayout(music);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(6);
    brand_ = makeRoundedField(QStringLiteral("Brand (end card)"), this);
    brand_->setFont(Theme::caption());
    cta_ = makeRoundedField(QStringLiteral("Call to action"), this);
    cta_->setFont(Theme::caption());
    fields->addWidget(brand_, 1);
    fields->addWidget(cta_, 1);
    column->addLayout(fields);

    make_ = new PrimaryButton(QStringLiteral("Make the video"), this);
    make_->setObjectName(QStringLiteral("makeScriptVideo"));
    make_->setToolTip(QString::fromUtf8(makeHelp));
    make_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spinner_ = new Spinner(12, make_);
    connect(make_, &QAbstractButton::clicked, this, [this] { make(); });
    column->addWidget(make_);

    connect(&editor_.getApp().getLibrary(), &MediaLibrary::assetsChanged, this, [this] {
        if (!isRetired(this)) refreshSongs();
    });
    // Comes last, as it ends in showState, which uses the field, the button and the spinner.
    refreshSongs();
}

// Runs before the members and child widgets are destroyed, so a callback that still gets hold of
// the flag reads false and leaves the box alone.
ScriptToVideoBox::~ScriptToVideoBox() { *alive_ = false; }

void ScriptToVideoBox::refreshSongs() {
    const std::vector<Asset> songs = listSongs(editor_.getApp().getLibrary());
    const QSignalBlocker quiet(musicPicker_);
    musicPicker_->clear();
    musicPicker_->addItem(QStringLiteral("No music"), QString());
    for (const Asset& song : songs)
        musicPicker_->addItem(QString::fromStdString(song.name), QString::fromStdString(song.id.toString()));
    // findData gives -1 for an id that is not listed, which max below turns into row 0. songID_
    // itself is kept, so the song is selected again if a later refresh finds it.
    const int index = songID_ ? musicPicker_->findData(QString::fromStdString(songID_->toString())) : 0;
    // A song gone from the library: the picker shows "No music", and the build runs without one.
    musicPicker_->setCurrentIndex(std::max(index, 0));
    showState();
}

// Setting the text emits textChanged, whose handler updates script_ and the button, so neither is
// done here.
void ScriptToVideoBox::setScript(const std::string& script) {
    scriptField_->setPlainText(QString::fromStdString(script));
}

void ScriptToVideoBox::chooseSong(std::optional<Uuid> id) {
    songID_ = id;
    refreshSongs();
}

void ScriptToVideoBox::setStyle(ScriptVideo::Style style) {
    style_ = style;
    stylePicker_->setSelected(int(style));
}

void ScriptToVideoBox::make() {
    // Also guards direct calls, which a disabled button cannot stop. The early returns come before
    // busy_ is set; otherwise the box would stay busy with no callback to clear it.
    if (isRetired(this) || busy_ || !isLongEnough(script_)) return;
    std::shared_ptr<ProjectEditor> held = holdOpenEditor(editor_);
    auto* app = dynamic_cast<AppModel*>(&editor_.getApp());
    if (!held || !app) return;
    std::optional<Asset> song;
    if (songID_) song = editor_.getApp().getLibrary().findAsset(*songID_);
    const std::string brand = brand_->text().toStdString();
    const std::string cta = cta_->text().toStdString();
    busy_ = true;
    showState();
    const std::weak_ptr<bool> alive = alive_;
    const std::weak_ptr<ProjectEditor> built = held;
    QPointer<AppModel> model(app);
    // script_ is copied, so typing during the build does not alter it. An empty brand or call to
    // action is passed as nullopt.
    startTask(buildHeldScriptVideo(std::move(held), script_, style_, std::move(song),
                                   brand.empty() ? std::nullopt : std::optional(brand),
                                   cta.empty() ? std::nullopt : std::optional(cta)),
              std::function<void(TaskResult<ScriptVideo::Result>)>(
                  [this, alive, built, model](TaskResult<ScriptVideo::Result> outcome) {
                      // The toasts and the jump to the start come first because they do not need
                      // the box. A failure is reported as long as the app model exists, a success
                      // only if the built editor is still open.
                      const std::shared_ptr<ProjectEditor> editor = built.lock();
                      if (outcome.failed()) {
                          if (model)
                              model->showToast(failureText(outcome.error(), "Something went wrong."),
                                               Toast::Style::error);
                      } else if (isHeldEditorOpen(editor)) {
                          const ScriptVideo::Result result = outcome.get();
                          if (model) model->showToast(toastText(result), Toast::Style::success);
                          editor->getPlayer().seek(0);
                      }
                      // Members are used from here on, so an expired pointer or a false flag ends
                      // the callback.
                      const std::shared_ptr<bool> open = alive.lock();
                      if (!open || !*open) return;
                      busy_ = false;
                      showState();
                  }));
}

void ScriptToVideoBox::showState() {
    if (isRetired(this)) return;
    make_->setEnabled(!busy_ && isLongEnough(script_));
    spinner_->setVisible(busy_);
    // In the button's coordinates, as the spinner is its child: 14 px from the left and centred
    // vertically, y 11 for heights 34 and 12.
    spinner_->move(14, (make_->height() - spinner_->height()) / 2);
    // Repaints the whole viewport, because the placeholder must vanish or return in full even if
    // the edit repaints only the changed line.
    scriptField_->viewport()->update();
}

}  // namespace pelmora

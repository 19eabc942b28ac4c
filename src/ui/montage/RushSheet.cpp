/*
 * Hears the words of one clip, groups them into sentences, proposes which ones stay and, on apply,
 * has the editor cut the clip by that plan. load() fetches the words off the main thread,
 * takeWords() makes sentences_ and fullSpeech_, replan() builds plan_ from them and the slider's
 * target, and clicks or Claude's answer then change plan_. showState() writes the widgets from the
 * fields, so code that changes a field calls it, or the narrower showRows() and showCounts(),
 * afterwards. Late answers are checked against alive_, and those tied to one load against
 * generation_ too.
 */
#include "ui/montage/RushSheet.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "autoedit/TalkPlan.h"
#include "cloud/ClaudeClient.h"
#include "editor/ProjectEditor.h"
#include "model/Timecode.h"
#include "platform/core/MainQueue.h"
#include "platform/core/FailureText.h"
#include "platform/core/Task.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "sound/Transcriber.h"
#include "sound/TranscriberLocales.h"
#include "sound/TranscriptStore.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/HeldEditor.h"
#include "ui/shell/SharedViews.h"

namespace pelmora {

namespace {

// The slider works in whole steps, so a target of 0.6 sits at position 600.
constexpr int rushSliderSteps = 1000;
// Targets above this carry no length goal. Position 990 is exactly 0.99 and still reads as about
// 99 %, while 991 means only cleaning up.
constexpr double rushCleanOnlyAbove = 0.99;

QString rushText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Hands out the static pointer by reference, so that setClaudeClient() can write through it.
// Nothing here owns the client: one that is set has to stay alive until it is replaced or set back
// to null.
ClaudeClient*& rushSheetClient() {
    static ClaudeClient* client = nullptr;
    return client;
}

// The client that was set, or the shared one while the pointer is null. It is looked up on each
// call, so a change also reaches a sheet that is already open.
ClaudeClient& rushClaude() {
    return rushSheetClient() ? *rushSheetClient() : ClaudeClient::shared();
}

// HexArgb keeps the colour's alpha, which the default name leaves out.
QString colourStyle(const QColor& colour) {
    return QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb));
}

// The words' dropped flags: every word when the sentence goes, else those in dropWords.
bool rushWordDropped(const RushPlan::Decision& decision, std::size_t index) {
    return !decision.keep || decision.dropsWord(index);
}

// Holds the editor for the whole designer run: the sheet may close meanwhile.
Task<std::optional<TalkResult>> designTalkHeld(std::shared_ptr<ProjectEditor> editor, Uuid clipID,
                                               std::vector<TranscriptWord> words, TalkOptions options) {
    // The parameters live in the coroutine's frame, so the editor's shared pointer is held there
    // until the awaited design task has ended.
    auto designing = editor->designTalk(clipID, std::move(words), std::move(options));
    co_return co_await designing;
}

}  // namespace

// --- RushSentenceRow ---------------------------------------------------------------------------

RushSentenceRow::RushSentenceRow(std::function<void(bool)> onKeep, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    check_ = new CheckBox(QString(), this);
    check_->setAccessibleName(QStringLiteral("Keep"));
    // clicked is sent for the user's clicks and not for setChecked(), so showing a plan does not
    // come back as a choice.
    connect(check_, &QCheckBox::clicked, this, [onKeep = std::move(onKeep)](bool on) { onKeep(on); });
    row->addWidget(check_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::RichText);
    text_->setWordWrap(true);
    text_->setFont(Theme::body());
    texts->addWidget(text_);
    reason_ = new QLabel(this);
    reason_->setFont(makeInterfaceFont(10.5));
    reason_->setWordWrap(true);
    texts->addWidget(reason_);
    row->addLayout(texts, 1);
    time_ = makeLabel({}, makeFixedDigitsFont(10, QFont::Normal), Theme::textTertiary(), this);
    row->addWidget(time_, 0, Qt::AlignTop);
}

// Returns early when the row already shows an equal decision, which lets showRows() run over the
// whole list without redrawing it. The time label is rewritten only for another sentence, since a
// new keep flag or reason does not move the start.
void RushSentenceRow::showDecision(const RushPlan::Decision& decision) {
    if (shown_ && *shown_ == decision) return;
    const bool sameSentence = shown_ && shown_->sentence == decision.sentence;
    shown_ = decision;
    check_->setChecked(decision.keep);
    text_->setText(RushSheet::sentenceHtml(decision));
    reason_->setVisible(!decision.reason.empty());
    reason_->setText(QString::fromStdString(decision.reason));
    reason_->setStyleSheet(colourStyle(decision.keep ? Theme::textSecondary() : Theme::red()));
    if (!sameSentence) time_->setText(QString::fromStdString(formatTimecode(decision.sentence.start)));
    update();
}

void RushSentenceRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A row that has no decision yet is painted as kept.
    const bool keep = shown_ ? shown_->keep : true;
    p.fillPath(Theme::cardShape(QRectF(rect()), 8), keep ? whiteAt(0.04) : withAlpha(Theme::red(), 0.08));
}

// --- RushScreenshotTile ------------------------------------------------------------------------

RushScreenshotTile::RushScreenshotTile(Asset asset, QWidget* parent)
    : QAbstractButton(parent), asset_(std::move(asset)) {
    setFixedSize(tileWidth, tileHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString::fromStdString(asset_.name));
    // Painting before the callback has run passes the still empty picture_ on, and an answer
    // without a picture leaves it that way.
    loadAssetThumbnail(this, asset_.id, 160, [this](std::optional<QImage> picture) {
        if (picture) picture_ = std::move(*picture);
        update();
    });
}

void RushScreenshotTile::setChosen(bool chosen) {
    if (chosen == chosen_) return;
    chosen_ = chosen;
    update();
}

void RushScreenshotTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const QPainterPath shape = Theme::cardShape(box, 7);
    p.save();
    p.setClipPath(shape);
    drawAssetThumb(p, box, asset_, picture_, ContentMode::fill);
    p.restore();
    // The border drawn inside the shape.
    const double width = chosen_ ? 2 : 1;
    // The pen straddles its path, so the path moves in by half the pen's width and the corner
    // radius shrinks with it. A chosen tile has a width of 2, an inset of 1 and a radius of 6;
    // otherwise they are 1, 0.5 and 6.5.
    const QRectF inner = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setPen(QPen(chosen_ ? Theme::accent() : whiteAt(0.09), width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Theme::cardShape(inner, 7 - width / 2));
    // A QRectF's right edge is its left plus its width, so the 14-point mark keeps 3 points clear
    // at the top and at the right.
    if (chosen_) drawSymbol(p, "checkmark.circle.fill", QRectF(box.right() - 3 - 14, 3, 14, 14), Theme::accent());
}

// --- RushSheet: pure parts ---------------------------------------------------------------------

double RushSheet::measureFullSpeech(const Uuid& clipID, const std::vector<Sentence>& sentences) {
    // A plan that keeps all sentences and drops no words, measured by the same function as the
    // real plan, so that the two times in timesText() can be compared.
    RushPlan whole;
    whole.clipID = clipID;
    whole.decisions.reserve(sentences.size());
    for (const Sentence& sentence : sentences) whole.decisions.push_back({sentence, true, {}, {}});
    return RushPlan::measureKeptSpeech(whole);
}

// Words dropped inside a left-out sentence do not count as hesitations, because the sentence has
// gone as a whole. With 12 sentences, 3 of them out and 5 dropped words in the other 9, the
// numbers are 12, 3 and 5.
std::string RushSheet::summaryText(const RushPlan& plan) {
    std::size_t leftOut = 0;
    std::size_t hesitations = 0;
    for (const RushPlan::Decision& decision : plan.decisions) {
        if (!decision.keep) {
            ++leftOut;
            continue;
        }
        for (std::size_t k = 0; k < decision.sentence.words.size(); ++k)
            if (decision.dropsWord(k)) ++hesitations;
    }
    return std::to_string(plan.decisions.size()) + " sentences \xC2\xB7 " + std::to_string(leftOut) +
           " left out \xC2\xB7 " + std::to_string(hesitations) + " hesitations";
}

std::string RushSheet::timesText(double fullSpeech, const RushPlan& plan) {
    return formatTimecode(fullSpeech) + " \xE2\x86\x92 " + formatTimecode(RushPlan::measureKeptSpeech(plan));
}

// The percentage is rounded, while the time uses the exact target: 0.625 of 200 seconds shows 63 %
// and the timecode of 125 seconds.
std::string RushSheet::lengthText(double target, double fullSpeech) {
    if (target > rushCleanOnlyAbove) return "Only clean it up";
    return "About " + std::to_string(std::lround(target * 100)) + " % \xC2\xB7 " +
           formatTimecode(fullSpeech * target);
}

// Lays the model's answer over the plan on screen instead of replacing it. Sentences are matched
// by id, and one that the answer lacks keeps its decision. The keep flag is taken over, a reason
// only when it is not empty, and dropped words are united: {2} here and {5} in the answer give {2,
// 5}. Without a plan the answer is taken whole.
RushPlan RushSheet::takeRefinement(const std::optional<RushPlan>& plan, RushPlan model) {
    if (!plan) return model;
    RushPlan current = *plan;
    for (RushPlan::Decision& decision : current.decisions) {
        const auto found = std::find_if(model.decisions.begin(), model.decisions.end(),
                                        [&](const RushPlan::Decision& d) {
                                            return d.sentence.id == decision.sentence.id;
                                        });
        if (found == model.decisions.end()) continue;
        decision.keep = found->keep;
        if (!found->reason.empty()) decision.reason = found->reason;
        decision.dropWords.insert(found->dropWords.begin(), found->dropWords.end());
    }
    current.title = model.title;
    return current;
}

// chosenShots is the number picked when the cut began, and only placements with a time count as
// shown. Three picked and two placed give "2/3 screenshots"; with none picked that part is left
// out.
std::string RushSheet::toastText(const TalkResult& result, std::size_t chosenShots) {
    std::string text = formatTimecode(result.speechBefore) + " of speech \xE2\x86\x92 " +
                       formatTimecode(result.durationAfter) + " \xC2\xB7 " + std::to_string(result.designs) +
                       " designs";
    if (result.icons >= 1) text += ", " + std::to_string(result.icons) + " 3D icons";
    if (chosenShots > 0) {
        const auto placed = std::count_if(result.screenshots.begin(), result.screenshots.end(),
                                          [](const TalkScreenshotPlacement& s) { return s.at.has_value(); });
        text += ", " + std::to_string(placed) + "/" + std::to_string(chosenShots) + " screenshots";
    }
    return text;
}

std::vector<Asset> RushSheet::findScreenshotCandidates(const MediaLibrary& library) {
    std::vector<Asset> found;
    // The visible assets leave out the masks the cut-out and mask tools keep.
    for (const Asset& asset : library.listVisibleAssets()) {
        // Tested before adding, so the list stops at screenshotLimit pictures in the library's
        // order. Assets of other kinds do not use up the limit.
        if (found.size() >= screenshotLimit) break;
        if (asset.kind == AssetKind::image) found.push_back(asset);
    }
    return found;
}

QString RushSheet::sentenceHtml(const RushPlan::Decision& decision) {
    QString html;
    const QString faint = Theme::textTertiary().name();
    const QString primary = Theme::textPrimary().name();
    const std::vector<TranscriptWord>& words = decision.sentence.words;
    for (std::size_t k = 0; k < words.size(); ++k) {
        // Escaped because the label reads the result as rich text, where a < in a transcript would
        // be taken for a tag.
        const QString word = QString::fromStdString(words[k].text).toHtmlEscaped() + QStringLiteral(" ");
        if (rushWordDropped(decision, k)) {
            // The two-argument arg() fills both places in one pass, so a word that itself contains
            // %1 stays as it is.
            html += QStringLiteral("<s style=\"color:%1\">%2</s>").arg(faint, word);
        } else {
            html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(primary, word);
        }
    }
    return html;
}

// --- RushSheet ---------------------------------------------------------------------------------

void RushSheet::install() {
    TimelineSheets& sheets = TimelineSheets::installed();
    // A factory that is already set stays, so a second call changes nothing.
    if (sheets.rush) return;
    sheets.rush = [](ProjectEditor& editor, const RushState& state, QWidget* parent) -> QWidget* {
        return new RushSheet(editor, state, parent);
    };
}

void RushSheet::setClaudeClient(ClaudeClient* client) { rushSheetClient() = client; }

// Builds the widgets once, the hidden ones included; afterwards showState() only fills them and
// switches their visibility. showState() and load() come last because both write into the widgets,
// and load() can report a missing clip before it returns.
RushSheet::RushSheet(ProjectEditor& editor, RushState state, QWidget* parent)
    : QWidget(parent), editor_(editor), state_(std::move(state)) {
    setObjectName(QStringLiteral("rushSheet"));
    retireWithEditor(this, editor_);
    setFixedWidth(sheetWidth);
    if (auto* dialog = qobject_cast<QDialog*>(parent)) {
        // The sheet brings its own padding, so the dialog's margins would only add to it.
        if (dialog->layout()) dialog->layout()->setContentsMargins(0, 0, 0, 0);
        dialog->setWindowTitle(QStringLiteral("AI rough cut"));
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(14);

    // 1. Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* wand = new QLabel(this);
    wand->setPixmap(makeSymbolPixmap("wand.and.stars", Theme::textPrimary(), 18));
    header->addWidget(wand);
    header->addWidget(makeLabel(QStringLiteral("AI rough cut"), makeInterfaceFont(18, QFont::DemiBold),
                                Theme::textPrimary(), this));
    header->addStretch(1);
    languagePicker_ = new QComboBox(this);
    languagePicker_->setObjectName(QStringLiteral("rushLanguage"));
    languagePicker_->setAccessibleName(QStringLiteral("Language"));
    languagePicker_->setFont(Theme::caption());
    languagePicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const TranscriberLocale& locale : commonTranscriptionLocales)
        languagePicker_->addItem(rushText(locale.name), rushText(locale.identifier));
    // activated is sent for the user's choice only, so setCurrentIndex() in setLanguage() does not
    // start a change of language.
    connect(languagePicker_, &QComboBox::activated, this, [this](int index) {
        chooseLanguage(languagePicker_->itemData(index).toString().toStdString());
    });
    header->addWidget(languagePicker_);
    close_ = new IconButton("xmark", QStringLiteral("Close"), [this] { dismiss(); }, this);
    header->addWidget(close_);
    column->addLayout(header);

    // 2. The error line.
    errorLine_ = makeLabel({}, Theme::body(), Theme::red(), this);
    errorLine_->setWordWrap(true);
    column->addWidget(errorLine_);

    // 3. Loading.
    loadingRow_ = new QWidget(this);
    auto* loading = new QHBoxLayout(loadingRow_);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    loading->addWidget(new Spinner(14, loadingRow_));
    loadingText_ = makeLabel({}, Theme::body(), Theme::textSecondary(), loadingRow_);
    loading->addWidget(loadingText_, 1);
    column->addWidget(loadingRow_);

    // 4. The plan.
    planBox_ = new QWidget(this);
    auto* planColumn = new QVBoxLayout(planBox_);
    planColumn->setContentsMargins(0, 0, 0, 0);
    planColumn->setSpacing(14);

    auto* summaryRow = new QHBoxLayout;
    summary_ = makeLabel({}, Theme::body(), Theme::textSecondary(), planBox_);
    summaryRow->addWidget(summary_);
    summaryRow->addStretch(1);
    times_ = makeLabel({}, makeFixedDigitsFont(13, QFont::DemiBold), Theme::cyan(), planBox_);
    summaryRow->addWidget(times_);
    planColumn->addLayout(summaryRow);

    auto* lengthRow = new QHBoxLayout;
    lengthRow->setSpacing(10);
    lengthRow->addWidget(makeLabel(QStringLiteral("Length"), Theme::body(), Theme::textSecondary(), planBox_));
    slider_ = new QSlider(Qt::Horizontal, planBox_);
    slider_->setObjectName(QStringLiteral("rushLength"));
    slider_->setAccessibleName(QStringLiteral("Length"));
    slider_->setRange(int(lowestTarget * rushSliderSteps), rushSliderSteps);
    // Set before valueChanged is connected: setTarget() also writes lengthText_, which does not
    // exist yet at this point.
    slider_->setValue(rushSliderSteps);
    slider_->setFixedWidth(200);
    QPalette tint = slider_->palette();
    tint.setColor(QPalette::Highlight, Theme::blue());
    slider_->setPalette(tint);
    connect(slider_, &QSlider::valueChanged, this,
            [this](int value) { setTarget(double(value) / rushSliderSteps); });
    lengthRow->addWidget(slider_);
    lengthText_ = makeLabel({}, makeFixedDigitsFont(11, QFont::Normal), Theme::textSecondary(), planBox_);
    lengthRow->addWidget(lengthText_);
    lengthRow->addStretch(1);
    std::vector<QString> paces;
    for (TalkEditor::Pace pace : allCases<TalkEditor::Pace>())
        paces.push_back(QString::fromStdString(TalkEditor::makeTitle(pace)));
    pacePicker_ = new SegmentedControl(SegmentedControl::titled(paces), int(pace_), [this](int index) {
        pace_ = allCases<TalkEditor::Pace>()[std::size_t(index)];
        pacePicker_->setSelected(index);
    }, planBox_);
    pacePicker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pacePicker_->setToolTip(QStringLiteral("How much breath between sentences"));
    lengthRow->addWidget(pacePicker_);
    planColumn->addLayout(lengthRow);

    list_ = new QScrollArea(planBox_);
    list_->setObjectName(QStringLiteral("rushSentences"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMinimumHeight(220);
    list_->setMaximumHeight(340);
    auto* listContent = new QWidget(list_);
    listContent->setAutoFillBackground(false);
    listColumn_ = new QVBoxLayout(listContent);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(6);
    // The stretch stays the last item. showRows() inserts the rows before it, which gathers a
    // short list at the top.
    listColumn_->addStretch(1);
    list_->setWidget(listContent);
    list_->viewport()->setAutoFillBackground(false);
    planColumn->addWidget(list_);

    auto* options = new QHBoxLayout;
    options->setSpacing(16);
    // The callback writes the field that makeOptions() reads and then sets the switch from it; the
    // three switches below work the same way.
    captionsSwitch_ = new Switch(QStringLiteral("Captions"), captions_, [this](bool on) {
        captions_ = on;
        captionsSwitch_->setOn(on);
    }, Switch::Size::small, planBox_);
    punchInsSwitch_ = new Switch(QStringLiteral("Punch-ins on cuts"), punchIns_, [this](bool on) {
        punchIns_ = on;
        punchInsSwitch_->setOn(on);
    }, Switch::Size::small, planBox_);
    punchInsSwitch_->setToolTip(QStringLiteral("Every other shot a little closer on the face: the jump cuts don't jump"));
    designsSwitch_ = new Switch(QStringLiteral("Designs"), designs_, [this](bool on) {
        designs_ = on;
        designsSwitch_->setOn(on);
        // The icons go only with designs. Their switch is disabled and not turned off, so icons3D_
        // keeps the user's choice for when designs come back. iconsSwitch_ is created further
        // down, and the callback reads it only when it runs.
        iconsSwitch_->setEnabled(on);
    }, Switch::Size::small, planBox_);
    designsSwitch_->setToolTip(
        QStringLiteral("Numbers that count, numbered steps, key words and questions, over the speaker"));
    iconsSwitch_ = new Switch(QStringLiteral("3D icons"), icons3D_, [this](bool on) {
        icons3D_ = on;
        iconsSwitch_->setOn(on);
    }, Switch::Size::small, planBox_);
    iconsSwitch_->setToolTip(
        QStringLiteral("A small spinning 3D coin, crown, heart, star or gem on the words that call for one"));
    for (Switch* option : {captionsSwitch_, punchInsSwitch_, designsSwitch_, iconsSwitch_}) options->addWidget(option);
    options->addStretch(1);
    planColumn->addLayout(options);

    screenshots_ = new QWidget(planBox_);
    auto* shotsColumn = new QVBoxLayout(screenshots_);
    shotsColumn->setContentsMargins(0, 0, 0, 0);
    shotsColumn->setSpacing(6);
    shotsColumn->addWidget(makeLabel(QStringLiteral("Screenshots to show (placed where their text is talked about)"),
                                     Theme::caption(), Theme::textSecondary(), screenshots_));
    auto* strip = new QScrollArea(screenshots_);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    auto* tilesBox = new QWidget(strip);
    auto* tilesRow = new QHBoxLayout(tilesBox);
    tilesRow->setContentsMargins(0, 0, 0, 0);
    tilesRow->setSpacing(6);
    for (const Asset& asset : findScreenshotCandidates(editor_.getApp().getLibrary())) {
        auto* tile = new RushScreenshotTile(asset, tilesBox);
        // The id is copied because asset refers into a list that is gone after the loop, while the
        // click comes later.
        const Uuid id = asset.id;
        connect(tile, &QAbstractButton::clicked, this, [this, id] { toggleShot(id); });
        tilesRow->addWidget(tile);
        tiles_.push_back(tile);
    }
    tilesRow->addStretch(1);
    strip->setWidget(tilesBox);
    strip->setFixedHeight(RushScreenshotTile::tileHeight + 14);
    strip->viewport()->setAutoFillBackground(false);
    shotsColumn->addWidget(strip);
    screenshots_->setVisible(!tiles_.empty());
    planColumn->addWidget(screenshots_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    refine_ = new QuietButton(QStringLiteral("Refine with Claude"), planBox_);
    refine_->setSymbol("sparkles");
    refine_->setToolTip(QStringLiteral("Claude reads the meaning and chooses what stays; you can still change each line"));
    connect(refine_, &QAbstractButton::clicked, this, [this] { refine(); });
    buttons->addWidget(refine_);
    busySpinner_ = new Spinner(14, planBox_);
    buttons->addWidget(busySpinner_);
    busyText_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), planBox_);
    buttons->addWidget(busyText_);
    buttons->addStretch(1);
    cancel_ = new QuietButton(QStringLiteral("Cancel"), planBox_);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { dismiss(); });
    buttons->addWidget(cancel_);
    apply_ = new PrimaryButton(QStringLiteral("Apply the cut"), planBox_);
    // A button's shortcut works only while the button is visible and enabled, so Return does
    // nothing before there is a plan or while a run is on.
    apply_->setShortcut(QKeySequence(Qt::Key_Return));
    connect(apply_, &QAbstractButton::clicked, this, [this] { apply(); });
    buttons->addWidget(apply_);
    planColumn->addLayout(buttons);
    column->addWidget(planBox_);

    // The saved language is the first one: it starts no second load.
    auto* app = dynamic_cast<AppModel*>(&editor_.getApp());
    setLanguage(app ? app->getSettings().transcriptionLocale() : std::string());
    showState();
    load();
}

// Turned false before the members go. A waiting callback then finds either no flag or a false one,
// and leaves the sheet alone.
RushSheet::~RushSheet() { *alive_ = false; }

// Sets the field and the picker without starting a load. A code that the list lacks gives the
// index -1, which leaves the picker without a selection.
void RushSheet::setLanguage(const std::string& code) {
    language_ = code;
    const int index = languagePicker_->findData(QString::fromStdString(code));
    languagePicker_->setCurrentIndex(index);
}

void RushSheet::chooseLanguage(const std::string& code) {
    // Copied before setLanguage() overwrites it; languageChanged() needs both codes to tell a
    // change from the same entry picked again.
    const std::string from = language_;
    setLanguage(code);
    languageChanged(from, code);
}

void RushSheet::languageChanged(const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return;
    if (auto* app = dynamic_cast<AppModel*>(&editor_.getApp())) app->getSettings().setTranscriptionLocale(to);
    // Without a plan showState() brings the loading row back, and with no sentences replan()
    // returns at once instead of planning from the old language's words.
    plan_.reset();
    sentences_.clear();
    status_ = transcribingText;
    showState();
    load();
}

void RushSheet::load() {
    if (isRetired(this)) return;
    // Raised before the early return below, so an earlier load still under way can no longer write
    // into the sheet, even when this one finds no file.
    const std::uint64_t generation = ++generation_;
    const std::optional<Clip> clip = editor_.getProject().timeline.findClip(state_.clipID);
    std::optional<Uuid> assetID;
    std::optional<std::filesystem::path> file;
    if (clip) assetID = clip->layer.content.getAssetID();
    if (assetID) file = AssetFiles::shared().lookupURL(*assetID);
    if (!file) {
        error_ = clipNotFoundText;
        showState();
        return;
    }
    // The words are asked for within the clip's window of its source, not for the whole recording.
    const KeptRange window = ProjectEditor::getSourceWindow(*clip);
    std::string locale = language_;
    if (locale.empty()) {
        if (auto* app = dynamic_cast<AppModel*>(&editor_.getApp())) locale = app->getSettings().transcriptionLocale();
    }
    // Progress may come from the transcriber's thread: it hops to the main thread, and writes
    // only into this sheet's current load.
    const std::weak_ptr<bool> alive = alive_;
    Transcriber::Progress progress = [this, alive, generation](const std::string& text) {
        runOnMain([this, alive, generation, text] {
            const std::shared_ptr<bool> held = alive.lock();
            if (!held || !*held || generation_ != generation) return;
            status_ = text;
            showState();
        });
    };
    // The lambda captures nothing and takes its values as parameters. Those are kept in the
    // coroutine's frame, whereas captures would die with the lambda object when load() returns.
    auto hearing = [](Uuid asset, std::filesystem::path media, std::string language,
                      Transcriber::Progress report, double from, double to) -> Task<std::vector<TranscriptWord>> {
        auto heard = onWorker([=] {
            return TranscriptStore::shared().loadWords(asset, media, language, report, from, to);
        });
        co_return co_await heard;
    };
    startTask(hearing(*assetID, *file, locale, std::move(progress), window.start, window.end),
              std::function<void(TaskResult<std::vector<TranscriptWord>>)>(
                  [this, alive, generation](TaskResult<std::vector<TranscriptWord>> outcome) {
                      const std::shared_ptr<bool> held = alive.lock();
                      // The order matters: generation_ is a member, so it may be read only once
                      // the flag has shown that the sheet still exists. The last test drops the
                      // words of a load that a newer one has replaced.
                      if (!held || !*held || generation_ != generation) return;
                      if (outcome.failed()) {
                          error_ = failureText(outcome.error(), "Something went wrong.");
                          showState();
                          return;
                      }
                      takeWords(outcome.get());
                  }));
}

// Each step uses the one before: the sentences come from words_, fullSpeech_ from the sentences,
// and replan() multiplies fullSpeech_ by the target. Words that form no sentence give a message
// and no plan.
void RushSheet::takeWords(std::vector<TranscriptWord> words) {
    words_ = std::move(words);
    sentences_ = Transcriber::groupSentences(words_, sentencePause);
    error_.reset();
    fullSpeech_ = measureFullSpeech(state_.clipID, sentences_);
    if (!sentences_.empty()) {
        replan();
    } else {
        error_ = noSpeechText;
    }
    showState();
}

void RushSheet::replan() {
    if (sentences_.empty()) return;
    // With 300 seconds of speech a target of 0.5 makes a goal of 150 seconds; above 0.99 there is
    // no goal.
    const std::optional<double> goal =
        target_ > rushCleanOnlyAbove ? std::nullopt : std::optional<double>(fullSpeech_ * target_);
    // Built afresh from the sentences, so it replaces keep flags set by hand and a refinement
    // taken in earlier.
    plan_ = TalkEditor::makePlan(state_.clipID, sentences_, goal);
    showRows();
    showCounts();
}

void RushSheet::setTarget(double target) {
    target = std::clamp(target, lowestTarget, 1.0);
    target_ = target;
    const int position = int(std::lround(target * rushSliderSteps));
    if (slider_->value() != position) {
        // valueChanged would call setTarget() a second time, so it is blocked here. A move by the
        // user arrives with the slider already in place and skips this write.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(position);
    }
    replan();
    lengthText_->setText(QString::fromStdString(lengthText(target_, fullSpeech_)));
}

// Changes one decision in plan_, which is what apply() sends, and redraws only that row. After
// showRows() the rows and the decisions have the same length and order, so one index fits both.
void RushSheet::setKeep(std::size_t index, bool keep) {
    if (!plan_ || index >= plan_->decisions.size()) return;
    plan_->decisions[index].keep = keep;
    rows_[index]->showDecision(plan_->decisions[index]);
    showCounts();
}

void RushSheet::toggleShot(const Uuid& id) {
    // erase() returns the number removed, so 0 means that the picture was not chosen yet and is
    // added now.
    if (!shots_.erase(id)) shots_.insert(id);
    for (RushScreenshotTile* tile : tiles_) tile->setChosen(shots_.count(tile->asset().id) > 0);
}

TalkOptions RushSheet::makeOptions() const {
    TalkOptions options;
    // The length goal is not sent, because the plan already has it worked in, together with the
    // changes made to the plan since.
    options.target = std::nullopt;
    options.pace = pace_;
    options.jumpZoom = punchIns_;
    options.designs = designs_;
    options.icons3D = icons3D_ && designs_;
    options.captions = captions_;
    options.screenshots.assign(shots_.begin(), shots_.end());
    options.keep = std::nullopt;
    options.plan = plan_;
    return options;
}

void RushSheet::refine() {
    // One run at a time: refine() and apply() share busy_, and each returns while it is set.
    if (isRetired(this) || busy_) return;
    const std::optional<ClaudeClient::Configuration> configuration = rushClaude().configuration();
    if (!configuration) return;
    busy_ = true;
    status_ = refiningText;
    showState();
    // Remembered and not raised, because the request belongs to the sentences of the present load.
    const std::uint64_t generation = generation_;
    const std::weak_ptr<bool> alive = alive_;
    startTask(RushPlan::requestFromModel(state_.clipID, sentences_, *configuration, &rushClaude()),
              std::function<void(TaskResult<RushPlan>)>([this, alive, generation](TaskResult<RushPlan> outcome) {
                  const std::shared_ptr<bool> held = alive.lock();
                  if (!held || !*held) return;
                  // Cleared for an answer that comes too late as well, or the buttons would stay
                  // disabled after a change of language during the run.
                  busy_ = false;
                  // An answer about the sentences of an earlier load: its ids name other sentences.
                  if (generation_ != generation) {
                      showState();
                      return;
                  }
                  if (outcome.failed()) {
                      error_ = failureText(outcome.error(), "Something went wrong.");
                  } else {
                      // plan_ is read now and not when the request went out, so slider moves and
                      // ticks made meanwhile are the base the answer is laid over.
                      plan_ = takeRefinement(plan_, outcome.get());
                  }
                  showState();
              }));
}

void RushSheet::apply() {
    if (isRetired(this) || busy_ || !plan_) return;
    auto* app = dynamic_cast<AppModel*>(&editor_.getApp());
    std::shared_ptr<ProjectEditor> shared = holdOpenEditor(editor_);
    // The run needs the application model for its toast and shared ownership of the editor,
    // because it can outlast the sheet. Without either one nothing starts and busy_ stays false.
    if (!app || !shared) return;
    busy_ = true;
    status_ = cuttingText;
    showState();
    // Counted now, since tiles can still be clicked during the run and the toast speaks of the
    // pictures that were sent.
    const std::size_t chosen = shots_.size();
    const std::weak_ptr<bool> alive = alive_;
    QPointer<AppModel> model(app);
    // The strong pointer moves into the coroutine below. The callback holds only a weak one, so it
    // does not keep a closed editor alive by itself.
    std::weak_ptr<ProjectEditor> held = shared;
    startTask(designTalkHeld(std::move(shared), state_.clipID, words_, makeOptions()),
              std::function<void(TaskResult<std::optional<TalkResult>>)>(
                  [this, alive, model, held, chosen](TaskResult<std::optional<TalkResult>> outcome) {
                      // The toast only for the editor still open: a closed one changed nothing.
                      const std::shared_ptr<ProjectEditor> editor = held.lock();
                      // The toast needs nothing from the sheet, so it comes before the alive test
                      // and can also show when the sheet was closed during the run.
                      if (model && !outcome.failed() && isHeldEditorOpen(editor)) {
                          if (const std::optional<TalkResult> result = outcome.get())
                              model->showToast(toastText(*result, chosen), Toast::Style::success);
                      }
                      const std::shared_ptr<bool> open = alive.lock();
                      if (!open || !*open) return;
                      busy_ = false;
                      showState();
                      dismiss();
                  }));
}

// A dialog around the sheet is closed; in any other parent the sheet only hides itself.
void RushSheet::dismiss() {
    if (auto* dialog = qobject_cast<QDialog*>(parentWidget())) {
        dialog->close();
        return;
    }
    hide();
}

void RushSheet::showRows() {
    if (!plan_) return;
    const std::vector<RushPlan::Decision>& decisions = plan_->decisions;
    // Rows are kept across plans of the same sentences; only the changed ones redraw.
    while (rows_.size() > decisions.size()) {
        // Rows leave and join only at the end, so the index held by a row's callback stays its
        // place in rows_. Going from 10 decisions to 7 deletes rows 9, 8 and 7.
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < decisions.size()) {
        const std::size_t index = rows_.size();
        auto* row = new RushSentenceRow([this, index](bool keep) { setKeep(index, keep); }, list_->widget());
        listColumn_->insertWidget(int(index), row);
        rows_.push_back(row);
    }
    for (std::size_t i = 0; i < decisions.size(); ++i) rows_[i]->showDecision(decisions[i]);
}

void RushSheet::showCounts() {
    if (!plan_) return;
    summary_->setText(QString::fromStdString(summaryText(*plan_)));
    times_->setText(QString::fromStdString(timesText(fullSpeech_, *plan_)));
}

// Writes the visible state from the fields and changes none of them, so it can be called again
// after each change. It does nothing once the sheet is retired.
void RushSheet::showState() {
    if (isRetired(this)) return;
    errorLine_->setVisible(error_.has_value());
    if (error_) errorLine_->setText(QString::fromStdString(*error_));
    const bool planned = plan_.has_value();
    loadingRow_->setVisible(!planned);
    // status_ feeds both this row and the busy text. One is shown without a plan and the other
    // sits in the plan's box, so at most one of them is seen.
    loadingText_->setText(QString::fromStdString(status_));
    planBox_->setVisible(planned);
    if (planned) {
        showRows();
        showCounts();
    }
    lengthText_->setText(QString::fromStdString(lengthText(target_, fullSpeech_)));
    iconsSwitch_->setEnabled(designs_);
    // Without a configuration the button is hidden and not just disabled; refine() makes the same
    // test again when it is clicked.
    refine_->setVisible(rushClaude().configuration().has_value());
    refine_->setEnabled(!busy_);
    apply_->setEnabled(!busy_);
    busySpinner_->setVisible(busy_);
    busyText_->setVisible(busy_);
    busyText_->setText(QString::fromStdString(status_));
    // Parts that come and go change the height, so the sheet is fitted first and then the dialog
    // around it.
    adjustSize();
    if (auto* dialog = qobject_cast<QDialog*>(parentWidget())) dialog->adjustSize();
}

}  // namespace pelmora

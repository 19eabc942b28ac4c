/*
 * Shows a StudySheetModel as a sheet and passes presses on its buttons and shot tiles back to the
 * model. The constructor lays out the whole frame empty, connects the model's signals, draws the
 * first state and only then starts the load. From there control runs in a loop: a press calls the
 * model, the model emits changed, and refresh() reads its state again. The first refresh that
 * finds a study builds the chips, shot tiles and text rows; later ones only update what can vary,
 * such as thumbnails, selection, detail, buttons and log. The small widgets at the top paint
 * themselves and hold no link to the model.
 */
#include "ui/montage/StudySheet.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "model/RGBA.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/EditorGuard.h"
#include "ui/montage/RhythmBar.h"
#include "ui/montage/SheetHeader.h"
#include "ui/montage/StudySheetModel.h"
#include "ui/montage/TimelineToolbar.h"

namespace pelmora {

namespace {

// Reads the bytes as UTF-8, which is how QString::fromStdString decodes them, so non-ASCII names
// and screen texts come through whole.
QString studyText(const std::string& text) { return QString::fromStdString(text); }

// A label on one line that cuts its text off at the end when too narrow.
class StudyElidedLabel : public QLabel {
public:
    StudyElidedLabel(const QFont& font, const QColor& colour, QWidget* parent) : QLabel(parent) {
        setFont(font);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, colour);
        setPalette(palette);
        // Ignored lets a layout squeeze the label below the width of its text, down to the 20 px
        // set next; with a normal policy a long text would push its neighbours or widen the row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(20);
    }
    // In a layout only the height counts, because the Ignored policy drops the hinted width.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
    }

protected:
    // Elides afresh for the current width at each paint, so a resize needs no extra work and
    // text() keeps the full string, which subtitleText(), textRows() and the note's tooltip rely
    // on.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

// A statistics chip: its text on a faint capsule edged inside by a hairline.
class StudyStatChip : public QWidget {
public:
    StudyStatChip(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setObjectName(QStringLiteral("studyChip"));
        setAccessibleName(text);
        const QFontMetricsF metrics(chipFont());
        // Nine pixels of padding on each side, rounded up so the text is not clipped: an advance
        // of 40.3 gives 58.3 and a width of 59. The measuring font must stay the one paintEvent()
        // draws with.
        setFixedSize(int(std::ceil(metrics.horizontalAdvance(text_) + 18)), 24);
    }
    const QString& text() const { return text_; }
    static QFont chipFont() { return makeInterfaceFont(11, QFont::Medium); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.fillPath(makeCapsule(box), whiteAt(0.07));
        p.setPen(QPen(whiteAt(0.09), 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the centre line of the 1-px pen inside the widget; drawn on
        // the box itself, the outer half of the line would be cut off.
        p.drawPath(makeCapsule(box.adjusted(0.5, 0.5, -0.5, -0.5)));
        p.setFont(chipFont());
        p.setPen(Theme::textPrimary());
        p.drawText(box, Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// The colour dots of a shot: 14-pt circles 3 pt apart, a clear one for a colour text that
// doesn't read.
class StudyColourDots : public QWidget {
public:
    explicit StudyColourDots(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("studyColourDots"));
    }
    void setColours(const std::vector<std::string>& colours) {
        colours_ = colours;
        const int n = int(colours_.size());
        // The width follows the 17-px step used in paintEvent(): three colours give 3 × 14 + 2 × 3
        // = 48, and the third dot runs from 34 to 48. Without the test for zero, an empty list
        // would ask for a width of -3.
        setFixedSize(n > 0 ? n * 14 + (n - 1) * 3 : 0, 14);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            const std::optional<RGBA> colour = RGBA::parseHex(colours_[i]);
            // A text that fails to parse still uses up its place, so the dots after it keep their
            // positions and match the order of the list.
            p.setBrush(colour ? toQColor(*colour) : QColor(Qt::transparent));
            p.drawEllipse(QRectF(double(i) * 17, 0, 14, 14));
        }
    }

private:
    std::vector<std::string> colours_;
};

// A box painted behind its content: continuous corners, one fill.
class StudyFilledBox : public QWidget {
public:
    // Serves as the ground of the detail card and of the agent log. Child widgets paint after
    // their parent, so the fill stays behind them.
    StudyFilledBox(QColor fill, double radius, QWidget* parent)
        : QWidget(parent), fill_(fill), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(makeSquircle(QRectF(rect()), radius_), fill_);
    }

private:
    QColor fill_;
    double radius_;
};

// The two tile fonts are shared by sizeHint() and paintEvent(); changing one here moves the
// measured height and the drawn rows together.
QFont tileLengthFont() { return makeInterfaceFont(9.5, QFont::DemiBold); }
QFont tileCameraFont() { return makeInterfaceFont(8.5); }

}  // namespace

// --- StudyShotTile ---------------------------------------------------------------------------------

StudyShotTile::StudyShotTile(const VideoStudy::Shot& shot, bool portrait, QWidget* parent)
    : QAbstractButton(parent), shot_(shot), portrait_(portrait) {
    // The object name keeps the index counted from zero while the accessible name counts from one:
    // index 0 becomes "studyShot-0" and "Shot 1".
    setObjectName(QStringLiteral("studyShot-%1").arg(shot.index));
    setAccessibleName(QStringLiteral("Shot %1").arg(shot.index + 1));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // sizeHint() reads portrait_ through thumbnailBox(), so this must come after that member is
    // set, as the initializer list ensures.
    setFixedSize(sizeHint());
}

QRectF StudyShotTile::thumbnailBox() const {
    return {0, 0, double(boxWidth), double(portrait_ ? portraitHeight : landscapeHeight)};
}

// Adds up the same stack that paintEvent() walks down: box, 3 px, length row, 3 px, camera row.
// Font heights can be fractional, so the sum is rounded up to keep the last row from being
// clipped. A change to the spacing here must be made there too.
QSize StudyShotTile::sizeHint() const {
    const double h = thumbnailBox().height() + 3 + QFontMetricsF(tileLengthFont()).height() + 3 +
                     QFontMetricsF(tileCameraFont()).height();
    return {boxWidth, int(std::ceil(h))};
}

void StudyShotTile::setThumbnail(const QImage& picture) {
    thumbnail_ = picture;
    update();
}

void StudyShotTile::setSelected(bool selected) {
    // StudySheet::refresh() calls this on each tile whenever the model changes; leaving early
    // spares a repaint of those whose state stayed the same.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void StudyShotTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = thumbnailBox();
    const QPainterPath shape = makeSquircle(box, 6);
    // The dark ground is what shows until a thumbnail arrives, and it also lies behind any
    // transparent part of the picture.
    p.fillPath(shape, QColor(0, 0, 0, qRound(0.4 * 255)));
    if (!thumbnail_.isNull()) {
        // Fills the box, keeping its proportions.
        p.save();
        p.setClipPath(shape);
        // Expanding covers the box and leaves the excess to the clip. A square 1080 × 1080 picture
        // in the 64 × 36 box scales to 64 × 64, and centring puts its top at 18 - 32 = -14, so 14
        // px are lost above and below.
        const QSizeF picture = QSizeF(thumbnail_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - picture.width() / 2,
                            box.center().y() - picture.height() / 2, picture.width(), picture.height());
        p.drawImage(target, thumbnail_);
        p.restore();
    }
    const double line = selected_ ? 2 : 1;
    // Selection is tested first, so a selected flash shot shows the accent edge and gets its amber
    // back when it is deselected.
    const QColor edge = selected_ ? Theme::accent()
                        : shot_.boundary == "flash" ? Theme::amber()
                                                    : whiteAt(0.09);
    // The pen is centred on the outline and the clip removes its outer half, hence the doubled
    // width: a selected tile draws with a 4-px pen and shows 2 px, all inside the box. The save
    // and restore keep the clip off the texts below.
    p.save();
    p.setClipPath(shape);
    p.setPen(QPen(edge, line * 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();

    // For a QRectF, bottom() is the true lower edge, so in the landscape box the length row starts
    // at 36 + 3 = 39.
    double y = box.bottom() + 3;
    const QFontMetricsF lengthMetrics(tileLengthFont());
    p.setFont(tileLengthFont());
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(0, y, width(), lengthMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               studyText(StudySheetModel::makeLengthText(shot_)));
    y += lengthMetrics.height() + 3;
    const QFontMetricsF cameraMetrics(tileCameraFont());
    p.setFont(tileCameraFont());
    p.setPen(Theme::textSecondary());
    p.drawText(QRectF(0, y, width(), cameraMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               cameraMetrics.elidedText(studyText(shot_.camera), Qt::ElideRight, width()));
}

// --- StudySheet ------------------------------------------------------------------------------------

void StudySheet::install() {
    // A factory that is already set stays in place, so calling this again changes nothing.
    TimelineSheets& sheets = TimelineSheets::installed();
    if (sheets.study) return;
    // The sheet becomes a child of the parent passed in, which then deletes it under Qt's
    // ownership rules.
    sheets.study = [](ProjectEditor& editor, const Uuid& assetID, QWidget* parent) -> QWidget* {
        return new StudySheet(editor, assetID, parent);
    };
}

StudySheet::StudySheet(ProjectEditor& editor, const Uuid& assetID, QWidget* parent)
    : QWidget(parent), model_(StudySheetModel::make(editor, assetID)) {
    setObjectName(QStringLiteral("studySheet"));
    // Goes with the isRetired() test at the top of refresh(), which keeps a late change signal
    // from updating a sheet that has been retired along with its editor.
    retireWithEditor(this, editor);
    setFixedWidth(sheetWidth);
    // Only a parent that is a QDialog is adjusted here. The sheet brings its own margins, so those
    // of the dialog's layout are set to zero to avoid doubling them.
    if (auto* dialog = qobject_cast<QDialog*>(parent)) {
        if (dialog->layout()) dialog->layout()->setContentsMargins(0, 0, 0, 0);
        dialog->setWindowTitle(QStringLiteral("Study"));
        // The sheet is gone once its dialog finishes: nothing writes into it any more.
        connect(dialog, &QDialog::finished, this, [this] { model_->close(); });
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(14);
    column->setAlignment(Qt::AlignTop);

    // 1. Header.
    subtitle_ = new StudyElidedLabel(Theme::caption(), Theme::textSecondary(), this);
    subtitle_->setObjectName(QStringLiteral("studySubtitle"));
    const SheetHeader header = makeSheetHeader(this, "film.stack", 18, {}, subtitle_, [this] { dismiss(); }, 4);
    title_ = header.title;
    title_->setObjectName(QStringLiteral("studyTitle"));
    close_ = header.close;
    column->addLayout(header.layout);

    // 2. Without a study: the error, or the loading row.
    error_ = makeLabel({}, Theme::body(), Theme::red(), this);
    error_->setObjectName(QStringLiteral("studyError"));
    error_->setWordWrap(true);
    column->addWidget(error_);
    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("studyLoading"));
    loading_->setMinimumHeight(200);
    auto* loadingRow = new QHBoxLayout(loading_);
    loadingRow->setSpacing(8);
    loadingRow->addStretch(1);
    spinner_ = new Spinner(14, loading_);
    loadingRow->addWidget(spinner_);
    loadingText_ = makeLabel({}, Theme::body(), Theme::textSecondary(), loading_);
    loadingRow->addWidget(loadingText_);
    loadingRow->addStretch(1);
    column->addWidget(loading_);

    // 3. With a study: built once it is known.
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("studyContent"));
    auto* parts = new QVBoxLayout(content_);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(14);
    chips_ = new QHBoxLayout;
    chips_->setSpacing(6);
    // The stretch must stay the last item: it keeps the chips to the left, and buildStudy()
    // inserts in front of it. The tile row, the text list and the log are laid out the same way.
    chips_->addStretch(1);
    parts->addLayout(chips_);

    strip_ = new QScrollArea(content_);
    strip_->setObjectName(QStringLiteral("studyStrip"));
    strip_->setFrameShape(QFrame::NoFrame);
    // Lets the inner widget follow its row as tiles are added. Vertical scrolling is off because
    // buildStudy() fixes the strip's height to fit a tile.
    strip_->setWidgetResizable(true);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip_->viewport()->setAutoFillBackground(false);
    auto* tiles = new QWidget(strip_);
    tiles->setAutoFillBackground(false);
    tileRow_ = new QHBoxLayout(tiles);
    // The 4 px at the bottom are counted again in the strip height that buildStudy() sets; the two
    // must agree.
    tileRow_->setContentsMargins(0, 0, 0, 4);
    tileRow_->setSpacing(6);
    tileRow_->addStretch(1);
    strip_->setWidget(tiles);
    parts->addWidget(strip_);

    rhythm_ = new RhythmBar(content_);
    parts->addWidget(rhythm_);

    detail_ = new StudyFilledBox(whiteAt(0.04), 10, content_);
    detail_->setObjectName(QStringLiteral("studyDetail"));
    auto* detailRow = new QHBoxLayout(detail_);
    detailRow->setContentsMargins(10, 10, 10, 10);
    detailRow->setSpacing(14);
    auto* detailColumn = new QVBoxLayout;
    detailColumn->setSpacing(3);
    detailLine1_ = makeLabel({}, Theme::bodyMedium(), Theme::textPrimary(), detail_);
    detailLine2_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), detail_);
    detailColumn->addWidget(detailLine1_);
    detailColumn->addWidget(detailLine2_);
    detailRow->addLayout(detailColumn);
    dots_ = new StudyColourDots(detail_);
    detailRow->addWidget(dots_, 0, Qt::AlignVCenter);
    detailRow->addStretch(1);
    cutOut_ = new QuietButton(QStringLiteral("Cut out its elements"), detail_);
    cutOut_->setObjectName(QStringLiteral("cutOutElements"));
    // Asks for the selected shot at the time of the press, and does nothing when there is none.
    // The model gets the middle of the shot: one from 2 to 5 gives 3.5, away from the cuts at
    // either end.
    connect(cutOut_, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<VideoStudy::Shot> shot = model_->selectedShot())
            model_->cutOutShotElements((shot->start + shot->end) / 2);
    });
    detailRow->addWidget(cutOut_);
    parts->addWidget(detail_);

    texts_ = new QWidget(content_);
    texts_->setObjectName(QStringLiteral("studyTexts"));
    auto* textsColumn = new QVBoxLayout(texts_);
    textsColumn->setContentsMargins(0, 0, 0, 0);
    textsColumn->setSpacing(4);
    textsColumn->addWidget(makeLabel(QStringLiteral("Text on screen"),
                                     makeInterfaceFont(11, QFont::DemiBold), Theme::textSecondary(),
                                     texts_));
    auto* textScroll = new QScrollArea(texts_);
    textScroll->setFrameShape(QFrame::NoFrame);
    textScroll->setWidgetResizable(true);
    textScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textScroll->setMaximumHeight(110);
    textScroll->viewport()->setAutoFillBackground(false);
    auto* textBody = new QWidget(textScroll);
    textBody->setAutoFillBackground(false);
    textList_ = new QVBoxLayout(textBody);
    textList_->setContentsMargins(0, 0, 0, 0);
    textList_->setSpacing(2);
    textList_->addStretch(1);
    textScroll->setWidget(textBody);
    textsColumn->addWidget(textScroll);
    parts->addWidget(texts_);

    auto* actions = new QHBoxLayout;
    music_ = new QuietButton(QStringLiteral("Use its music"), content_);
    music_->setObjectName(QStringLiteral("useItsMusic"));
    music_->setToolTip(QString::fromUtf8(musicHelp));
    connect(music_, &QAbstractButton::clicked, this, [this] { model_->useItsMusic(); });
    actions->addWidget(music_);
    copyRhythm_ = new QuietButton(QStringLiteral("Copy its rhythm"), content_);
    copyRhythm_->setObjectName(QStringLiteral("copyItsRhythm"));
    copyRhythm_->setToolTip(QString::fromUtf8(rhythmHelp));
    connect(copyRhythm_, &QAbstractButton::clicked, this, [this] { model_->copyItsRhythm(); });
    actions->addWidget(copyRhythm_);
    decal_ = new QuietButton(QStringLiteral("Decal it all"), content_);
    decal_->setObjectName(QStringLiteral("decalItAll"));
    decal_->setSymbol("square.3.layers.3d.down.right");
    decal_->setToolTip(QString::fromUtf8(decalHelp));
    connect(decal_, &QAbstractButton::clicked, this, [this] { model_->decalItAll(); });
    actions->addWidget(decal_);
    // Takes the spare width between the buttons on either side and elides, so a long note cannot
    // force the row wider than the fixed sheet.
    note_ = new StudyElidedLabel(Theme::caption(), Theme::green(), content_);
    note_->setObjectName(QStringLiteral("studyNote"));
    actions->addWidget(note_, 1);
    prompt_ = new QuietButton(QStringLiteral("Copy prompt"), content_);
    prompt_->setObjectName(QStringLiteral("copyPrompt"));
    prompt_->setSymbol("doc.on.doc");
    prompt_->setToolTip(QString::fromUtf8(promptHelp));
    connect(prompt_, &QAbstractButton::clicked, this, [this] { model_->copyPrompt(); });
    actions->addWidget(prompt_);
    agent_ = new PrimaryButton(QStringLiteral("Rebuild its style with Claude"), content_);
    agent_->setObjectName(QStringLiteral("rebuildWithClaude"));
    agent_->setSymbol("sparkles");
    agent_->setToolTip(QString::fromUtf8(agentHelp));
    connect(agent_, &QAbstractButton::clicked, this, [this] { model_->rebuildWithAgent(); });
    actions->addWidget(agent_);
    parts->addLayout(actions);

    logBox_ = new StudyFilledBox(QColor(0, 0, 0, qRound(0.3 * 255)), 8, content_);
    logBox_->setObjectName(QStringLiteral("studyAgentLog"));
    auto* logFrame = new QVBoxLayout(logBox_);
    logFrame->setContentsMargins(8, 8, 8, 8);
    auto* logScroll = new QScrollArea(logBox_);
    logScroll->setFrameShape(QFrame::NoFrame);
    logScroll->setWidgetResizable(true);
    logScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The 16 are the log box's own 8-px margins above and below, so the box as a whole reaches at
    // most 100 px and longer logs scroll.
    logScroll->setMaximumHeight(100 - 16);
    logScroll->viewport()->setAutoFillBackground(false);
    auto* logBody = new QWidget(logScroll);
    logBody->setAutoFillBackground(false);
    logLines_ = new QVBoxLayout(logBody);
    logLines_->setContentsMargins(0, 0, 0, 0);
    logLines_->setSpacing(2);
    logLines_->addStretch(1);
    logScroll->setWidget(logBody);
    logFrame->addWidget(logScroll);
    parts->addWidget(logBox_);
    column->addWidget(content_);

    // The connections come before load(), so a change emitted while loading starts is not missed,
    // and the refresh() between them shows the state before the load. Using the sheet as context
    // ends the connections with it, which matters because the model is held by a shared pointer
    // and may live longer.
    connect(model_.get(), &StudySheetModel::changed, this, [this] { refresh(); });
    connect(model_.get(), &StudySheetModel::closeRequested, this, [this] { dismiss(); });
    refresh();
    model_->load();
}

// Covers a sheet deleted without dismiss(). On the usual way out the model's close() runs several
// times, from dismiss(), from the dialog's finished signal and from here, so it has to bear
// repeated calls.
StudySheet::~StudySheet() { model_->close(); }

// Closes the model first, then takes the sheet away. In a dialog, closing the dialog does that;
// otherwise the editor's study request is cleared, provided the model still has an editor.
void StudySheet::dismiss() {
    model_->close();
    if (auto* dialog = qobject_cast<QDialog*>(parentWidget())) {
        dialog->close();
        return;
    }
    if (ProjectEditor* editor = model_->editor()) editor->setStudyRequest(std::nullopt);
}

QString StudySheet::titleText() const { return title_->text(); }
QString StudySheet::subtitleText() const { return subtitle_->text(); }

QStringList StudySheet::chipTexts() const {
    QStringList texts;
    // The closing stretch has no widget, and casting its null pointer yields null, so it is
    // skipped. The cast is dynamic_cast because StudyStatChip lacks Q_OBJECT and qobject_cast
    // could not tell it apart.
    for (int i = 0; i < chips_->count(); ++i)
        if (auto* chip = dynamic_cast<StudyStatChip*>(chips_->itemAt(i)->widget()))
            texts << chip->text();
    return texts;
}

QStringList StudySheet::detailLines() const {
    // The labels keep their last texts while the card is hidden, so they must not be reported
    // then. isHidden() looks at the card's own flag, so the answer is right even before the sheet
    // is on screen.
    if (detail_->isHidden()) return {};
    return {detailLine1_->text(), detailLine2_->text()};
}

QStringList StudySheet::textRows() const {
    QStringList rows;
    for (int i = 0; i < textList_->count(); ++i) {
        QWidget* row = textList_->itemAt(i)->widget();
        if (!row) continue;
        QStringList parts;
        // Children are listed in the order they were created, which buildStudy() makes start,
        // text, entrance. The elided label is found as well, being a QLabel, and gives its full
        // text.
        for (QLabel* label : row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            parts << label->text();
        rows << parts.join(QStringLiteral(" | "));
    }
    return rows;
}

QStringList StudySheet::agentLines() const {
    QStringList lines;
    for (int i = 0; i < logLines_->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(logLines_->itemAt(i)->widget()))
            lines << label->text();
    return lines;
}

void StudySheet::refresh() {
    if (isRetired(this)) return;
    const StudySheetModel& model = *model_;
    title_->setText(QStringLiteral("Study · ") + studyText(model.assetName()));
    const std::optional<VideoStudy>& study = model.study();
    subtitle_->setText(study ? studyText(study->rhythm.summary) : studyText(model.status()));
    // Of the error, the loading row and the content just one is visible: a study wins over an
    // error, and with neither the loading row shows.
    error_->setVisible(!study && model.error());
    if (model.error()) error_->setText(studyText(*model.error()));
    loading_->setVisible(!study && !model.error());
    loadingText_->setText(studyText(model.status()));
    content_->setVisible(study.has_value());
    if (!study) return;
    // Chips, tiles and text rows are made once, from the first study seen. Without the flag each
    // change signal would insert them all again.
    if (!built_) {
        built_ = true;
        buildStudy(*study);
    }
    for (StudyShotTile* tile : tiles_) {
        const auto thumb = model.thumbs().find(tile->index());
        // Thumbnails may arrive one by one over several refreshes. A tile takes its picture only
        // while it has none, so later refreshes do not set it again.
        if (thumb != model.thumbs().end() && !tile->hasThumbnail()) tile->setThumbnail(thumb->second);
        tile->setSelected(model.selected() == tile->index());
    }
    rhythm_->setStudy(*study, model.selected());
    refreshDetail();
    refreshActions();
    refreshLog();
}

// Fills the three lists from the study. Inserting at a running index keeps the study's order and
// leaves the stretch at the end; appending would put the items behind it.
void StudySheet::buildStudy(const VideoStudy& study) {
    int at = 0;
    for (const std::string& text : StudySheetModel::makeChips(study))
        chips_->insertWidget(at++, new StudyStatChip(studyText(text), content_));

    // A square video counts as landscape: 640 × 640 gives false and the 36-px box.
    const bool portrait = study.width < study.height;
    QWidget* tileBox = strip_->widget();
    at = 0;
    for (const VideoStudy::Shot& shot : study.shots) {
        auto* tile = new StudyShotTile(shot, portrait, tileBox);
        // The handler runs long after this loop, so it captures a copy of the index and not the
        // shot reference.
        const std::int64_t index = shot.index;
        connect(tile, &QAbstractButton::clicked, this, [this, index] { model_->select(index); });
        tileRow_->insertWidget(at++, tile);
        // These pointers only observe; the tiles belong to the strip's inner widget and are
        // deleted with it.
        tiles_.push_back(tile);
    }
    // With no shots a temporary tile supplies the height, so the strip still gets a sensible size.
    // The scroll bar's height is added so that the bar has room below the tiles: a 62-px tile and
    // a 14-px bar give 62 + 4 + 14 = 80.
    const int tileHeight = tiles_.empty() ? StudyShotTile(VideoStudy::Shot{}, portrait).sizeHint().height()
                                          : tiles_.front()->sizeHint().height();
    strip_->setFixedHeight(tileHeight + 4 + strip_->horizontalScrollBar()->sizeHint().height());

    QWidget* body = textList_->parentWidget();
    at = 0;
    for (const VideoStudy::TextEvent& event : study.texts) {
        auto* row = new QWidget(body);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(makeLabel(studyText(StudySheetModel::makeTextStart(event.start)),
                                  makeInterfaceFont(10.5), Theme::textSecondary(), row));
        auto* text = new StudyElidedLabel(makeInterfaceFont(11.5, QFont::Medium),
                                          Theme::textPrimary(), row);
        text->setText(studyText(event.text));
        // The stretch gives the text the width that start and entrance leave over; past that it is
        // elided.
        line->addWidget(text, 1);
        line->addWidget(makeLabel(studyText(event.entrance), makeInterfaceFont(10), Theme::cyan(), row));
        textList_->insertWidget(at++, row);
    }
}

// Without a selected shot the card is hidden and its contents are left as they were, to be
// overwritten at the next selection.
void StudySheet::refreshDetail() {
    const std::optional<VideoStudy::Shot> shot = model_->selectedShot();
    detail_->setVisible(shot.has_value());
    if (!shot) return;
    detailLine1_->setText(studyText(StudySheetModel::makeShotLine(*shot)));
    detailLine2_->setText(studyText(StudySheetModel::makeCameraLine(*shot)));
    // The cast holds because the constructor makes dots_ a StudyColourDots. The member is a plain
    // QWidget since that class is local to this source file.
    static_cast<StudyColourDots*>(dots_)->setColours(shot->colors);
}

void StudySheet::refreshActions() {
    const StudySheetModel& model = *model_;
    // A tempo of 0 turns the music button off. The study is tested first, so a missing one is not
    // read.
    music_->setEnabled(model.study() && model.study()->bpm != 0);
    // The button stays disabled while the work runs, so a second press cannot start it again; the
    // same goes for the agent button below.
    decal_->setEnabled(!model.decalling());
    decal_->setText(model.decalling() ? QStringLiteral("Decalling…") : QStringLiteral("Decal it all"));
    note_->setVisible(model.note().has_value());
    note_->setText(model.note() ? studyText(*model.note()) : QString());
    // The label may elide the note, so the tooltip carries all of it; an empty note clears the
    // tooltip too.
    note_->setToolTip(note_->text());
    agent_->setEnabled(!model.agentBusy());
    agent_->setText(model.agentBusy() ? QStringLiteral("Claude is editing…")
                                      : QStringLiteral("Rebuild its style with Claude"));
}

void StudySheet::refreshLog() {
    const std::vector<std::string>& log = model_->agentLog();
    logBox_->setVisible(!log.empty());
    QWidget* body = logLines_->parentWidget();
    // Lines only grow during a run; a new run starts the list over.
    std::vector<QLabel*> shown;
    // Collects the labels first because the removal below shifts positions in the layout.
    for (int i = 0; i < logLines_->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(logLines_->itemAt(i)->widget())) shown.push_back(label);
    std::size_t same = 0;
    // Finds how many leading lines already match, so that only the rest is touched. With A, B, C
    // shown and A, B, D, E in the log this stops at 2: C is deleted, then D and E go in at 2 and
    // 3. An emptied log gives 0 and removes every label.
    while (same < shown.size() && same < log.size() && shown[same]->text() == studyText(log[same]))
        ++same;
    for (std::size_t i = same; i < shown.size(); ++i) {
        logLines_->removeWidget(shown[i]);
        delete shown[i];
    }
    for (std::size_t i = same; i < log.size(); ++i) {
        auto* label = makeLabel(studyText(log[i]), Theme::caption(), Theme::textSecondary(), body);
        label->setWordWrap(true);
        // By now exactly i labels stand before this one, so i is its place in the layout, just
        // ahead of the stretch.
        logLines_->insertWidget(int(i), label);
    }
}

}  // namespace pelmora

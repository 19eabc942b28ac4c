/*
 * Shows the sheet on which a carousel is written, looked over and made: a form, a large preview
 * with a guide or the slide editor beside it, a strip of thumbnails and a footer of actions. The
 * controls pass a choice to the CarouselSheetModel, whose signals lead to refresh, refreshPreviews
 * or scrollToSelected, and these copy the model's values back into the widgets. The constructor
 * builds the parts and connects the signals before it calls appear, because refresh uses the
 * widgets without a null check. The destructor tells the model that the sheet is gone.
 */
#include "ui/home/CarouselSheet.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/UnicodeText.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"
#include "ui/home/CarouselSheetModel.h"
#include "ui/home/CarouselSheetViews.h"
#include "ui/home/CarouselSlideEditor.h"
#include "ui/kit/ChromeButton.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Stepper.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "model/CountedNoun.h"

namespace pelmora {
namespace {

using Engine = CarouselWriter::Engine;

// The order of the Format segments. A picked segment's index is looked up here, and refresh uses
// the same index to light the model's shape; its loop counts on three entries.
constexpr CarouselShape sheetShapes[] = {CarouselShape::portrait, CarouselShape::tall,
                                         CarouselShape::square};
// The order of the tiles from left to right. Each tile knows its own look, so refresh does not
// depend on this order.
constexpr CarouselLook sheetLookOrder[] = {CarouselLook::bold, CarouselLook::editorial,
                                           CarouselLook::notes, CarouselLook::photo};

QString sheetText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A symbol before a text, in one font and colour.
class CarouselSymbolTitle : public QWidget {
public:
    CarouselSymbolTitle(std::string symbol, QString text, QFont font, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), text_(std::move(text)), font_(std::move(font)) {
        const QFontMetricsF metrics(font_);
        setFixedSize(static_cast<int>(std::ceil(metrics.height() + 6 + metrics.horizontalAdvance(text_))),
                     static_cast<int>(std::ceil(metrics.height())));
        setAccessibleName(text_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The square and the gap of 6 have to match the width worked out in the constructor, or
        // the text runs short of room.
        const double side = height();
        drawSymbol(p, symbol_, QRectF(0, 0, side, side).adjusted(1, 1, -1, -1), Theme::textPrimary());
        p.setFont(font_);
        p.setPen(Theme::textPrimary());
        p.drawText(QRectF(side + 6, 0, width() - side - 6, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text_);
    }

private:
    std::string symbol_;
    QString text_;
    QFont font_;
};

// Has no margins, so the distances are those the caller sets. The layout is installed on the owner
// at once and belongs to it.
QVBoxLayout* sheetColumn(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QLabel* sheetNote(const QString& text, const QColor& colour, QWidget* parent) {
    QLabel* label = makeLabel(text, Theme::caption(), colour, parent);
    label->setWordWrap(true);
    return label;
}

// Recolours a label in place through its palette, so refresh can switch the writer's note to amber
// and back.
void sheetSetColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

// The model is held by a shared pointer because the slide editor gets the same one, and an open
// file panel keeps a weak reference to it.
CarouselSheet::CarouselSheet(AppModel& app, const CarouselRequest& request, QWidget* parent)
    : QWidget(parent), model_(std::make_shared<CarouselSheetModel>(app, request)) {
    setObjectName("carouselSheet");
    setFixedSize(sheetWidth, sheetHeight);
    auto* column = new QVBoxLayout(this);
    // The footer keeps room for its main buttons' glow: the glow reaches into the bottom
    // margin and the gap above, so the capsules stand where a plain row of buttons would.
    const int glow = static_cast<int>(PrimaryButton::glowRoom);
    column->setContentsMargins(24, 24, 24, 24 - glow);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addSpacing(16);
    auto* main = new QHBoxLayout;
    main->setSpacing(22);
    main->addWidget(makeForm(), 0, Qt::AlignTop | Qt::AlignLeft);
    main->addWidget(makePreviewColumn(), 1, Qt::AlignTop);
    column->addLayout(main, 1);
    column->addWidget(makeFooter());

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The key counts only while the focus is in the sheet or one of its children; elsewhere in the
    // window it keeps its other meaning.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &CarouselSheet::close);
    // Return and the keypad's Enter are two different keys to Qt, so each needs a shortcut of its
    // own.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &CarouselSheet::runDefaultAction);
    }

    connect(model_.get(), &CarouselSheetModel::changed, this, &CarouselSheet::refresh);
    // Pictures have their own signal, so a newly drawn one does not have to pass through the whole
    // form.
    connect(model_.get(), &CarouselSheetModel::previewsChanged, this, &CarouselSheet::refreshPreviews);
    connect(model_.get(), &CarouselSheetModel::selectedChanged, this, [this] {
        refreshPreviews();
        scrollToSelected();
    });
    // The state the sheet opens with: the request's words, the kit's handle, the writer.
    model_->appear();
    // Called directly, so the first state is shown whether or not appear sent a signal.
    refresh();
}

// The child widgets, among them the slide editor with its share of the model, are still alive
// here. The model is therefore told outright instead of relying on its own destruction.
CarouselSheet::~CarouselSheet() { model_->disappear(); }

QWidget* CarouselSheet::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new CarouselSymbolTitle("rectangle.split.3x1", "New carousel",
                                   makeInterfaceFont(18, QFont::DemiBold), header));
    row->addWidget(makeLabel("Slides for Instagram and TikTok", Theme::body(),
                             Theme::textSecondary(), header));
    row->addStretch();
    auto* close = new ChromeButton("", "xmark", ChromeButton::Kind::quiet, header);
    // The button shows a symbol and no title, so its name has to be given separately.
    close->setAccessibleName("Close");
    close->setToolTip("Close");
    close->setFixedSize(28, 28);
    connect(close, &QAbstractButton::clicked, this, &CarouselSheet::close);
    close_ = close;
    row->addWidget(close);
    return header;
}

// Builds the controls with empty or first values; refresh later sets the texts, the selections and
// the visible rows. The callbacks write to the model and leave other widgets alone, so the model
// stays the one source of what is shown.
QWidget* CarouselSheet::makeForm() {
    auto* form = new QWidget(this);
    form->setFixedWidth(formWidth);
    QVBoxLayout* column = sheetColumn(form, 14);

    // What it is about, or the user's own slides.
    auto* subjectSection = new QWidget(form);
    QVBoxLayout* subjectColumn = sheetColumn(subjectSection, 6);
    subjectTitle_ = new SectionTitle("What is it about?", std::nullopt, subjectSection);
    subjectColumn->addWidget(subjectTitle_);
    auto* box = new SheetFieldFrame(11, subjectSection);
    subjectBox_ = box;
    auto* boxLayout = sheetColumn(box, 0);
    subject_ = new QPlainTextEdit(box);
    subject_->setFrameShape(QFrame::NoFrame);
    subject_->setFont(makeInterfaceFont(13));
    subject_->setAccessibleName("Subject");
    // Both the viewport and the style sheet are made clear, so that the box around the text shows
    // through.
    subject_->viewport()->setAutoFillBackground(false);
    subject_->setStyleSheet("QPlainTextEdit { background: transparent; }");
    subject_->document()->setDocumentMargin(8);
    boxLayout->addWidget(subject_);
    placeholder_ = makeLabel("", makeInterfaceFont(13), Theme::textTertiary(), box);
    // Clicks pass through the hint, or a click on it would not put the cursor into the text box
    // beneath.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label lies over the box outside its layout, so it is placed by hand; the 8 from the top
    // matches the document margin set above.
    placeholder_->move(13, 8);
    // textChanged is also sent for setPlainText, which is why refresh blocks the signal while it
    // writes the subject back.
    connect(subject_, &QPlainTextEdit::textChanged, this,
            [this] { model_->setSubject(subject_->toPlainText().toStdString()); });
    subjectColumn->addWidget(box);
    column->addWidget(subjectSection);

    // Who writes.
    auto* writerSection = new QWidget(form);
    QVBoxLayout* writerColumn = sheetColumn(writerSection, 6);
    writerColumn->addWidget(new SectionTitle("Who writes", std::nullopt, writerSection));
    std::vector<QString> engines;
    for (Engine engine : CarouselWriter::allEngines)
        engines.push_back(sheetText(CarouselSheetModel::engineTitle(engine)));
    // A segment's index is the engine's index in allEngines, because the titles were filled from
    // that list in the same order.
    engine_ = new SegmentedControl(
        SegmentedControl::titled(engines), 0,
        [this](int index) {
            model_->setEngineRaw(std::string(CarouselWriter::rawValue(CarouselWriter::allEngines[index])));
        },
        writerSection);
    writerColumn->addWidget(engine_);
    note_ = sheetNote("", Theme::textSecondary(), writerSection);
    writerColumn->addWidget(note_);
    column->addWidget(writerSection);

    // How many slides, in which voice.
    countRow_ = new QWidget(form);
    auto* countLayout = new QHBoxLayout(countRow_);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLayout->setSpacing(12);
    stepper_ = new Stepper(model_->count(), CarouselSheetModel::countLower,
                           CarouselSheetModel::countUpper,
                           [this](int value) { model_->stepCount(value); }, countRow_);
    stepper_->setToolTip("How many slides to write: a hook, the points, a call to action");
    countLayout->addWidget(stepper_);
    countLayout->addStretch();
    voice_ = new QComboBox(countRow_);
    voice_->setFont(Theme::body());
    // The raw value travels as item data, so a pick does not depend on the visible label. refresh,
    // however, finds the row by its index in allVoices, so the rows must keep that list's order.
    for (CarouselWriter::Voice voice : CarouselWriter::allVoices)
        voice_->addItem(sheetText(CarouselWriter::label(voice)),
                        sheetText(CarouselWriter::rawValue(voice)));
    voice_->setToolTip("How the slides speak to the reader");
    voice_->setAccessibleName("Voice");
    voice_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes from the user only, so refresh can set the current row without choosing the
    // voice again.
    connect(voice_, &QComboBox::activated, this, [this](int index) {
        model_->setVoiceRaw(voice_->itemData(index).toString().toStdString());
    });
    countLayout->addWidget(voice_);
    column->addWidget(countRow_);

    // The page shape.
    auto* formatSection = new QWidget(form);
    QVBoxLayout* formatColumn = sheetColumn(formatSection, 6);
    formatColumn->addWidget(new SectionTitle("Format", std::nullopt, formatSection));
    std::vector<QString> shapes;
    for (CarouselShape shape : sheetShapes) shapes.push_back(sheetText(CarouselSheetModel::formatLabel(shape)));
    shape_ = new SegmentedControl(
        SegmentedControl::titled(shapes), 0,
        [this](int index) { model_->setShapeRaw(std::string(getRawValue(sheetShapes[index]))); },
        formatSection);
    formatColumn->addWidget(shape_);
    column->addWidget(formatSection);

    // The look.
    auto* lookSection = new QWidget(form);
    QVBoxLayout* lookColumn = sheetColumn(lookSection, 8);
    lookColumn->addWidget(new SectionTitle("Look", std::nullopt, lookSection));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    for (CarouselLook look : sheetLookOrder) {
        auto* tile = new LookTile(
            look, [this, look] { model_->setLookRaw(std::string(getRawValue(look))); }, lookSection);
        tiles->addWidget(tile);
        // The tiles are kept because refresh sets their ratio and selection, and refreshPreviews
        // gives them their pictures.
        lookTiles_.push_back(tile);
    }
    lookColumn->addLayout(tiles);
    lookNote_ = sheetNote("", Theme::textSecondary(), lookSection);
    lookColumn->addWidget(lookNote_);

    // Takes the place of the note above it when the photo look is chosen; refresh shows one of the
    // two.
    picturesRow_ = new QWidget(lookSection);
    auto* picturesLayout = new QHBoxLayout(picturesRow_);
    picturesLayout->setContentsMargins(0, 0, 0, 0);
    picturesLayout->setSpacing(8);
    auto* pictures = new QuietButton("Add pictures", picturesRow_);
    pictures->setSymbol("photo.on.rectangle");
    pictures->setToolTip("One behind each slide, in turn");
    connect(pictures, &QAbstractButton::clicked, this, &CarouselSheet::pickPictures);
    pictures_ = pictures;
    picturesLayout->addWidget(pictures);
    auto* clear = new ChromeButton("Clear", "", ChromeButton::Kind::quiet, picturesRow_);
    clear->setFont(Theme::caption());
    connect(clear, &QAbstractButton::clicked, this, [this] { model_->clearPhotos(); });
    clearPictures_ = clear;
    picturesLayout->addWidget(clear);
    noPicturesNote_ = makeLabel("Without any, a dark ground.", Theme::caption(),
                                Theme::textSecondary(), picturesRow_);
    picturesLayout->addWidget(noPicturesNote_);
    picturesLayout->addStretch();
    lookColumn->addWidget(picturesRow_);
    column->addWidget(lookSection);

    // The signature.
    auto* signature = new QHBoxLayout;
    signature->setSpacing(10);
    signature->addWidget(makeLabel("Signed", makeInterfaceFont(13, QFont::DemiBold),
                                   Theme::textPrimary(), form));
    auto* handleFrame = new SheetFieldFrame(9, form);
    handleFrame->setFixedHeight(30);
    auto* handleLayout = sheetColumn(handleFrame, 0);
    handle_ = new QLineEdit(handleFrame);
    handle_->setFrame(false);
    handle_->setFont(makeInterfaceFont(13));
    handle_->setPlaceholderText("@yourname");
    handle_->setAccessibleName("Signed");
    handle_->setTextMargins(11, 0, 11, 0);
    handle_->setStyleSheet("QLineEdit { background: transparent; }");
    handle_->setToolTip(
        "Shown at the foot of the slides and on the last one. Kept in your brand kit.");
    // Reports typing only, so a handle that refresh fills in is not sent back to the model as an
    // edit.
    connect(handle_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setHandle(text.toStdString()); });
    handleLayout->addWidget(handle_);
    signature->addWidget(handleFrame, 1);
    column->addLayout(signature);
    column->addStretch();
    return form;
}

// Makes the three numbered steps that stand beside the preview until there is a script. The first
// step's words depend on who writes, so its text starts empty and refresh fills it through
// guideStep1_.
QWidget* CarouselSheet::makeGuide() {
    auto* guide = new QWidget(this);
    QVBoxLayout* column = sheetColumn(guide, 14);
    column->addWidget(makeLabel("How it goes", makeInterfaceFont(13, QFont::DemiBold),
                                Theme::textPrimary(), guide));
    const QString steps[] = {"", "Read the slides over. Change any word.",
                             "Make it: the slides open in Design, where everything can be moved, "
                             "restyled or replaced."};
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        QLabel* number = makeLabel(QString::number(i + 1), makeInterfaceFont(12, QFont::Bold),
                                   Theme::accent(), guide);
        number->setFixedWidth(14);
        number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(number, 0, Qt::AlignTop);
        QLabel* text = sheetNote(steps[i], Theme::textSecondary(), guide);
        // sheetNote is used for its wrapping and sets the caption font, so the body font has to be
        // set after it.
        text->setFont(Theme::body());
        row->addWidget(text, 1);
        if (i == 0) guideStep1_ = text;
        column->addLayout(row);
    }
    column->addStretch();
    column->addWidget(makeLabel("This is the look, on sample words.", Theme::caption(),
                                Theme::textTertiary(), guide));
    return guide;
}

// Places the preview picture with the guide and the slide editor next to it, and the strip below.
// refresh shows exactly one of guide and editor, so the two share the same space.
QWidget* CarouselSheet::makePreviewColumn() {
    auto* previewColumn = new QWidget(this);
    QVBoxLayout* column = sheetColumn(previewColumn, 12);
    auto* rowWidget = new QWidget(previewColumn);
    rowWidget->setFixedHeight(previewRowHeight);
    previewRow_ = new QHBoxLayout(rowWidget);
    previewRow_->setContentsMargins(0, 0, 0, 0);
    previewRow_->setSpacing(18);
    preview_ = new SlidePictureBox(rowWidget);
    previewRow_->addWidget(preview_, 0, Qt::AlignTop);
    guide_ = makeGuide();
    // makeGuide creates its widget under the sheet; here it moves to the row that lays it out.
    guide_->setParent(rowWidget);
    previewRow_->addWidget(guide_, 1);
    editor_ = new CarouselSlideEditor(model_, rowWidget);
    previewRow_->addWidget(editor_, 1);
    column->addWidget(rowWidget);

    strip_ = new QScrollArea(previewColumn);
    strip_->setFixedHeight(stripHeight);
    strip_->setFrameShape(QFrame::NoFrame);
    // The hidden bar still holds the scroll position, and scrollToSelected moves the strip through
    // it.
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->viewport()->setAutoFillBackground(false);
    // The row inside is not fitted to the viewport: refreshStrip gives it the width of its
    // thumbnails, and what exceeds the view can be scrolled.
    strip_->setWidgetResizable(false);
    stripRow_ = new QWidget;
    strip_->setWidget(stripRow_);
    // Has to follow setWidget, which turns the filling on.
    stripRow_->setAutoFillBackground(false);
    column->addWidget(strip_);
    column->addStretch();
    return previewColumn;
}

// Puts the parts for all states into one row and leaves it to refresh which of them are visible.
// Hidden widgets take no room in a layout, so the rest close up by themselves.
QWidget* CarouselSheet::makeFooter() {
    auto* footer = new QWidget(this);
    // The glow's room is added above and below, and the sheet's smaller bottom margin makes up for
    // the lower part. If that room were 8, the margin would be 16 and the capsules would still end
    // 24 from the edge.
    footer->setFixedHeight(footerHeight + 2 * static_cast<int>(PrimaryButton::glowRoom));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    spinner_ = new Spinner(16, footer);
    row->addWidget(spinner_);
    status_ = makeLabel("", Theme::body(), Theme::textSecondary(), footer);
    row->addWidget(status_);
    auto* stop = new QuietButton("Cancel", footer);
    stop->setAccessibleName("Stop writing");
    connect(stop, &QAbstractButton::clicked, this, [this] { model_->cancelWriting(); });
    stopWriting_ = stop;
    row->addWidget(stop);
    error_ = makeLabel("", Theme::body(), Theme::red(), footer);
    error_->setWordWrap(true);
    // Holds the error to two lines, rounded up so that the second is not cut: a line spacing of
    // 17.2 gives 35.
    error_->setMaximumHeight(static_cast<int>(std::ceil(2 * QFontMetricsF(Theme::body()).lineSpacing())));
    row->addWidget(error_, 1);
    summary_ = makeLabel("", Theme::body(), Theme::textSecondary(), footer);
    row->addWidget(summary_);
    row->addStretch();
    auto* again = new QuietButton("Write again", footer);
    // Runs the same model call as the main write button; whether a script exists decides which of
    // the two is shown.
    connect(again, &QAbstractButton::clicked, this, [this] { model_->write(); });
    again_ = again;
    row->addWidget(again);
    auto* make = new PrimaryButton("Make the carousel", footer);
    make->setSymbol("checkmark");
    connect(make, &QAbstractButton::clicked, this, [this] { model_->make(); });
    make_ = make;
    row->addWidget(make);
    auto* write = new PrimaryButton("Write the slides", footer);
    write->setSymbol("sparkles");
    connect(write, &QAbstractButton::clicked, this, [this] { model_->write(); });
    write_ = write;
    row->addWidget(write);
    return footer;
}

// Copies the model's whole state into the widgets, whatever has changed. It can run while the user
// is typing, so the text fields are written only under conditions that leave the cursor alone.
void CarouselSheet::refresh() {
    const CarouselSheetModel& m = *model_;
    const bool own = m.engine() == Engine::own;
    // A status text is the sign of work in progress. It does not have to be writing, so the Cancel
    // button below asks isWriting as well.
    const bool busy = m.status().has_value();
    const std::optional<std::string> problem = m.writerProblem();

    // The subject box.
    subjectTitle_->titleLabel()->setText(own ? "Your slides" : "What is it about?");
    subjectBox_->setFixedSize(formWidth, own ? 150 : 96);
    const QString subject = QString::fromStdString(m.subject());
    // setPlainText resets the cursor and the undo history, so a text that already agrees is left
    // untouched.
    if (subject_->toPlainText() != subject) {
        const QSignalBlocker quiet(subject_);
        subject_->setPlainText(subject);
    }
    placeholder_->setText(own ? "Your slides, a blank line between them.\nFirst line of each: its title."
                              : QString::fromUtf8("An idea, or a link to a page.\n"
                                                  "\u201c5 mistakes that ruin your video edits\u201d"));
    placeholder_->adjustSize();
    placeholder_->setVisible(m.subject().empty());

    // The writer.
    for (int i = 0; i < 3; ++i)
        if (CarouselWriter::allEngines[i] == m.engine()) engine_->setSelected(i);
    note_->setText(QString::fromStdString(m.writerNote()));
    sheetSetColour(note_, problem ? Theme::amber() : Theme::textSecondary());

    countRow_->setVisible(!own);
    stepper_->setValue(m.count());
    stepper_->setLabel(QString::number(m.count()) + " slides");
    for (int i = 0; i < voice_->count(); ++i)
        if (CarouselWriter::allVoices[i] == m.voice()) voice_->setCurrentIndex(i);

    for (int i = 0; i < 3; ++i)
        if (sheetShapes[i] == m.shape()) shape_->setSelected(i);

    // Width over height for a page 1080 wide: a page height of 1350 would give 0.8.
    const double ratio = 1080.0 / CarouselSheetModel::pageHeight(m.shape());
    for (LookTile* tile : lookTiles_) {
        tile->setRatio(ratio);
        tile->setSelected(tile->look() == m.look());
    }
    const bool photoLook = m.look() == CarouselLook::photo;
    picturesRow_->setVisible(photoLook);
    lookNote_->setVisible(!photoLook);
    lookNote_->setText(m.brandHasColours() ? "In your brand kit's colours and fonts."
                                           : "Add your colours in Brand kit and every look takes them.");
    const std::size_t photos = m.photos().size();
    pictures_->setText(photos == 0   ? QString("Add pictures")
                       : QString::fromStdString(countedNoun(static_cast<long long>(photos), "picture")));
    // The button's text has changed and with it the width it wants, so the layout is told to ask
    // again.
    pictures_->updateGeometry();
    clearPictures_->setVisible(photos > 0);
    noPicturesNote_->setVisible(photos == 0);
    // A field that has the focus is left alone, so the model's value cannot replace a handle being
    // typed; a later refresh without the focus brings them together.
    if (!handle_->hasFocus() && handle_->text() != QString::fromStdString(m.handle()))
        handle_->setText(QString::fromStdString(m.handle()));

    // The preview row: the guide until a script exists, then the editor.
    const QSizeF size = m.previewSize();
    preview_->setFixedSize(static_cast<int>(std::round(size.width())),
                           static_cast<int>(std::round(size.height())));
    guide_->setVisible(!m.script());
    editor_->setVisible(m.script().has_value());
    guideStep1_->setText(own ? "Type your slides, or paste them." : "Say what it's about, or paste a link.");
    // Refreshed even while hidden, so its content is up to date when a script makes it visible.
    editor_->refresh();

    // The footer: progress, else the error, else the summary.
    spinner_->setVisible(busy);
    status_->setVisible(busy);
    status_->setText(busy ? QString::fromStdString(*m.status()) : QString());
    // Other work that shows a status offers no Cancel.
    stopWriting_->setVisible(busy && m.isWriting());
    error_->setVisible(!busy && m.error());
    error_->setText(m.error() ? QString::fromUtf8("\u26A0 ") + QString::fromStdString(*m.error())
                              : QString());
    summary_->setVisible(!busy && !m.error() && m.script());
    summary_->setText(QString::fromStdString(m.summary()));
    const bool hasScript = m.script().has_value();
    again_->setVisible(hasScript);
    make_->setVisible(hasScript);
    write_->setVisible(!hasScript);
    again_->setText(own ? "Lay out again" : "Write again");
    // Writing again needs a working writer, while Make needs only the script that is already
    // there. A writer problem therefore turns this button off and leaves Make on.
    again_->setEnabled(!busy && !problem);
    make_->setEnabled(!busy);
    write_->setText(own ? "Lay out my text" : "Write the slides");
    // The cast holds because makeFooter creates write_ as a PrimaryButton; the two places have to
    // change together.
    static_cast<PrimaryButton*>(write_)->setSymbol(own ? "rectangle.split.3x1" : "sparkles");
    // A subject of nothing but blanks and line breaks counts as empty and keeps the button off.
    write_->setEnabled(!busy && !problem && !trimWhitespaceAndNewlines(m.subject()).empty());
    again_->updateGeometry();
    write_->updateGeometry();
    refreshStrip();
    refreshPreviews();
}

// Builds the thumbnails anew only when the slides' identifiers, their order or the thumbnail width
// differ from what the strip holds. Slides A, B, C becoming A, C, B cause a rebuild; new words
// under the same identifiers keep the buttons, which then just get new pictures.
void CarouselSheet::refreshStrip() {
    const CarouselScript& shown = model_->shownScript();
    std::vector<std::string> ids;
    for (const CarouselScript::Slide& slide : shown.slides) ids.push_back(slide.id.toString());
    // The width shrinks as the page grows taller: a page height of 1350 gives 89.6, and 1920 gives
    // 63.
    const double width = 120960.0 / CarouselSheetModel::pageHeight(model_->shape());
    // Compared as whole pixels, so 89.6 matches a thumbnail 90 wide. An empty strip has no width
    // to compare and counts as different.
    const bool sameWidth = !thumbs_.empty() && std::lround(width) == thumbs_.front()->width();
    if (ids != thumbIds_ || !sameWidth) {
        // Freed later from the event loop, so a thumbnail whose click led here outlives its own
        // handler.
        for (SlideThumb* thumb : thumbs_) thumb->deleteLater();
        thumbs_.clear();
        thumbIds_ = ids;
        double x = 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto* thumb = new SlideThumb(static_cast<int>(i), width, stripRow_);
            thumb->move(static_cast<int>(std::round(x)), 2);
            // A child added to a parent that is already visible stays hidden until it is shown.
            thumb->show();
            const int index = static_cast<int>(i);
            connect(thumb, &QAbstractButton::clicked, this, [this, index] { model_->select(index); });
            thumbs_.push_back(thumb);
            x += thumb->width() + 8;
        }
        // The last step added a gap that no thumbnail follows, so 8 is taken off: three thumbnails
        // 90 wide leave x at 294 and make a row of 286. Without slides x is 0, and max turns the
        // -8 into 0.
        stripRow_->resize(std::max(0, static_cast<int>(std::round(x - 8))),
                          static_cast<int>(SlideThumb::thumbHeight) + 4);
    }
    refreshPreviews();
}

// Hands the model's pictures to the large preview, the strip and the look tiles. There can be
// fewer images than slides, so the index is checked first and a slide beyond the end gets none:
// with five slides and three images, thumbnails 3 and 4 are given no picture.
void CarouselSheet::refreshPreviews() {
    const std::vector<QImage>& images = model_->images();
    const int selected = model_->selected();
    preview_->setPicture(selected >= 0 && selected < static_cast<int>(images.size())
                             ? std::optional<QImage>(images[static_cast<std::size_t>(selected)])
                             : std::nullopt);
    for (SlideThumb* thumb : thumbs_) {
        const int i = thumb->index();
        thumb->setSelected(i == selected);
        thumb->setPicture(i < static_cast<int>(images.size())
                              ? std::optional<QImage>(images[static_cast<std::size_t>(i)])
                              : std::nullopt);
    }
    for (LookTile* tile : lookTiles_) {
        // A look may have no picture in the map; its tile is then given none.
        const auto found = model_->lookImages().find(tile->look());
        tile->setImage(found != model_->lookImages().end() ? std::optional<QImage>(found->second)
                                                           : std::nullopt);
    }
}

// Moves the strip the least distance that brings the selected thumbnail fully into view. In a view
// 400 wide at position 0, a thumbnail from 392 to 482 gives the target 82. One that starts left of
// the view is brought to its left edge, and one already in view moves nothing.
void CarouselSheet::scrollToSelected() {
    const int selected = model_->selected();
    // The strip may have no thumbnail for the selected index, in which case there is nothing to
    // scroll to.
    if (selected < 0 || selected >= static_cast<int>(thumbs_.size())) return;
    SlideThumb* thumb = thumbs_[static_cast<std::size_t>(selected)];
    QScrollBar* bar = strip_->horizontalScrollBar();
    const int viewWidth = strip_->viewport()->width();
    const int from = bar->value();
    int to = from;
    if (thumb->x() < from) to = thumb->x();
    else if (thumb->x() + thumb->width() > from + viewWidth) to = thumb->x() + thumb->width() - viewWidth;
    if (to == from) return;
    // The animation goes on after this function has returned, so it holds the bar through a
    // pointer that turns null if the bar is destroyed.
    QPointer<QScrollBar> target(bar);
    Motion::animate(this, "stripScroll", std::chrono::milliseconds(200), Motion::Curve::easeOut,
                    [target, from, to](double t) {
                        // Each step is worked out from the starting value, so rounding does not
                        // add up and t = 1 lands exactly on the target.
                        if (target) target->setValue(from + static_cast<int>(std::lround((to - from) * t)));
                    });
}

void CarouselSheet::pickPictures() {
    OpenPanelRequest request;
    request.filters.push_back(
        "Pictures (*.png *.jpg *.jpeg *.heic *.heif *.gif *.webp *.bmp *.tif *.tiff)");
    request.multiple = true;
    // The open panel does not keep the model alive: if the model is gone when the files arrive,
    // they are dropped.
    std::weak_ptr<CarouselSheetModel> weak = model_;
    Desktop::chooseFiles(this, request, [weak](std::vector<std::filesystem::path> files) {
        // Cancelling leaves the pictures chosen before as they are.
        if (files.empty()) return;
        if (std::shared_ptr<CarouselSheetModel> model = weak.lock()) model->importPictures(std::move(files));
    });
}

// Lets Return press the main button of the moment: Make once there is a script, Write before that.
// Both are disabled while a status is shown, so the key does nothing then. Using click keeps the
// key and the mouse on one path.
void CarouselSheet::runDefaultAction() {
    QAbstractButton* button = model_->script() ? make_ : write_;
    if (button->isVisible() && button->isEnabled()) button->click();
}

// The sheet does not hide or delete itself; Escape and the header's button both leave the closing
// to the model.
void CarouselSheet::close() { model_->close(); }

// Puts the cursor into the subject box whenever the sheet is shown, so typing can start at once.
void CarouselSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    subject_->setFocus(Qt::OtherFocusReason);
}

void CarouselSheet::paintEvent(QPaintEvent*) {
    // A hairline edge sets the sheet apart from the window behind it.
    QPainter p(this);
    p.fillRect(rect(), Theme::background());
    p.setPen(QPen(Theme::strokeStrong(), 1));
    p.setBrush(Qt::NoBrush);
    // Moved in by half a pixel, so that the line one pixel wide covers whole pixels instead of
    // straddling two rows.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace pelmora

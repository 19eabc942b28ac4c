/*
 * Lets the user choose how to export a design or a montage, and shows how that export goes. The
 * sheet holds the choices, while progress, result and error live in the ExportRun, so they outlast
 * the sheet. exportNow() asks for a destination and hands the choices to the run; the run's
 * changed signal then brings followRun() to update the bar, the error line and the buttons.
 * follow() does the same for what depends on the editor and the choices, such as the pixel size.
 * For a montage, ExportChecks can list findings above the progress, and showing one moves the
 * player there and closes the sheet.
 */
#include "ui/frame/ExportSheet.h"

#include <cmath>

#include <fmt/format.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/PageExport.h"
#include "editor/ProjectEditor.h"
#include "model/Timecode.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// One reviewer for the whole program, empty until setReviewer() is called. As a local static it is
// constructed at first use, so it does not depend on the order in which other globals are set up.
ExportChecks::Reviewer& installedReviewer() {
    static ExportChecks::Reviewer reviewer;
    return reviewer;
}

// A plain text button in a font and colour.
class TextButton : public QAbstractButton {
public:
    TextButton(const QString& title, QFont font, QColor colour, QWidget* parent)
        : QAbstractButton(parent), font_(std::move(font)), colour_(colour) {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
    }
    // Measured in font_, the font paintEvent draws with, not the widget's own font. Sizes round up
    // so that no glyph is cut: a text 40.3 wide and 14.2 high asks for 43 by 15.
    QSize sizeHint() const override {
        const QFontMetricsF m(font_);
        return {static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 2,
                static_cast<int>(std::ceil(m.height()))};
    }
    // Use this and not setText() alone for a new title: the accessible name has to change with the
    // words, and the layout has to ask for the new width.
    void setTitle(const QString& title) {
        setText(title);
        setAccessibleName(title);
        updateGeometry();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        p.setPen(colour_);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QFont font_;
    QColor colour_;
};

// A symbol in a fixed box.
class SymbolView : public QWidget {
public:
    // Sets no size of its own, so the caller has to fix one. `size` is the side of the drawn
    // symbol, not of the widget.
    SymbolView(std::string symbol, QColor colour, double size, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), colour_(colour), size_(size) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centred across and aligned to the top: a 13 pixel symbol in a box 16 wide starts at x
        // 1.5, y 0.
        drawSymbol(p, symbol_, QRectF((width() - size_) / 2, 0, size_, size_), colour_);
    }

private:
    std::string symbol_;
    QColor colour_;
    double size_;
};

QLabel* smallLabel(const QString& text, QWidget* parent) {
    return makeLabel(text, Theme::body(), Theme::textSecondary(), parent);
}

// The label over the bar, at a fixed height and placed by hand: a new percentage repaints the
// two and lays out nothing else of the sheet.
class ProgressLine : public QWidget {
public:
    static constexpr int gap = 4;
    static constexpr int barHeight = 6;

    explicit ProgressLine(QWidget* parent) : QWidget(parent) {
        label_ = smallLabel({}, this);
        bar_ = new QProgressBar(this);
        // The bar counts in thousandths, so it moves in finer steps than the whole percentages of
        // the label. followRun() scales by the same 1000.
        bar_->setRange(0, 1000);
        bar_->setTextVisible(false);
        // Taken from the body font once, at construction: a text line of 17 pixels gives 17 + 4 +
        // 6 = 27.
        setFixedHeight(labelHeight() + gap + barHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QLabel* label() const { return label_; }
    QProgressBar* bar() const { return bar_; }
    // A width of 0 keeps this row from widening the sheet; it takes whatever width the layout
    // gives it.
    QSize sizeHint() const override { return {0, height()}; }

protected:
    // No layout manages the two children, so this is where they get their places.
    void resizeEvent(QResizeEvent*) override {
        label_->setGeometry(0, 0, width(), labelHeight());
        bar_->setGeometry(0, labelHeight() + gap, width(), barHeight);
    }

private:
    int labelHeight() const {
        return static_cast<int>(std::ceil(QFontMetricsF(Theme::body()).height()));
    }

    QLabel* label_;
    QProgressBar* bar_;
};

// Cuts the fraction off, so 637.5 gives "637". NaN and infinity give "0", because converting them
// to an integer is undefined.
QString wholeText(double value) {
    return std::isfinite(value) ? QString::number(static_cast<long long>(std::trunc(value)))
                                : QString("0");
}

}  // namespace

// --- SegmentedPicker -------------------------------------------------------------------------

SegmentedPicker::SegmentedPicker(const QString& title, std::vector<Option> options, QString value,
                                 std::function<void(const QString&)> onChange, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), value_(std::move(value)),
      onChange_(std::move(onChange)) {
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* label = makeLabel(title, Theme::bodyMedium(), Theme::textPrimary(), this);
    label->setFixedWidth(84);
    row->addWidget(label);
    for (const Option& option : options_) {
        const QString chosen = option.value;
        // The chips and value_ are updated before the callback runs, so a callback that reads the
        // picker finds the new choice.
        auto* chip = new Chip(option.label, option.value == value_, [this, chosen] {
            setValue(chosen);
            if (onChange_) onChange_(chosen);
        }, this);
        // Kept in the order of options_: setValue() and segment() use one index for both lists.
        buttons_.push_back(chip);
        row->addWidget(chip);
    }
    row->addStretch();
}

// Selects without calling onChange_, so setting a value from code does not report back as a click.
// A value that matches no option leaves all chips unselected. The cast holds because the
// constructor puts nothing but Chips into buttons_.
void SegmentedPicker::setValue(const QString& value) {
    value_ = value;
    for (std::size_t i = 0; i < options_.size(); ++i)
        static_cast<Chip*>(buttons_[i])->setSelected(options_[i].value == value_);
}

// Looks up by the visible label, not by the value; null when no segment has that label.
QAbstractButton* SegmentedPicker::segment(const QString& label) const {
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i].label == label) return buttons_[i];
    return nullptr;
}

std::vector<QString> SegmentedPicker::labels() const {
    std::vector<QString> list;
    for (const Option& option : options_) list.push_back(option.label);
    return list;
}

// --- ExportChecks ----------------------------------------------------------------------------

void ExportChecks::setReviewer(Reviewer reviewer) { installedReviewer() = std::move(reviewer); }

// ExportSheet asks this before it makes the panel, since without a reviewer a panel that was given
// no list would stay at "Looking at…".
bool ExportChecks::hasReviewer() { return static_cast<bool>(installedReviewer()); }

ExportChecks::ExportChecks(ProjectEditor& editor, std::function<void(const VideoCheck&)> show,
                           std::optional<std::vector<VideoCheck>> given, QWidget* parent)
    : QWidget(parent), editor_(&editor), show_(std::move(show)), given_(std::move(given)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(makeLabel("Before you export", makeInterfaceFont(13, QFont::DemiBold),
                                Theme::textPrimary(), this));
    spinner_ = new Spinner(16, this);
    header->addWidget(spinner_);
    header->addStretch();
    summary_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), this);
    header->addWidget(summary_);
    column->addLayout(header);

    looking_ = makeLabel("Looking at the words, the picture and the sound…", Theme::caption(),
                         Theme::textSecondary(), this);
    column->addWidget(looking_);
    // A check mark beside the words, both in the secondary colour.
    auto* nothingRow = new QWidget(this);
    nothingRow->setObjectName("nothingRow");
    auto* nothingLine = new QHBoxLayout(nothingRow);
    nothingLine->setContentsMargins(0, 0, 0, 0);
    nothingLine->setSpacing(6);
    auto* mark = new SymbolView("checkmark.circle.fill", Theme::textSecondary(), 13, nothingRow);
    mark->setFixedSize(16, 16);
    nothingLine->addWidget(mark, 0, Qt::AlignTop);
    nothing_ = makeLabel("Nothing to fix. The words are on screen and readable, and the sound "
                         "is at level.",
                         Theme::body(), Theme::textSecondary(), nothingRow);
    nothing_->setWordWrap(true);
    nothingLine->addWidget(nothing_, 1);
    column->addWidget(nothingRow);

    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    rows_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(10);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setFixedHeight(scrollHeight);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(rows_);
    column->addWidget(scroll_);
    // The second place for rows, used while the list is collapsed and needs no scrolling.
    // rebuild() finds it by its object name and uses it without a null test, so the name has to
    // match there.
    auto* plainRows = new QWidget(this);
    auto* plainLayout = new QVBoxLayout(plainRows);
    plainLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainRows);
    plainRows->setObjectName("plainRows");

    toggle_ = new TextButton({}, Theme::caption(), Theme::textSecondary(), this);
    connect(toggle_, &QAbstractButton::clicked, this, [this] {
        showsAll_ = !showsAll_;
        rebuild();
    });
    column->addWidget(toggle_, 0, Qt::AlignLeft);

    // Comes after all the widgets are made, because both branches end in rebuild(), which touches
    // them all. A given list is shown as it is and review() leaves it alone.
    if (given_) rebuild();
    else review();

    // Each new revision of the project while the panel shows is reviewed again.
    connect(&editor, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::revision) review();
    });
}

// Three states: no value means the review is still under way, an empty list means it found
// nothing, and otherwise there are findings to show. A given list takes precedence over a found
// one.
const std::optional<std::vector<VideoCheck>>& ExportChecks::list() const {
    return given_ ? given_ : found_;
}

// Drops the old findings and shows the looking state before it asks the reviewer. The order
// matters: a reviewer that answers at once calls rebuild() again, and that later call has to have
// the last word.
void ExportChecks::review() {
    if (given_) return;
    found_.reset();
    // Numbers the reviews so that late answers can be told apart. If round 3 is still running when
    // an edit starts round 4, the answer of round 3 finds round_ at 4 and is ignored.
    const std::uint64_t round = ++round_;
    rebuild();
    const Reviewer& reviewer = installedReviewer();
    if (!reviewer || !editor_) return;
    // The answer may come after the sheet has closed and taken this panel with it, so the callback
    // holds a QPointer and not `this`.
    QPointer<ExportChecks> alive(this);
    reviewer(editor_->getProject(), [alive, round](std::vector<VideoCheck> findings) {
        // Only the review of the latest revision is shown: an older one finishing last is dropped.
        if (!alive || round != alive->round_) return;
        alive->found_ = std::move(findings);
        alive->rebuild();
    });
}

// Rows replaced by rebuild() remain children until the event loop deletes them. They are hidden by
// then, so testing the button and its row leaves out the stale ones. isHidden() also works while
// the sheet itself is not on screen, where isVisible() would be false for all buttons.
std::vector<QAbstractButton*> ExportChecks::showButtons() const {
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* button : findChildren<QAbstractButton*>("show"))
        if (!button->isHidden() && button->parentWidget() && !button->parentWidget()->isHidden())
            buttons.push_back(button);
    return buttons;
}

// Brings the whole panel in line with list() and showsAll_. Rows are made anew at each call, so
// pointers to them must not be kept across one.
void ExportChecks::rebuild() {
    const auto& shown = list();
    spinner_->setVisible(!shown);
    looking_->setVisible(!shown);
    // Hides or shows the whole line, so the check mark goes along with its words.
    nothing_->parentWidget()->setVisible(shown && shown->empty());

    if (shown && !shown->empty()) {
        // Findings to fix take over the summary: two of them among five findings read "2 to fix"
        // in amber, and with none the five read "5 to look at" in the secondary colour.
        long long fixes = 0;
        for (const VideoCheck& check : *shown) fixes += check.weight == VideoCheck::Weight::fix;
        QPalette palette = summary_->palette();
        if (fixes > 0) {
            summary_->setText(QString::fromStdString(fmt::format("{} to fix", fixes)));
            palette.setColor(QPalette::WindowText, Theme::amber());
        } else {
            summary_->setText(QString::fromStdString(
                fmt::format("{} to look at", static_cast<long long>(shown->size()))));
            palette.setColor(QPalette::WindowText, Theme::textSecondary());
        }
        summary_->setPalette(palette);
        summary_->show();
    } else {
        summary_->hide();
    }

    // The rows: all of them in the scroll view, or the first four without it.
    auto* plainRows = findChild<QWidget*>("plainRows");
    // Both holders are emptied, not just the one about to be filled, because the toggle may have
    // switched between them since the last call.
    for (QWidget* holder : {rows_, plainRows}) {
        // Deleted later rather than at once, so a row would survive the click of its own button if
        // that click led here.
        for (QWidget* child : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->deleteLater();
        // Hidden right away because deletion waits for the event loop: until then the old rows
        // would still be seen and take up room beside the new ones.
        for (QObject* child : holder->children())
            if (auto* w = qobject_cast<QWidget*>(child)) w->hide();
    }
    const bool any = shown && !shown->empty();
    scroll_->setVisible(any && showsAll_);
    plainRows->setVisible(any && !showsAll_);
    if (any) {
        QWidget* holder = showsAll_ ? rows_ : plainRows;
        auto* layout = static_cast<QVBoxLayout*>(holder->layout());
        layout->setSpacing(10);
        const std::size_t count =
            showsAll_ ? shown->size() : std::min<std::size_t>(shown->size(), collapsedCount);
        for (std::size_t i = 0; i < count; ++i) {
            const VideoCheck& check = (*shown)[i];
            auto* row = new QWidget(holder);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(10);
            const bool fix = check.weight == VideoCheck::Weight::fix;
            auto* symbol = new SymbolView(fix ? "exclamationmark.triangle.fill" : "eye",
                                          fix ? Theme::amber() : Theme::textSecondary(), 12, row);
            symbol->setFixedSize(16, 14);
            symbol->setContentsMargins(0, 2, 0, 0);
            symbol->setAccessibleName(fix ? "To fix" : "To look at");
            line->addWidget(symbol, 0, Qt::AlignTop);
            auto* words = new QVBoxLayout;
            words->setSpacing(2);
            auto* title = makeLabel(QString::fromStdString(check.title), Theme::body(),
                                    Theme::textPrimary(), row);
            title->setWordWrap(true);
            auto* detail = makeLabel(QString::fromStdString(check.detail), Theme::caption(),
                                     Theme::textSecondary(), row);
            detail->setWordWrap(true);
            words->addWidget(title);
            words->addWidget(detail);
            line->addLayout(words, 1);
            line->addSpacing(8);
            auto* show = new TextButton("Show", Theme::caption(), Theme::textSecondary(), row);
            show->setObjectName("show");
            show->setToolTip(QString::fromStdString(
                "Go to " + VideoChecks::formatClock(check.time) + " in the editor"));
            // The finding is captured by value: a new review replaces the list that `check` refers
            // to.
            connect(show, &QAbstractButton::clicked, this, [this, check] {
                if (show_) show_(check);
            });
            line->addWidget(show, 0, Qt::AlignTop);
            layout->addWidget(row);
        }
        if (showsAll_) layout->addStretch();
    }
    // The 5 has to stay one above collapsedCount. With four rows collapsed, four findings need no
    // toggle and seven offer "3 more".
    const bool hasToggle = any && shown->size() >= 5;
    toggle_->setVisible(hasToggle);
    if (hasToggle)
        static_cast<TextButton*>(toggle_)->setTitle(
            showsAll_ ? QString("Show fewer")
                      : QString::fromStdString(fmt::format(
                            "{} more", static_cast<long long>(shown->size()) - collapsedCount)));
    updateGeometry();
    // The number of rows has changed, so the window around the panel takes its new size too.
    if (QWidget* top = window()) top->adjustSize();
}

// --- ExportSheet -----------------------------------------------------------------------------

ExportSheet::ExportSheet(ProjectEditor& editor, ExportRun& run, QWidget* parent)
    : QDialog(parent), editor_(&editor), run_(run) {
    setWindowTitle("Export");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::panel());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(18);
    // The sheet takes its size from its contents and the user can't resize it, so rows that come
    // and go change its height.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    title_ = makeLabel(isMontage() ? "Export video" : "Export design",
                       makeInterfaceFont(20, QFont::DemiBold), Theme::textPrimary(), this);
    header->addWidget(title_);
    header->addStretch();
    close_ = new IconButton("xmark", "Close", [this] { reject(); }, this);
    header->addWidget(close_);
    column->addLayout(header);

    // Which set of options exists is settled here, for the life of the sheet. The pointers of the
    // other set are not assigned, and follow() tests videoOptions_ and designOptions_ for that
    // reason.
    if (isMontage()) {
        videoOptions_ = new QWidget(this);
        auto* options = new QVBoxLayout(videoOptions_);
        options->setContentsMargins(0, 0, 0, 0);
        options->setSpacing(12);
        // The values double as file extensions and as the choice startMontage() makes between a
        // GIF, a sound file and a movie. The callback can use note_ and the rows below, made
        // later, because it runs on a choice and not during construction.
        movieFormat_ = new SegmentedPicker(
            "Format", {{"MP4 video", "mp4"}, {"GIF", "gif"}, {"Audio only", "m4a"}},
            movieFormatValue_, [this](const QString& v) {
                movieFormatValue_ = v;
                follow();
            }, videoOptions_);
        options->addWidget(movieFormat_);
        note_ = smallLabel({}, videoOptions_);
        options->addWidget(note_);
        std::vector<SegmentedPicker::Option> resolutions;
        for (ExportSettings::Resolution r : ExportSettings::allResolutions())
            resolutions.push_back({QString::fromStdString(std::string(ExportSettings::rawValue(r))),
                                   QString::fromStdString(std::string(ExportSettings::rawValue(r)))});
        // The raw value serves as both label and value, so the callback can turn it back into the
        // enum. A text that is not recognised leaves the setting as it was.
        resolution_ = new SegmentedPicker(
            "Resolution", resolutions,
            QString::fromStdString(std::string(ExportSettings::rawValue(video_.resolution))),
            [this](const QString& v) {
                if (auto r = ExportSettings::resolutionFromRaw(v.toStdString())) video_.resolution = *r;
            }, videoOptions_);
        options->addWidget(resolution_);
        // These values are written out by hand and have to equal the codecs' raw values; otherwise
        // no chip would start selected and a choice would not reach video_.
        codec_ = new SegmentedPicker(
            "Codec", {{"H.264", "H.264"}, {"HEVC", "HEVC"}},
            QString::fromStdString(std::string(ExportSettings::rawValue(video_.codec))),
            [this](const QString& v) {
                if (auto c = ExportSettings::codecFromRaw(v.toStdString())) video_.codec = *c;
            }, videoOptions_);
        options->addWidget(codec_);
        length_ = smallLabel({}, videoOptions_);
        options->addWidget(length_);
        column->addWidget(videoOptions_);
        // Without a review of the montage there is no section: never a "Nothing to fix"
        // that nothing checked.
        if (ExportChecks::hasReviewer()) {
            checks_ = new ExportChecks(editor, [this](const VideoCheck& c) { showCheck(c); },
                                       std::nullopt, this);
            column->addWidget(checks_);
        }
    } else {
        designOptions_ = new QWidget(this);
        auto* options = new QVBoxLayout(designOptions_);
        options->setContentsMargins(0, 0, 0, 0);
        options->setSpacing(12);
        format_ = new SegmentedPicker(
            "Format", {{"PNG", "png"}, {"JPG", "jpg"}, {"Photoshop (.psd)", "psd"}},
            format_value_, [this](const QString& v) {
                format_value_ = v;
                follow();
            }, designOptions_);
        options->addWidget(format_);
        scale_ = new SegmentedPicker(
            "Size", {{"×0.5", "0.5"}, {"×1", "1"}, {"×2", "2"}, {"×3", "3"}}, "1",
            [this](const QString& v) {
                scaleValue_ = v.toDouble();
                follow();
            }, designOptions_);
        options->addWidget(scale_);
        size_ = smallLabel({}, designOptions_);
        options->addWidget(size_);
        // follow() merely hides this box for other formats, so its tick is still there after a
        // switch to JPG and back.
        transparent_ = new CheckBox("Transparent background", designOptions_);
        connect(transparent_, &QCheckBox::toggled, this, [this](bool on) { transparentValue_ = on; });
        options->addWidget(transparent_);
        allPages_ = new CheckBox({}, designOptions_);
        connect(allPages_, &QCheckBox::toggled, this, [this](bool on) { allPagesValue_ = on; });
        options->addWidget(allPages_);
        column->addWidget(designOptions_);
    }

    auto* progress = new ProgressLine(this);
    progress_ = progress;
    progressLabel_ = progress->label();
    progressBar_ = progress->bar();
    column->addWidget(progress_);

    error_ = makeLabel({}, Theme::body(), Theme::red(), this);
    error_->setWordWrap(true);
    column->addWidget(error_);
    // Where the file is, when no file manager answers "Show in File Manager".
    where_ = makeLabel({}, Theme::caption(), Theme::textSecondary(), this);
    where_->setObjectName("exportWhere");
    where_->setWordWrap(true);
    where_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    where_->hide();
    column->addWidget(where_);

    auto* footer = new QHBoxLayout;
    reveal_ = new QuietButton("Show in File Manager", this);
    connect(reveal_, &QAbstractButton::clicked, this, &ExportSheet::showInFileManager);
    footer->addWidget(reveal_);
    footer->addStretch();
    // Closing the sheet lets the export go on (the top bar's chip brings the sheet back);
    // this stops it.
    cancel_ = new QuietButton("Cancel", this);
    cancel_->setObjectName("cancelExport");
    // Only asks the run to stop. The button is disabled through the changed signal that follows
    // and disappears when the run has ended.
    connect(cancel_, &QAbstractButton::clicked, this, [this] { run_.cancel(); });
    footer->addWidget(cancel_);
    export_ = new PrimaryButton(isMontage() ? "Export video" : "Export", this);
    connect(export_, &QAbstractButton::clicked, this, &ExportSheet::exportNow);
    footer->addWidget(export_);
    column->addLayout(footer);

    connect(&editor, &ProjectEditor::settled, this, [this](EditorField field) {
        if (field == EditorField::project || field == EditorField::currentDesignID) follow();
    });
    connect(&run_, &ExportRun::changed, this, &ExportSheet::followRun);
    // Connected first and told second: with nothing running, the run clears its last outcome here
    // and signals it, and followRun() needs all the widgets in place by now. The direct call below
    // is still needed, since a run under way does not signal when another sheet is already open.
    run_.setSheetOpen(true);
    follow();
    followRun();
}

// Leaves a running export alone. The disconnect has to come first: setSheetOpen(false) may emit
// changed, which would otherwise run followRun() on a sheet being torn down.
ExportSheet::~ExportSheet() {
    // The run tells its other followers (the top bar's chip) that the sheet has gone.
    disconnect(&run_, nullptr, this, nullptr);
    run_.setSheetOpen(false);
}

bool ExportSheet::isMontage() const {
    return editor_ && editor_->getWorkspace() == Workspace::montage;
}

// Percentages are cut, not rounded, so 0.999 still reads 99% and the end shows as "Done". Negative
// values and NaN read 0%. The top bar's chip uses the same text, also to measure its width.
QString ExportSheet::makeProgressLabel(double progress) {
    if (progress >= 1) return "Done";
    const double percent = std::isfinite(progress) ? std::max(0.0, progress * 100) : 0.0;
    return QString::fromStdString(fmt::format("Rendering… {}%", static_cast<long long>(percent)));
}

// Updates what depends on the choices or the project. Safe to call repeatedly, it does nothing
// once the editor has gone.
void ExportSheet::follow() {
    if (!editor_) return;
    const Project& project = editor_->getProject();
    if (videoOptions_) {
        const bool mp4 = movieFormatValue_ == "mp4";
        note_->setText(movieFormatValue_ == "gif" ? gifNote
                       : movieFormatValue_ == "m4a" ? soundNote
                                                    : "");
        note_->setVisible(!mp4);
        // Resolution and codec matter to the movie alone: startMontage() does not pass the
        // settings on for a GIF or for sound.
        resolution_->setVisible(mp4);
        codec_->setVisible(mp4);
        const Timeline& timeline = project.timeline;
        length_->setText(QString::fromStdString(
            "Length " + formatTimecodeFrames(timeline.computeDuration(), timeline.fps) + " · " +
            fmt::format("{}", timeline.fps) + " fps"));
    }
    if (designOptions_) {
        const Size page = editor_->getCurrentDesign().size;
        // The size of the current page at the chosen scale, also when all pages are to be
        // exported: 1080 by 1920 at ×2 shows "2160 × 3840 px".
        size_->setText(QString("%1 × %2 px")
                           .arg(wholeText(page.width * scaleValue_), wholeText(page.height * scaleValue_)));
        transparent_->setVisible(format_value_ == "png");
        const std::size_t pages = project.designs.size();
        allPages_->setVisible(pages >= 2);
        allPages_->setText(QString::fromStdString(fmt::format("All pages ({})", pages)));
    }
    adjustSize();
}

// Called at each change of the run, which can be often during an export, so every setter is
// guarded by a comparison and an unchanged row costs nothing.
void ExportSheet::followRun() {
    const auto& progress = run_.progress();
    if (progress) {
        // A progress of 0.4237 sets the bar to 424 of 1000. With no progress the bar keeps its
        // last value, and its row is hidden below.
        const int value = static_cast<int>(std::lround(std::clamp(*progress, 0.0, 1.0) * 1000));
        if (progressBar_->value() != value) progressBar_->setValue(value);
        const QString label = makeProgressLabel(*progress);
        if (progressLabel_->text() != label) progressLabel_->setText(label);
    }
    const QString errorText = run_.error() ? QString::fromStdString(*run_.error()) : QString();
    // The rows are laid out again only when one comes, goes or changes its words: a progress
    // report alone repaints the bar and its label.
    bool rowsChanged = false;
    const auto show = [&rowsChanged](QWidget* row, bool shown) {
        // Already as wanted when the two differ. isHidden() is used because isVisible() stays
        // false for all rows until the sheet itself is on screen, as in the call from the
        // constructor.
        if (row->isHidden() != shown) return;
        row->setVisible(shown);
        rowsChanged = true;
    };
    show(progress_, progress.has_value());
    // New words count as a row change even if the line was already showing, because the wrapped
    // text may need another height.
    if (error_->text() != errorText) {
        error_->setText(errorText);
        rowsChanged = true;
    }
    show(error_, run_.error().has_value());
    show(reveal_, run_.result().has_value());
    // The path written there belongs to the last result, so it goes when the result is cleared.
    if (!run_.result()) where_->hide();
    show(cancel_, run_.isRunning());
    // Disabled between the request to stop and the actual end, so Cancel can't be pressed twice.
    if (cancel_->isEnabled() == run_.isCancelling()) cancel_->setEnabled(!run_.isCancelling());
    // Export is possible before the first run, after a finished one (progress 1) and after a
    // failed or cancelled one (no progress), but not in between.
    const bool enabled = !(progress && *progress < 1) && !run_.isRunning();
    if (export_->isEnabled() != enabled) export_->setEnabled(enabled);
    if (rowsChanged) adjustSize();
}

void ExportSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The default action, inert while an export runs.
        if (export_->isEnabled()) exportNow();
        // Return stops here even when nothing was started, so QDialog does not press a default
        // button of its own. Other keys go on to it, and Escape closes the sheet.
        return;
    }
    QDialog::keyPressEvent(event);
}

void ExportSheet::exportNow() {
    if (!editor_ || !export_->isEnabled()) return;
    // The last result and error go before the panel opens, so they stay cleared even if the user
    // then dismisses it.
    run_.clearOutcome();
    const std::string base = makeExportBaseName(editor_->getProject().name);
    // The file panel answers through a callback, and the sheet or the editor may be gone by then.
    // Both are held as QPointers and tested there.
    QPointer<ExportSheet> sheet(this);
    QPointer<ProjectEditor> editor = editor_;
    ExportRun* run = &run_;

    if (isMontage()) {
        const std::string extension = movieFormatValue_.toStdString();
        SavePanelRequest request;
        request.title = "Export video";
        request.suggestedName = base + "." + extension;
        request.filters = {extension == "gif"   ? "GIF (*.gif)"
                           : extension == "m4a" ? "MPEG-4 audio (*.m4a)"
                                                : "MPEG-4 movie (*.mp4)"};
        // A fallback for a sheet that has gone when the panel answers; while it exists, its
        // current settings are used.
        const ExportSettings settingsAtStart = video_;
        Desktop::chooseSaveFile(this, request, [editor, run, sheet, extension, settingsAtStart](
                                                   std::optional<std::filesystem::path> file) {
            // No file means the panel was dismissed, so no export starts.
            if (!file || !editor) return;
            // "clip" becomes "clip.mp4", while a name with an extension is kept as typed. What is
            // written follows `extension`, not the name.
            if (file->extension().empty()) file->replace_extension(extension);
            // The project and the choices of this moment; later edits don't reach the export.
            const ExportSettings settings = sheet ? sheet->video_ : settingsAtStart;
            run->startMontage(extension, editor->getProject(), *file, settings);
        });
        return;
    }

    const Project& project = editor_->getProject();
    // Copies of the pages, taken before the panel opens and carried by the callbacks, whereas the
    // project is read when the panel answers.
    std::vector<Design> pages;
    // The count is tested again because the tick outlives its box: with one page left, follow()
    // hides the box but allPagesValue_ may still be true.
    if (allPagesValue_ && project.designs.size() >= 2)
        pages.assign(project.designs.begin(), project.designs.end());
    else
        pages.push_back(editor_->getCurrentDesign());
    ExportRun::PageChoices choices;
    choices.format = format_value_.toStdString();
    choices.scale = scaleValue_;
    choices.transparent = transparentValue_;

    // writePages() makes the same distinction by the number of pages: for one page the destination
    // is a file, for several it is a folder. The panel shown here has to match that.
    if (pages.size() == 1) {
        SavePanelRequest request;
        request.title = "Export design";
        request.suggestedName = base + "." + choices.format;
        request.filters = {choices.format == "png"   ? "PNG (*.png)"
                           : choices.format == "psd" ? "Photoshop (*.psd)"
                                                     : "JPEG (*.jpg *.jpeg)"};
        Desktop::chooseSaveFile(this, request, [editor, run, pages, choices](
                                                   std::optional<std::filesystem::path> file) {
            if (!file || !editor) return;
            if (file->extension().empty()) file->replace_extension(choices.format);
            // Unlike the montage export, this writes on the calling thread and returns when the
            // page is done.
            run->writePages(editor->getProject(), pages, *file, choices);
        });
        return;
    }
    OpenPanelRequest request;
    request.title = "Export design";
    request.directories = true;
    request.prompt = "Export Here";
    Desktop::chooseFiles(this, request, [editor, run, pages, choices](
                                            std::vector<std::filesystem::path> chosen) {
        if (chosen.empty() || !editor) return;
        // One folder takes all the pages, so just the first choice is used; writePages() names the
        // files inside it.
        run->writePages(editor->getProject(), pages, chosen.front(), choices);
    });
}

// Moves the player to the finding's time and selects its clips, then closes the sheet so they can
// be seen. The set drops a clip named twice.
void ExportSheet::showCheck(const VideoCheck& check) {
    if (editor_) {
        editor_->getPlayer().seek(check.time);
        editor_->setSelectedClips(std::set<Uuid>(check.clips.begin(), check.clips.end()));
    }
    reject();
}

void ExportSheet::showInFileManager() {
    if (!run_.result()) return;
    // The callback receives a text to show when the item could not be revealed; it appears in the
    // sheet and can be selected and copied.
    Desktop::revealItemOrTell(*run_.result(), [this](const std::string& text) {
        where_->setText(QString::fromStdString(text));
        where_->show();
    });
}

}  // namespace pelmora

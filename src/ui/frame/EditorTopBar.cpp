/*
 * Builds the editor's top bar and keeps it in step with the project editor. The constructor lays
 * out the row and sends clicks and keys on to the app, the editor or the export callback. Changes
 * come back by one path: the editor's settled signal runs follow(), which reads the editor again
 * and updates the widgets, so a click handler changes the editor and not the look. The one state
 * the bar keeps for itself is whether the name is being edited. The editor is held weakly, and
 * handlers that may run late check it first.
 */
#include "ui/frame/EditorTopBar.h"

#include <cmath>

#include <QDateTime>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "templates/Formats.h"
#include "ui/frame/CreditsChip.h"
#include "ui/frame/ExportChip.h"
#include "ui/frame/ModeSwitch.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/MenuText.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/LogoMark.h"

namespace pelmora {
namespace {

// Paints the ring between two outlines. With the odd-even rule a point inside both is crossed
// twice and stays empty, so `inner` has to lie within `outer`.
void fillInnerBorder(QPainter& p, const QPainterPath& outer, const QPainterPath& inner,
                     const QBrush& brush) {
    QPainterPath band = outer;
    band.addPath(inner);
    band.setFillRule(Qt::OddEvenFill);
    p.fillPath(band, brush);
}

// The way home: a chevron and the product mark on a faint rounded tile.
class BackButton : public QAbstractButton {
public:
    // The width is padding 8, chevron 11, gap 4, mark 20 and padding 8, 51 in all. paintEvent
    // places its parts by the same numbers, so change them together.
    explicit BackButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(8 + 11 + 4 + 20 + 8, 30);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.fillPath(makeSquircle(box, 9), whiteAt(isDown() ? 0.1 : 0.06));
        // The inner corner radius is 8, one less than the outer 9, because the inner box is inset
        // by 1; that keeps the line equally thick round the corners.
        fillInnerBorder(p, makeSquircle(box, 9), makeSquircle(box.adjusted(1, 1, -1, -1), 8),
                        QBrush(Theme::strokeGradient()));
        drawSymbol(p, "chevron.left", QRectF(8, (30 - 11) / 2.0, 11, 11), Theme::textSecondary());
        p.save();
        p.translate(8 + 11 + 4, 5);
        paintLogoMark(p, QSizeF(20, 20));
        p.restore();
    }
};

// The project's name and a chevron; a click opens the project menu.
class NameMenuButton : public QAbstractButton {
public:
    // Caps the button, not the name: a longer name is shortened with an ellipsis when painted.
    static constexpr double maxWidth = 260;

    explicit NameMenuButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    // Measuring and painting share this one font; with two different ones the width from
    // sizeHint() would not fit the text drawn. It is made on the first call, not at program start.
    static const QFont& nameFont() {
        static const QFont font = makeInterfaceFont(13, QFont::DemiBold);
        return font;
    }
    QSize sizeHint() const override {
        // Padding 10, name, gap 6, chevron 9, padding 10. A name 100 wide gives 135; one 300 wide
        // would need 335 and is held to 260.
        const double natural =
            10 + QFontMetricsF(nameFont()).horizontalAdvance(text()) + 6 + 9 + 10;
        return {static_cast<int>(std::ceil(std::min(natural, maxWidth))), 30};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown()) p.fillPath(makeSquircle(QRectF(rect()), 8), whiteAt(0.06));
        // What the fixed parts leave for the name: at the full width of 260 that is 225.
        const double textRoom = width() - 10 - 6 - 9 - 10;
        const QFontMetricsF metrics(nameFont());
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, textRoom);
        p.setFont(nameFont());
        p.setPen(Theme::textPrimary());
        const double textWidth = metrics.horizontalAdvance(shown);
        p.drawText(QRectF(10, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        // The chevron follows the text as shown, so it stays beside a shortened name too.
        drawSymbol(p, "chevron.down", QRectF(10 + textWidth + 6, (height() - 9) / 2.0, 9, 9),
                   Theme::textSecondary());
    }
};

// "Pro" with its symbol on a quiet capsule; in the accent, with an accent border, while on.
// A change of the flag moves the look over a spring of 0.3 s without bounce.
class ProButton : public QAbstractButton {
public:
    static constexpr int springMs = 300;

    explicit ProButton(QWidget* parent) : QAbstractButton(parent) {
        setText("Pro");
        setAccessibleName("Pro");
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Padding 12, symbol 13, gap 5, the word, padding 12, rounded up: a word 22.4 wide gives
        // 64.4, so 65. paintEvent repeats these offsets.
        const double width = 12 + 13 + 5 + QFontMetricsF(Theme::bodyMedium()).horizontalAdvance("Pro") + 12;
        setFixedSize(static_cast<int>(std::ceil(width)),
                     static_cast<int>(std::ceil(QFontMetricsF(Theme::bodyMedium()).height() + 12)));
    }
    // Can be called on each update: a repeated flag returns early and does not restart the motion.
    // The first call is let through even when the flag equals the initial false, so that `shown_`
    // gets set.
    void setOn(bool on) {
        if (on == on_ && shown_) return;
        on_ = on;
        const double to = on ? 1 : 0;
        if (!shown_) {
            // The first look is the flag's, with no motion.
            shown_ = true;
            lit_ = to;
            update();
            return;
        }
        // Starts from the look of this moment, not from the opposite end, so a change in
        // mid-motion doesn't jump. Turned off at 0.6, halfway along it is at 0.6 + (0 - 0.6) * 0.5
        // = 0.3. Taken as a copy because the steps overwrite `lit_`.
        const double from = lit_;
        Motion::animate(this, "lit", std::chrono::milliseconds(springMs), Motion::Curve::easeOut,
                        [this, from, to](double t) {
                            lit_ = from + (to - from) * t;
                            update();
                        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.fillPath(makeCapsule(box), whiteAt(isDown() ? 0.12 : 0.07));
        // The quiet style's hairline, and over it the accent border coming in with the flag.
        fillInnerBorder(p, makeCapsule(box), makeCapsule(box.adjusted(1, 1, -1, -1)),
                        QBrush(Theme::strokeGradient()));
        if (lit_ > 0)
            fillInnerBorder(p, makeCapsule(box), makeCapsule(box.adjusted(1, 1, -1, -1)),
                            QBrush(withAlpha(Theme::accent(), 0.8 * lit_)));
        const QColor colour = mix(Theme::textPrimary(), Theme::accent(), lit_);
        drawSymbol(p, "slider.horizontal.3", QRectF(12, (box.height() - 13) / 2, 13, 13), colour);
        p.setFont(Theme::bodyMedium());
        p.setPen(colour);
        p.drawText(QRectF(12 + 13 + 5, 0, box.width() - 30, box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    // Blends channel by channel, `a` at 0 and `b` at 1. The alpha of both is dropped: the result
    // is opaque.
    static QColor mix(const QColor& a, const QColor& b, double t) {
        return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                                static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                                static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
    }

    // The flag last asked for; painting goes by `lit_`, which trails it during the motion.
    bool on_ = false;
    // False until the first setOn(), which sets the look without animating.
    bool shown_ = false;
    double lit_ = 0;  // 0 off, 1 on; between while the spring runs
};

// The primary button with its symbol before the title.
class ExportButton : public PrimaryButton {
public:
    // The leading spaces in the title keep room for the symbol that paintEvent draws there; the
    // accessible name is given without them.
    explicit ExportButton(QWidget* parent) : PrimaryButton("     Export", parent) {
        setAccessibleName("Export");
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // The base class paints first, as its capsule would otherwise cover the symbol.
    void paintEvent(QPaintEvent* event) override {
        PrimaryButton::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) p.setOpacity(0.4);
        // The symbol is placed from the capsule and not from the widget's edge, since the widget
        // also includes room for the glow.
        const QRectF capsule = capsuleRect();
        drawSymbol(p, "square.and.arrow.up",
                   QRectF(capsule.left() + 14, capsule.center().y() - 7, 14, 14),
                   Theme::backgroundDeep());
    }
};

// Turns seconds into whole milliseconds by rounding (12.3456 s becomes 12346 ms) and shows the
// local time of day in the system's short format, without the date.
QString savedText(const Date& date) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(std::llround(date.secondsSince1970 * 1000))).toLocalTime();
    return "Saved " + QLocale::system().toString(when.time(), QLocale::ShortFormat);
}

}  // namespace

// `app` is kept as a plain reference and must outlive the bar; `editor` may go first. Widgets join
// the row from left to right, and follow() runs last because it touches widgets made all along the
// way.
EditorTopBar::EditorTopBar(AppModel& app, ProjectEditor& editor, ExportRun& exportRun,
                           std::function<void()> showExport, QWidget* parent)
    : QWidget(parent), app_(app), editor_(&editor), showExport_(std::move(showExport)) {
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addSpacing(leadingRoom - 8);

    back_ = new BackButton(this);
    back_->setToolTip("Back to Home (Ctrl+Shift+H)");
    back_->setAccessibleName("Back to Home");
    back_->setShortcut(QKeySequence("Ctrl+Shift+H"));
    connect(back_, &QAbstractButton::clicked, this, [this] { app_.closeEditor(); });
    row->addWidget(back_);

    // Stands next to the menu button in the row. A hidden widget takes no room in a layout, so
    // showing one and hiding the other swaps them in place.
    nameField_ = new QLineEdit(this);
    nameField_->setPlaceholderText("Name");
    nameField_->setFixedSize(220, 30);
    nameField_->setFont(makeInterfaceFont(13, QFont::DemiBold));
    nameField_->setStyleSheet(
        "QLineEdit { background: rgba(0, 0, 0, 77); border: 1px solid rgba(94, 209, 255, 179);"
        " border-radius: 8px; padding: 0 10px; color: rgb(237, 242, 255); }");
    nameField_->hide();
    // QLineEdit has no signal for a plain loss of focus that fits here, so eventFilter() watches
    // for it.
    nameField_->installEventFilter(this);
    connect(nameField_, &QLineEdit::returnPressed, this, &EditorTopBar::commitRename);
    row->addWidget(nameField_);

    menuButton_ = new NameMenuButton(this);
    menuButton_->setToolTip("Project menu · double-click the name to rename");
    menu_ = new QMenu(this);
    // One menu object is kept and refilled just before it shows, so its size line and entries
    // match the project at that moment.
    connect(menu_, &QMenu::aboutToShow, this, &EditorTopBar::fillMenu);
    connect(menuButton_, &QAbstractButton::clicked, this, [this] {
        menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height() + 4)));
    });
    row->addWidget(menuButton_);

    saved_ = makeLabel({}, makeInterfaceFont(11), Theme::textTertiary(), this);
    saved_->setToolTip("Pelmora saves as you work");
    row->addWidget(saved_);

    // A holder of their own keeps undo and redo touching; directly in the row they would stand 8
    // apart.
    auto* history = new QWidget(this);
    auto* historyRow = new QHBoxLayout(history);
    historyRow->setContentsMargins(0, 0, 0, 0);
    historyRow->setSpacing(0);
    undo_ = new IconButton("arrow.uturn.backward", "Undo (Ctrl+Z)", [this] {
        if (editor_) editor_->undo();
    }, history);
    redo_ = new IconButton("arrow.uturn.forward", "Redo (Ctrl+Shift+Z)", [this] {
        if (editor_) editor_->redo();
    }, history);
    historyRow->addWidget(undo_);
    historyRow->addWidget(redo_);
    row->addWidget(history);

    // This stretch and the one after the switch share the free room equally. The switch is
    // therefore centred between its neighbours, not on the bar itself.
    row->addStretch(1);
    switch_ = new WorkspaceSwitch(editor, this);
    row->addWidget(switch_);
    row->addStretch(1);

    exportChip_ = new ExportChip(exportRun, [this] {
        if (showExport_) showExport_();
    }, this);
    row->addWidget(exportChip_);

    chip_ = new CreditsChip(app_, this);
    row->addWidget(chip_);

    auto* pro = new ProButton(this);
    pro_ = pro;
    pro_->setToolTip("Pro tools: layers, curves, masks, brushes (Ctrl+P)");
    // Set after the text the constructor gave, because QAbstractButton::setText() replaces the
    // shortcut.
    pro_->setShortcut(QKeySequence("Ctrl+P"));
    connect(pro_, &QAbstractButton::clicked, this, [this] {
        // Only the design workspace has the professional tools.
        if (!editor_ || editor_->getWorkspace() != Workspace::design) return;
        // Changes the editor's flag only; the button lights up when the editor reports the change
        // and follow() passes it to setOn().
        editor_->setShowsPro(!editor_->getShowsPro());
    });
    row->addWidget(pro_);

    // The button's glow reaches past the bar's height: it stands in a holder it may overflow.
    exportHolder_ = new QWidget(this);
    export_ = new ExportButton(exportHolder_);
    const QSize exportSize = export_->sizeHint();
    // No layout manages the button inside the holder, so both sizes are worked out here. If the
    // hint were 140 wide and the glow room 20, the holder would be 108 and the button would run
    // from -16 to 124, 16 past either side.
    exportHolder_->setFixedSize(exportSize.width() - 2 * static_cast<int>(PrimaryButton::glowRoom) + 8,
                                barHeight);
    export_->setGeometry(-static_cast<int>(PrimaryButton::glowRoom) + 4,
                         (barHeight - exportSize.height()) / 2, exportSize.width(),
                         exportSize.height());
    export_->setShortcut(QKeySequence("Ctrl+Shift+E"));
    connect(export_, &QAbstractButton::clicked, this, [this] {
        if (showExport_) showExport_();
    });
    row->addWidget(exportHolder_);

    // Undo and redo have no case of their own: their state is read again with the fields listed
    // here. Something new shown by follow() needs its field added to this list.
    connect(&editor, &ProjectEditor::settled, this, [this](EditorField field) {
        switch (field) {
            case EditorField::project:
            case EditorField::workspace:
            case EditorField::showsPro:
            case EditorField::lastSaved:
            case EditorField::revision:
                follow();
                break;
            default:
                break;
        }
    });
    follow();
}

// Reads everything afresh and can be repeated without harm, whichever field changed. The rename
// methods call it too, after changing `editingName_`.
void EditorTopBar::follow() {
    if (!editor_) return;
    ProjectEditor& editor = *editor_;
    const QString name = QString::fromStdString(editor.getProject().name);
    // The button has a fixed size, so a new name has to set it again or it would be painted in the
    // old one's width.
    if (menuButton_->text() != name) {
        menuButton_->setText(name);
        menuButton_->setAccessibleName(name);
        menuButton_->setFixedSize(menuButton_->sizeHint());
    }
    nameField_->setVisible(editingName_);
    menuButton_->setVisible(!editingName_);
    // Before the first save there is no time, and the label stays hidden. It also gives way while
    // the name is edited.
    const auto& lastSaved = editor.getLastSaved();
    if (lastSaved) saved_->setText(savedText(*lastSaved));
    saved_->setVisible(!editingName_ && lastSaved.has_value());

    const std::optional<std::string> undoName = editor.getUndoName();
    undo_->setToolTip(undoName ? QString("Undo %1 (Ctrl+Z)").arg(QString::fromStdString(*undoName))
                               : QString("Undo (Ctrl+Z)"));
    undo_->setEnabled(editor.canUndo());
    redo_->setEnabled(editor.canRedo());

    const bool design = editor.getWorkspace() == Workspace::design;
    pro_->setVisible(design);
    // Passed on even while the button is hidden, so it has the right look when the design
    // workspace returns. The cast holds because the constructor puts a ProButton in `pro_`.
    static_cast<ProButton*>(pro_)->setOn(editor.getShowsPro());
}

// Fills the menu without opening it, so a caller gets the current entries without a popup.
QMenu* EditorTopBar::projectMenu() {
    fillMenu();
    return menu_;
}

// Starts from an empty menu, as entries would otherwise pile up with each opening; with the editor
// gone it stays empty.
void EditorTopBar::fillMenu() {
    menu_->clear();
    if (!editor_) return;
    // The actions keep this guarded pointer, as the menu can outlast the editor they were made
    // for.
    QPointer<ProjectEditor> editor = editor_;
    menu_->addAction("Rename…", this, &EditorTopBar::beginRename);

    const Size size = editor->getProject().format.size;
    // Whole numbers cut toward zero, written the same in every locale.
    const auto whole = [](double v) {
        // NaN and infinity are caught first, since converting them to an integer is undefined.
        // 1079.9 becomes "1079".
        return std::isfinite(v) ? QString::number(static_cast<long long>(std::trunc(v))) : QString("0");
    };
    menu_->addSection(QString("Resize · %1 × %2").arg(whole(size.width), whole(size.height)));
    for (const CanvasFormat& format : CanvasFormat::presets()) {
        const QString title = makeMenuText(format.name + " · " + format.getRatioLabel());
        QAction* action = menu_->addAction(title, this, [editor, format] {
            if (editor) editor->resizeProject(format);
        });
        // Lets code that gets the menu from projectMenu() find a format by its id instead of its
        // title.
        action->setData(QString::fromStdString(format.id));
    }
    menu_->addSeparator();
    menu_->addAction("Import Files…", this, &EditorTopBar::importFiles);
    QMenu* copies = menu_->addMenu("Resize into a Copy");
    for (const FormatItem& item : FormatItem::all()) {
        const CanvasFormat format = item.format;
        const QString title = makeMenuText(format.name + " · " + format.getRatioLabel());
        copies->addAction(title, this, [editor, format] {
            // Opening the copy releases this editor and this bar.
            if (editor) editor->resizeCopy(format);
        });
    }
    menu_->addAction("Save Now", this, &EditorTopBar::saveNow);
}

void EditorTopBar::beginRename() {
    if (!editor_) return;
    nameField_->setText(QString::fromStdString(editor_->getProject().name));
    // Set before follow(), which shows the field by this flag; focus and selection come after,
    // once the field is visible. With all the text selected, typing replaces the old name.
    editingName_ = true;
    follow();
    nameField_->setFocus(Qt::OtherFocusReason);
    nameField_->selectAll();
}

void EditorTopBar::commitRename() {
    // Return and the loss of focus that follows it commit once.
    if (!editingName_) return;
    // Cleared before anything else: follow() hides the field, which takes its focus away, and that
    // event leads through eventFilter() back here. With the flag still set the project would be
    // renamed twice.
    editingName_ = false;
    if (editor_) editor_->renameProject(nameField_->text().toStdString());
    follow();
}

bool EditorTopBar::eventFilter(QObject* watched, QEvent* event) {
    // Switching to another window also takes the focus, and so commits the name. The event is not
    // swallowed: the field still needs it for its own handling.
    if (watched == nameField_ && event->type() == QEvent::FocusOut && editingName_) commitRename();
    return QWidget::eventFilter(watched, event);
}

void EditorTopBar::saveNow() {
    if (!editor_) return;
    // The callback takes the app and not `this`, because the bar may be gone by the time the file
    // is written.
    AppModel* app = &app_;
    // The success shows only once the file is written; a failure has the editor's own toast.
    editor_->save([app](bool written) {
        if (written) app->showToast("Project saved", Toast::Style::success);
    });
}

void EditorTopBar::importFiles() {
    OpenPanelRequest request;
    request.title = "Import Files";
    request.filters = {
        "Pictures, movies, sounds and SVG (*.png *.jpg *.jpeg *.gif *.webp *.heic *.heif *.tif "
        "*.tiff *.bmp *.svg *.mov *.mp4 *.m4v *.webm *.mkv *.avi *.mp3 *.m4a *.wav *.aac *.aif "
        "*.aiff *.flac *.ogg *.opus)"};
    request.multiple = true;
    // The project can be closed while the panel is open, so the callback checks the editor again,
    // along with an empty choice.
    QPointer<ProjectEditor> editor = editor_;
    Desktop::chooseFiles(window(), request, [editor](std::vector<std::filesystem::path> files) {
        if (files.empty() || !editor) return;
        editor->importDroppedFiles(files, std::nullopt);
    });
}

void EditorTopBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background goes first, as it covers the whole bar and would hide the edge line.
    p.fillRect(rect(), Theme::backgroundDeep());
    Theme::drawEdgeLine(p, QRectF(rect()), Theme::Edge::bottom);
}

}  // namespace pelmora

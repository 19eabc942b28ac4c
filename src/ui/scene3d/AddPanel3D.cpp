/*
 * Offers what can be put into the 3D scene, in one scrolling column: shape tiles, a field for 3D
 * text and the library's pictures and models. The first two parts are built once, while
 * followLibrary rebuilds the contents of libraryBox_ at each assetsChanged. Shapes, text and
 * models all end in the editor's addObject3D with a MeshSource, and the capture button opens a
 * sheet instead. The widgets belong to their Qt parents, so the member lists are plain pointers
 * that must be renewed with them.
 */
#include "ui/scene3d/AddPanel3D.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "editor/EditorHost.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/Symbols.h"
#include "state/MediaLibrary.h"
#include "ui/kit/Controls.h"
#include "ui/kit/QuietScrollArea.h"
#include "ui/kit/RoundedField.h"
#include "ui/kit/Theme.h"
#include "ui/scene3d/CaptureSheet3D.h"
#include "ui/scene3d/PictureTile3D.h"

namespace pelmora {

namespace {

constexpr int addPanelPadding = 12;
constexpr int shapeColumns = 4;
constexpr int shapeSide = 64;
constexpr int shapeGap = 6;
// The width of a full row of shapes: 4 times 64 plus 3 gaps of 6 is 274.
constexpr int widestModelButton = shapeColumns * shapeSide + (shapeColumns - 1) * shapeGap;

// A shape of the add panel: its symbol over its title.
class ShapeTile3D : public QAbstractButton {
public:
    ShapeTile3D(Primitive3D primitive, QWidget* parent)
        : QAbstractButton(parent), symbol_(makeSymbolName(primitive)) {
        const QString title = QString::fromUtf8(makeTitle(primitive).data(),
                                                int(makeTitle(primitive).size()));
        setText(title);
        setToolTip(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the tile when the pointer enters or leaves, which the border's colour
        // in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return {shapeSide, shapeSide}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(underMouse() ? Theme::strokeStrong() : Theme::stroke());
        painter.setBrush(isDown() ? Theme::panelRaised().lighter(130) : Theme::panelRaised());
        painter.drawRoundedRect(box, 10, 10);
        // In a tile of 64 the box runs from 1 to 63; the symbol takes 10 to 34 from the top and
        // the title 39 to 57, so they don't touch.
        drawSymbol(painter, symbol_, QRectF(box.center().x() - 12, box.top() + 9, 24, 24),
                   Theme::textPrimary());
        painter.setFont(Theme::micro());
        painter.setPen(Theme::textSecondary());
        painter.drawText(QRectF(box.left() + 2, box.top() + 38, box.width() - 4, 18),
                         Qt::AlignCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(box.width() - 4)));
    }

private:
    std::string symbol_;
};

QLabel* makeAddPanelLine(const QString& text, QWidget* parent) {
    auto* line = new QLabel(text, parent);
    line->setFont(Theme::caption());
    line->setWordWrap(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Theme::textTertiary());
    line->setPalette(palette);
    return line;
}

}  // namespace

// The editor is kept by reference and must outlive the panel.
AddPanel3D::AddPanel3D(ProjectEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = makeQuietScrollArea(this);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(addPanelPadding, addPanelPadding, addPanelPadding, addPanelPadding);
    column->setSpacing(10);

    column->addWidget(new SectionTitle(QStringLiteral("Shapes"), std::nullopt, content));
    auto* grid = new QGridLayout();
    grid->setSpacing(shapeGap);
    // The index is cast straight to the enum, so the values 0 to 15 must all be shapes and their
    // order is the order of the tiles. Index 6 lands in row 1, column 2, counted from zero.
    for (int i = 0; i < 16; ++i) {
        const auto primitive = static_cast<Primitive3D>(i);
        auto* tile = new ShapeTile3D(primitive, content);
        connect(tile, &QAbstractButton::clicked, this, [this, primitive] { addShape(primitive); });
        grid->addWidget(tile, i / shapeColumns, i % shapeColumns);
        shapes_.push_back(tile);
    }
    column->addLayout(grid);

    column->addWidget(new SectionTitle(QStringLiteral("3D text"), std::nullopt, content));
    text_ = makeRoundedField(QStringLiteral("Type a word"), content);
    text_->setAccessibleName(QStringLiteral("3D text"));
    connect(text_, &QLineEdit::returnPressed, this, [this] { addText(); });
    column->addWidget(text_);
    auto* addText = new QuietButton(QStringLiteral("Add 3D text"), content);
    addText->setSymbol("textformat");
    // The local button hides the method of the same name, hence the explicit this.
    connect(addText, &QAbstractButton::clicked, this, [this] { this->addText(); });
    addText_ = addText;
    column->addWidget(addText, 0, Qt::AlignLeft);

    // The box keeps its place in the column for good; only its contents are replaced.
    libraryBox_ = new QWidget(content);
    column->addWidget(libraryBox_);
    column->addStretch(1);
    // The content has its layout by now, as Qt asks before a widget is handed to a scroll area.
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    // The column's panel shows through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns the background filling of its widget on.
    content->setAutoFillBackground(false);

    connect(&editor_.getApp().getLibrary(), &MediaLibrary::assetsChanged, this,
            [this] { followLibrary(); });
    // The first fill; later ones come from the signal.
    followLibrary();
}

void AddPanel3D::addShape(Primitive3D primitive) {
    editor_.addObject3D(MeshSource::primitive(primitive));
}

void AddPanel3D::addText() {
    const QString typed = text_->text().trimmed();
    // Spaces alone add nothing and leave the field as it is; "  Hi " becomes "Hi".
    if (typed.isEmpty()) return;
    editor_.addObject3D(MeshSource::text(typed.toStdString(), std::string(textFont), textDepth));
    text_->clear();
}

void AddPanel3D::followLibrary() {
    // The library's part is made again whole: its tiles hold their assets by value.
    QLayout* old = libraryBox_->layout();
    // Only direct children are listed, because deleting one deletes its own children too; a
    // recursive list would hold pointers already freed.
    for (QWidget* child : libraryBox_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    // The old layout has to go before a new one is made, since a widget accepts only one. On the
    // first call it is null, and deleting null does nothing.
    delete old;
    // These lists still point to the widgets just deleted, so they are emptied before being filled
    // again.
    pictures_.clear();
    models_.clear();
    auto* box = new QVBoxLayout(libraryBox_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    const std::vector<Asset> assets = editor_.getApp().getLibrary().listVisibleAssets();

    box->addWidget(new SectionTitle(QStringLiteral("Your pictures"), std::nullopt, libraryBox_));
    auto* grid = new QGridLayout();
    grid->setSpacing(6);
    // Counts pictures only, so assets of other kinds leave no hole in the grid: the fifth picture
    // has count 4 and lands in row 1, column 1.
    int count = 0;
    for (const Asset& asset : assets) {
        if (asset.kind != AssetKind::image) continue;
        auto* tile = new PictureTile3D(editor_, asset, libraryBox_);
        tile->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(tile, count / 3, count % 3);
        pictures_.push_back(tile);
        ++count;
    }
    box->addLayout(grid);
    if (pictures_.empty())
        box->addWidget(makeAddPanelLine(
            QStringLiteral("Pictures you import show here, ready to be given depth."), libraryBox_));

    box->addWidget(new SectionTitle(QStringLiteral("Models"), std::nullopt, libraryBox_));
    for (const Asset& asset : assets) {
        if (asset.kind != AssetKind::model) continue;
        const QString name = QString::fromStdString(asset.name);
        auto* button = new QuietButton(name, libraryBox_);
        button->setSymbol("cube");
        // A long name is cut to the width of the shapes: the panel never widens for it.
        const QFontMetrics metrics(Theme::bodyMedium());
        // What the button needs besides its text, measured after the symbol is set so that it is
        // included. With a hint of 190 and a name of 150 the frame is 40, which leaves 274 - 40 =
        // 234 for the name.
        const int frame = button->sizeHint().width() - metrics.horizontalAdvance(name);
        button->setText(metrics.elidedText(name, Qt::ElideRight, widestModelButton - frame));
        button->setToolTip(name);
        button->setFocusPolicy(Qt::NoFocus);
        // Id and name are copied into the lambda, since the asset list is local to this call. The
        // object gets the full name, not the cut one.
        const Uuid id = asset.id;
        connect(button, &QAbstractButton::clicked, this,
                [this, id, modelName = asset.name] { editor_.addObject3D(MeshSource::model(id), modelName); });
        box->addWidget(button, 0, Qt::AlignLeft);
        models_.push_back(button);
    }
    if (models_.empty())
        box->addWidget(makeAddPanelLine(QStringLiteral("3D models you import show here."),
                                        libraryBox_));
    auto* capture = new QuietButton(QStringLiteral("Capture from Video…"), libraryBox_);
    capture->setSymbol("camera.viewfinder");
    capture->setAccessibleName(QStringLiteral("Capture from Video"));
    capture->setToolTip(QStringLiteral("Rebuild in 3D an object that turns in a video"));
    capture->setFocusPolicy(Qt::NoFocus);
    connect(capture, &QAbstractButton::clicked, this, [this] { openCaptureSheet(); });
    box->addWidget(capture, 0, Qt::AlignLeft);
    // Points to the new button after each rebuild; the one before was deleted with the box's other
    // children.
    capture_ = capture;
}

void AddPanel3D::openCaptureSheet() {
    // The sheet's parent is the window and not libraryBox_, so a library change that rebuilds the
    // box doesn't close it. It frees itself on closing, and show returns at once.
    auto* sheet = new CaptureSheet3D(editor_, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
}

}  // namespace pelmora

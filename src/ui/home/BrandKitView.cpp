/*
 * Builds the brand kit page once, then keeps its fields, pickers and rows in step with the
 * BrandStore and the MediaLibrary. An edit goes from a control to the store, and the page waits
 * for kitChanged or assetsChanged, which queue one refresh for a later turn of the event loop.
 * That refresh reads the kit anew, fills the fixed controls without sending edits back, and
 * rebuilds the colour and logo rows from scratch. The delay matters because the button or well
 * that sent an edit may be among the widgets the rebuild removes.
 */
#include "ui/home/BrandKitView.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "platform/ui/InterfaceFonts.h"
#include "state/BrandStore.h"
#include "state/MediaLibrary.h"
#include "ui/design/TextPresets.h"
#include "ui/home/HomeSectionView.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/RoundedField.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/kit/PagePicker.h"

namespace pelmora {

namespace {

// A string_view need not end in a zero, so the length is passed along with the pointer.
QString brandViewText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* makeBrandHeading(const QString& text, QWidget* parent) {
    return makeLabel(text, makeInterfaceFont(15, QFont::DemiBold), Theme::textPrimary(), parent);
}

// The font menu's families after "Default" (no font of the kit's own).
QComboBox* makeBrandFontPicker(const QString& name, QWidget* parent) {
    auto* picker = new PagePicker(parent);
    // One text serves as object name and accessible name; the constructor reads the latter back as
    // the caption above the picker.
    picker->setObjectName(name);
    picker->setAccessibleName(name);
    picker->setFixedWidth(240);
    // Row 0 stands for no font. Both showBrandFont and the constructor's pickedFont rely on that
    // position.
    picker->addItem(QStringLiteral("Default"));
    for (std::string_view family : fontFamilies()) picker->addItem(brandViewText(family));
    return picker;
}

// Selects the kit's font, or the first row when it has none. A family the menu does not list is
// appended, so the picker shows what the kit holds instead of falling back to Default; the added
// row stays for later refreshes.
void showBrandFont(QComboBox* picker, const std::optional<std::string>& font) {
    // Showing a value must not look like a pick, so the picker's signals are held back until the
    // function returns.
    const QSignalBlocker quiet(picker);
    if (!font) {
        picker->setCurrentIndex(0);
        return;
    }
    const QString family = QString::fromStdString(*font);
    if (picker->findText(family) < 0) picker->addItem(family);
    picker->setCurrentIndex(picker->findText(family));
}

// A logo's picture fitted into the tile's square, or a quiet placeholder when the library no
// longer holds it or its file does not read.
QPixmap makeLogoPicture(const std::optional<Asset>& asset, int side, qreal ratio) {
    // The pixmap has physical pixels while the painting below works in tile units: a side of 72 at
    // ratio 2 gives 144 by 144 pixels, addressed as 72 by 72.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(whiteAt(0.06));
    painter.drawRoundedRect(QRectF(0, 0, side, side), 10, 10);
    QImage picture;
    if (asset)
        if (const auto url = MediaLibrary::makeAssetURL(*asset)) {
            QImageReader reader(QString::fromStdString(url->string()));
            reader.setAutoTransform(true);
            // This is the size as stored, before the turn that setAutoTransform may apply. The
            // target is a square, so a turned picture still fits. A logo of 1440 by 720 at side 72
            // and ratio 2 is read as 144 by 72 pixels.
            const QSize size = reader.size();
            if (size.isValid() && !size.isEmpty())
                reader.setScaledSize(size.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio));
            picture = reader.read();
        }
    if (!picture.isNull()) {
        // Dividing by the ratio leads back to tile units for the centring: 144 by 72 pixels at
        // ratio 2 are shown as 72 by 36, starting 18 below the tile's top.
        const QSizeF shown = QSizeF(picture.size()) / ratio;
        painter.drawImage(QRectF((side - shown.width()) / 2, (side - shown.height()) / 2,
                                 shown.width(), shown.height()),
                          picture);
    } else {
        painter.setPen(Theme::textSecondary());
        painter.setFont(makeInterfaceFont(10));
        painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Missing\npicture"));
    }
    return pixmap;
}

}  // namespace

// Lays out one scrolling column: name, colours, fonts, logos, handle. Only the containers of the
// colour and logo rows are made here; their contents come from the refresh at the end, which uses
// the member widgets and so has to run after they are all set.
BrandKitView::BrandKitView(AppModel& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("brandKit");
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(36, 36, 36, 36);
    column->setSpacing(12);
    scroll->setWidget(body);
    // The home's sky shows through, as behind the other sections (setWidget turned it on).
    body->setAutoFillBackground(false);
    frame->addWidget(scroll);

    column->addWidget(makeLabel(QStringLiteral("Brand kit"), makeHomeTitleFont(),
                                Theme::textPrimary(), body));
    QLabel* lead = makeLabel(
        QStringLiteral("Your colors, fonts, logos and handle, ready in every project."),
        makeInterfaceFont(14), Theme::textSecondary(), body);
    lead->setWordWrap(true);
    column->addWidget(lead);
    column->addSpacing(10);

    // Adds the heading, the field and the gap below in one go, so that Name and Handle look alike;
    // the heading is also the field's accessible name.
    const auto addField = [&](const QString& heading, const QString& placeholder,
                              const char* object) {
        column->addWidget(makeBrandHeading(heading, body));
        QLineEdit* field = makeRoundedField(placeholder, body);
        field->setObjectName(object);
        field->setAccessibleName(heading);
        field->setMaximumWidth(360);
        column->addWidget(field);
        column->addSpacing(8);
        return field;
    };
    // The handlers below capture this reference, so the store has to outlive the view.
    BrandStore& brand = app_.getBrand();
    name_ = addField(QStringLiteral("Name"), QStringLiteral("Brand name"), "brandName");
    // The name is kept exactly as typed, blanks included.
    connect(name_, &QLineEdit::textEdited, this, [&brand](const QString& text) {
        brand.updateKit([name = text.toStdString()](BrandKit& kit) { kit.name = name; });
    });

    column->addWidget(makeBrandHeading(QStringLiteral("Colors"), body));
    colorRow_ = new QWidget(body);
    colorLayout_ = new QHBoxLayout(colorRow_);
    colorLayout_->setContentsMargins(0, 0, 0, 0);
    colorLayout_->setSpacing(6);
    column->addWidget(colorRow_);
    auto* adding = new QHBoxLayout;
    adding->setSpacing(8);
    colorText_ = makeRoundedField(QStringLiteral("#RRGGBB"), body);
    colorText_->setObjectName("brandColorText");
    colorText_->setAccessibleName(QStringLiteral("New color"));
    colorText_->setFixedWidth(140);
    adding->addWidget(colorText_);
    auto* add = new QuietButton(QStringLiteral("Add color"), body);
    add->setSymbol("plus");
    add->setObjectName("brandAddColor");
    addColor_ = add;
    adding->addWidget(add);
    colorNote_ = makeLabel({}, makeInterfaceFont(12), Theme::textSecondary(), body);
    adding->addWidget(colorNote_);
    adding->addStretch();
    column->addLayout(adding);
    connect(add, &QAbstractButton::clicked, this, &BrandKitView::addTypedColor);
    connect(colorText_, &QLineEdit::returnPressed, this, &BrandKitView::addTypedColor);
    column->addSpacing(8);

    column->addWidget(makeBrandHeading(QStringLiteral("Fonts"), body));
    auto* fonts = new QHBoxLayout;
    fonts->setSpacing(12);
    heading_ = makeBrandFontPicker(QStringLiteral("Heading font"), body);
    body_ = makeBrandFontPicker(QStringLiteral("Body font"), body);
    for (QComboBox* picker : {heading_, body_}) {
        auto* pair = new QVBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(makeLabel(picker->accessibleName(), makeInterfaceFont(12),
                                  Theme::textSecondary(), body));
        pair->addWidget(picker);
        fonts->addLayout(pair);
    }
    fonts->addStretch();
    column->addLayout(fonts);
    // Turns a picker's row into the store's value: row 0, and -1 for no row at all, give no font;
    // a higher row gives its text as the family.
    const auto pickedFont = [](QComboBox* picker, int index) -> std::optional<std::string> {
        if (index <= 0) return std::nullopt;
        return picker->itemText(index).toStdString();
    };
    // activated is sent for a user's pick only, also when the same row is picked again, and not
    // when showBrandFont sets the row.
    connect(heading_, &QComboBox::activated, this, [this, &brand, pickedFont](int index) {
        brand.setHeadingFont(pickedFont(heading_, index));
    });
    connect(body_, &QComboBox::activated, this, [this, &brand, pickedFont](int index) {
        brand.setBodyFont(pickedFont(body_, index));
    });
    column->addSpacing(8);

    column->addWidget(makeBrandHeading(QStringLiteral("Logos"), body));
    logoRow_ = new QWidget(body);
    logoLayout_ = new QHBoxLayout(logoRow_);
    logoLayout_->setContentsMargins(0, 0, 0, 0);
    logoLayout_->setSpacing(10);
    column->addWidget(logoRow_);
    noLogos_ = makeLabel(QStringLiteral("No logos yet. Add one from your media."),
                         makeInterfaceFont(12), Theme::textSecondary(), body);
    column->addWidget(noLogos_);
    logoPicker_ = new PagePicker(body);
    logoPicker_->setObjectName("brandLogoPicker");
    logoPicker_->setAccessibleName(QStringLiteral("Add a logo"));
    logoPicker_->setFixedWidth(280);
    column->addWidget(logoPicker_);
    connect(logoPicker_, &QComboBox::activated, this, [this, &brand](int index) {
        // The first row is a prompt and carries no identifier, which is why a failed parse is
        // passed over in silence.
        const std::optional<Uuid> id =
            Uuid::parse(logoPicker_->itemData(index).toString().toStdString());
        if (!id) return;
        // The asset is looked up afresh, since it may have left the library after the list was
        // filled.
        if (const std::optional<Asset> asset = app_.getLibrary().findAsset(*id))
            brand.addLogos({*asset});
    });
    column->addSpacing(8);

    handle_ = addField(QStringLiteral("Handle"), QStringLiteral("@yourhandle"), "brandHandle");
    connect(handle_, &QLineEdit::textEdited, this,
            [&brand](const QString& text) { brand.setHandle(text.toStdString()); });
    column->addStretch(1);

    // The kit decides which logos are shown and the library supplies their names and pictures, so
    // a change in either leads to the same refresh.
    connect(&brand, &BrandStore::kitChanged, this, &BrandKitView::scheduleRefresh);
    connect(&app_.getLibrary(), &MediaLibrary::assetsChanged, this,
            &BrandKitView::scheduleRefresh);
    refresh();
}

// Folds a burst of changes into one refresh: the first call sets the flag and starts a zero timer,
// and further calls return until it has fired. If kitChanged and assetsChanged both arrive within
// one event, the rows are rebuilt once.
void BrandKitView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    // With the view as the timer's context, the callback is dropped if the view is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a change arriving during it queues another one.
        refreshQueued_ = false;
        refresh();
    });
}

void BrandKitView::refresh() {
    const BrandKit kit = app_.getBrand().getKit();
    // A field being typed into already holds what the store was given.
    const QString name = QString::fromStdString(kit.name);
    // setText moves the cursor to the end, so it is called only when the texts differ.
    if (name_->text() != name) name_->setText(name);
    // A kit without a handle looks the same here as one whose handle is empty.
    const QString handle = QString::fromStdString(kit.handle.value_or(""));
    if (handle_->text() != handle) handle_->setText(handle);
    showBrandFont(heading_, kit.headingFont);
    showBrandFont(body_, kit.bodyFont);
    showColors();
    showLogos();
}

// Replaces the whole row instead of matching old cells to new ones, so that the position held by
// each callback agrees with the kit as just read.
void BrandKitView::showColors() {
    const std::vector<RGBA> colors = app_.getBrand().getKit().colors;
    // The direct children are the cells, and their wells and buttons go with them. They are hidden
    // at once because deleteLater frees them only back in the event loop.
    for (QWidget* old : colorRow_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    // These lists hold plain pointers to widgets now due for deletion, so they are emptied before
    // the row is filled again.
    wells_.clear();
    colorRemovers_.clear();
    while (colorLayout_->count() > 0) delete colorLayout_->takeAt(0);
    BrandStore& brand = app_.getBrand();
    for (std::size_t position = 0; position < colors.size(); ++position) {
        auto* cell = new QWidget(colorRow_);
        auto* stack = new QVBoxLayout(cell);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto* well = new ColorWell(
            colors[position],
            [&brand, position](RGBA color) {
                // The position dates from the last rebuild, and the kit may have shrunk since:
                // with three colours and one just removed, position 2 is out of range and the edit
                // is dropped.
                if (position < brand.getKit().colors.size()) brand.setColor(position, color);
            },
            false, cell);
        // Names count from 1 and positions from 0, so position 0 reads as "Brand color 1".
        well->setAccessibleName(QStringLiteral("Brand color %1").arg(position + 1));
        well->setToolTip(QString::fromStdString("Brand color " + colors[position].makeHexString()));
        well->setFixedSize(32, 32);
        stack->addWidget(well, 0, Qt::AlignHCenter);
        auto* remove = new IconButton(
            "xmark", QStringLiteral("Remove color"),
            [&brand, position] {
                if (position < brand.getKit().colors.size()) brand.removeColor(position);
            },
            cell);
        remove->setAccessibleName(QStringLiteral("Remove color %1").arg(position + 1));
        stack->addWidget(remove, 0, Qt::AlignHCenter);
        colorLayout_->addWidget(cell);
        cell->show();
        wells_.push_back(well);
        colorRemovers_.push_back(remove);
    }
    colorLayout_->addStretch();
    // Setting the note at each rebuild also wipes the hint that addTypedColor leaves after a text
    // it could not read.
    colorNote_->setText(colors.size() >= BrandStore::maxColors
                            ? QStringLiteral("A kit keeps 12 colors.")
                            : QString());
}

// Rebuilds the tiles from the kit's identifiers and refills the picker with the pictures that can
// still be added. An identifier the library no longer finds still gets a tile, so a lost logo can
// be seen and removed.
void BrandKitView::showLogos() {
    const BrandKit kit = app_.getBrand().getKit();
    const MediaLibrary& library = app_.getLibrary();
    for (QWidget* old : logoRow_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    logoTiles_.clear();
    logoRemovers_.clear();
    while (logoLayout_->count() > 0) delete logoLayout_->takeAt(0);
    const qreal ratio = devicePixelRatioF();
    for (const Uuid& id : kit.logos) {
        const std::optional<Asset> asset = library.findAsset(id);
        auto* tile = new QWidget(logoRow_);
        tile->setObjectName("brandLogo");
        auto* stack = new QVBoxLayout(tile);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        auto* picture = new QLabel(tile);
        picture->setPixmap(makeLogoPicture(asset, logoSide, ratio));
        picture->setFixedSize(logoSide, logoSide);
        stack->addWidget(picture, 0, Qt::AlignHCenter);
        const QString name = asset ? QString::fromStdString(asset->name) : QStringLiteral("Missing");
        QLabel* label = makeLabel(name, makeInterfaceFont(11), Theme::textSecondary(), tile);
        label->setFixedWidth(logoSide + 20);
        label->setAlignment(Qt::AlignHCenter);
        stack->addWidget(label, 0, Qt::AlignHCenter);
        // The button passes the identifier and not a position, so it hits the right logo even if
        // the kit's list has changed since the rebuild.
        auto* remove = new IconButton("xmark", QStringLiteral("Remove logo"),
                                      [this, id] { removeLogo(id); }, tile);
        remove->setAccessibleName(QStringLiteral("Remove logo ") + name);
        stack->addWidget(remove, 0, Qt::AlignHCenter);
        logoLayout_->addWidget(tile);
        tile->show();
        logoTiles_.push_back(tile);
        logoRemovers_.push_back(remove);
    }
    logoLayout_->addStretch();
    logoRow_->setVisible(!kit.logos.empty());
    noLogos_->setVisible(kit.logos.empty());

    // Emptying and refilling the list moves its current row; none of that may go out as a signal.
    const QSignalBlocker quiet(logoPicker_);
    logoPicker_->clear();
    logoPicker_->addItem(QStringLiteral("Add a logo from your media…"));
    for (const Asset& asset : library.listVisibleAssets()) {
        if (asset.kind != AssetKind::image) continue;
        // A picture that is already a logo is left out, so the list does not offer it a second
        // time.
        if (std::find(kit.logos.begin(), kit.logos.end(), asset.id) != kit.logos.end()) continue;
        logoPicker_->addItem(QString::fromStdString(asset.name),
                             QString::fromStdString(asset.id.toString()));
    }
    logoPicker_->setCurrentIndex(0);
    // The prompt alone makes a count of 1, so the picker is enabled from the first real picture
    // on.
    logoPicker_->setEnabled(logoPicker_->count() > 1);
}

// A text that does not parse changes only the note and stays in the field to be corrected.
// Otherwise the colour goes to the store and the field is emptied; the new well comes with the
// queued refresh.
void BrandKitView::addTypedColor() {
    const std::optional<RGBA> color = RGBA::parseHex(colorText_->text().toStdString());
    if (!color) {
        colorNote_->setText(QStringLiteral("Type a color as #RRGGBB."));
        return;
    }
    app_.getBrand().addColors({*color});
    colorText_->clear();
}

// The edit holds its own copy of the identifier, since the kit's list is altered while its entries
// are compared with it.
void BrandKitView::removeLogo(const Uuid& id) {
    // Every entry of the identifier goes: a kit written by hand may list a logo twice.
    app_.getBrand().updateKit([id](BrandKit& kit) { std::erase(kit.logos, id); });
}

}  // namespace pelmora

/*
 * Keeps two window-modal dialogs in step with two requests in the application model. A change
 * signal runs follow, which drops the current dialog and, if a request is pending, has present
 * build a new one. Closing that dialog emits finished, whose handler clears the request. The
 * dialog pointer is emptied before its dialog is closed or its request is cleared, so neither path
 * acts twice on one sheet.
 */
#include "ui/shell/SheetHost.h"

#include <QDialog>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {

SheetHost::SheetHost(AppModel& app, QWidget* window, std::function<Content()> transcript,
                     std::function<Content()> carousel)
    : QObject(window),
      app_(app),
      window_(window),
      transcriptContent_(std::move(transcript)),
      carouselContent_(std::move(carousel)) {
    connect(&app_, &AppModel::transcriptRequestChanged, this, [this] { follow(Kind::transcript); });
    connect(&app_, &AppModel::carouselRequestChanged, this, [this] { follow(Kind::carousel); });
    // Requests set before this host existed sent no signal to it, so both are checked once here.
    follow(Kind::transcript);
    follow(Kind::carousel);
}

void SheetHost::follow(Kind kind) {
    QPointer<QDialog>& sheet = kind == Kind::transcript ? transcript_ : carousel_;
    const bool requested = kind == Kind::transcript ? app_.getTranscriptRequest().has_value()
                                                    : app_.getCarouselRequest().has_value();
    // A new request replaces the sheet of the one before.
    if (sheet) {
        QDialog* old = sheet;
        sheet = nullptr;
        // close() emits finished, and its handler would set the request to none, wiping out the
        // new request that led here; disconnecting first keeps it.
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!requested) return;
    const UnbuiltView view =
        kind == Kind::transcript ? UnbuiltView::transcriptSheet : UnbuiltView::carouselSheet;
    const Content content = kind == Kind::transcript ? transcriptContent_() : carouselContent_();
    // A maker may return an empty Content. Calling that in present would throw, so the request
    // ends here instead.
    if (UnbuiltViews::answer(app_, view) || !content) {
        if (kind == Kind::transcript)
            app_.setTranscriptRequest(std::nullopt);
        else
            app_.setCarouselRequest(std::nullopt);
        return;
    }
    sheet = present(kind, content);
}

QDialog* SheetHost::present(Kind kind, const Content& content) {
    auto* dialog = new QDialog(window_);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setObjectName(kind == Kind::transcript ? "transcriptSheet" : "carouselSheet");
    auto* layout = new QVBoxLayout(dialog);
    // The content is the whole sheet, edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the dialog to its content's size hint, so the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content(dialog));
    connect(dialog, &QDialog::finished, this, [this, kind, dialog] {
        QPointer<QDialog>& sheet = kind == Kind::transcript ? transcript_ : carousel_;
        if (sheet != dialog) return;
        sheet = nullptr;
        dialog->deleteLater();
        if (kind == Kind::transcript)
            app_.setTranscriptRequest(std::nullopt);
        else
            app_.setCarouselRequest(std::nullopt);
    });
    // open() returns at once, so follow can store the pointer while the sheet is up.
    dialog->open();
    return dialog;
}

}  // namespace pelmora

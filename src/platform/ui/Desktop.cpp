/*
 * Keeps the table of desktop actions in force, which the header's inline wrappers call, and builds
 * the default one. Reveals go to a file manager on the session bus, or open a folder through the
 * default handler when none is registered there. Panels and questions are window-modal Qt dialogs
 * that do not block: the call returns at once, and the dialog's finished signal later carries the
 * answer to the caller's callback, after the asking window has been activated again. The table is
 * a plain static without a lock, so replacing it and calling through it belong on the same thread.
 */
#include "platform/ui/Desktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QClipboard>
#include <QDesktopServices>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include "platform/ui/FileManagerAvailability.h"

namespace pelmora::Desktop {
namespace {

// Built from systemSeams() on first use. seams() and replaceSeams() both work on this one object,
// so a replacement takes effect for the next call through any wrapper.
DesktopSeams& current() {
    static DesktopSeams seams = systemSeams();
    return seams;
}

// Answers true once the message is queued: send() does not wait for a reply, so true does not say
// that a window appeared. False tells the caller to use its fallback.
bool callFileManager(const char* method, const std::filesystem::path& item) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // Only a service that already has an owner on the bus counts. The order matters, as
    // interface() can be null without a connection.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(service).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, "/org/freedesktop/FileManager1",
                                                       service, method);
    // Both methods take a list of URLs, hence the list of one, and then a startup id, left empty
    // here.
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(item.string())).toString()}
         << QString();
    return bus.send(call);
}

// A closed panel hands the keys back to the window that asked for it: without a window manager
// to do it, the keys would go nowhere and no shortcut of the window would fire.
void giveBackKeys(const QPointer<QWidget>& owner) {
    // The pointer clears itself when the owner is destroyed while the panel is still open.
    if (!owner) return;
    QWidget* window = owner->window();
    // A window hidden in the meantime is left alone.
    if (window->isVisible()) window->activateWindow();
}

}  // namespace

// A reference to the live table, not a snapshot: after replaceSeams() it shows the new functions.
const DesktopSeams& seams() { return current(); }

// The reveal is tried in every case, and the check afterwards only decides whether to add the
// text. An override of the check therefore changes what is told, not what is opened. `tell` may be
// empty.
void revealItemOrTell(const std::filesystem::path& item,
                      const std::function<void(const std::string& text)>& tell) {
    revealItem(item);
    if (tell && !FileManagerAvailability::canRevealFiles())
        tell(std::string(FileManagerAvailability::noFileManagerText) + item.string());
}

// Pass the answer back in to restore the earlier table. The wrappers call their function without
// testing it, and an empty std::function throws when called, so a caller that replaces one seam
// should start from a filled table.
DesktopSeams replaceSeams(DesktopSeams seams) {
    DesktopSeams before = std::move(current());
    current() = std::move(seams);
    return before;
}

// The lambdas capture nothing, so each call gives an independent table that can be copied or kept
// freely.
DesktopSeams systemSeams() {
    DesktopSeams seams;
    seams.openURL = [](const std::string& url) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    };
    seams.revealFolder = [](const std::filesystem::path& folder) {
        if (!callFileManager("ShowFolders", folder))
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    };
    seams.revealItem = [](const std::filesystem::path& item) {
        // Without a file manager on the bus, the folder holding the item opens.
        if (!callFileManager("ShowItems", item))
            QDesktopServices::openUrl(QUrl::fromLocalFile(
                QString::fromStdString(item.parent_path().string())));
    };
    // `done` runs for a cancelled panel too, with no path, so the caller can end its waiting state
    // there. `request` is read only before the call returns; the finished handler holds copies of
    // what it needs.
    seams.chooseSaveFile = [](QWidget* parent, const SavePanelRequest& request,
                              std::function<void(std::optional<std::filesystem::path>)> done) {
        auto* dialog = new QFileDialog(parent, QString::fromStdString(request.title));
        // Closing only schedules the deletion, so the finished handler can still read the
        // selection from the dialog.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        QStringList filters;
        for (const auto& filter : request.filters) filters << QString::fromStdString(filter);
        if (!filters.isEmpty()) dialog->setNameFilters(filters);
        dialog->selectFile(QString::fromStdString(request.suggestedName));
        QObject::connect(dialog, &QFileDialog::finished, dialog,
                         [dialog, done, owner = QPointer<QWidget>(parent)](int result) {
            // Comes before `done`, so that a panel opened from `done` keeps the keys instead of
            // losing them to the owner.
            giveBackKeys(owner);
            std::optional<std::filesystem::path> chosen;
            if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
                chosen = dialog->selectedFiles().front().toStdString();
            done(std::move(chosen));
        });
        dialog->open();
    };
    // `filesAndFolders` wins over `directories` when both are set, and plain files are the
    // remaining case. A cancelled panel answers an empty list.
    seams.chooseFiles = [](QWidget* parent, const OpenPanelRequest& request,
                           std::function<void(std::vector<std::filesystem::path>)> done) {
        auto* dialog = new QFileDialog(parent, QString::fromStdString(request.title));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        if (request.filesAndFolders) {
            // The desktop's own panels choose files or folders, not both: Qt's own dialog in
            // folder mode lists files too, and its views take several of either.
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            // Has to stand between its neighbours: the option above makes Qt build the views, and
            // setting the mode resets their selection mode, which the loop below then changes.
            dialog->setFileMode(QFileDialog::Directory);
            for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
                view->setSelectionMode(request.multiple ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection);
        } else if (request.directories) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
        } else {
            dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles
                                                 : QFileDialog::ExistingFile);
        }
        if (!request.prompt.empty())
            dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
        QStringList filters;
        for (const auto& filter : request.filters) filters << QString::fromStdString(filter);
        if (!filters.isEmpty()) dialog->setNameFilters(filters);
        QObject::connect(dialog, &QFileDialog::finished, dialog,
                         [dialog, done, owner = QPointer<QWidget>(parent)](int result) {
            giveBackKeys(owner);
            std::vector<std::filesystem::path> chosen;
            // The list stays empty unless the panel was accepted, whatever was highlighted when it
            // closed.
            if (result == QDialog::Accepted)
                for (const QString& file : dialog->selectedFiles())
                    chosen.emplace_back(file.toStdString());
            done(std::move(chosen));
        });
        dialog->open();
    };
    // Answers true only for a click on the accepting button or its key press; Cancel, Escape and
    // closing the box all answer false.
    seams.ask = [](QWidget* parent, const QuestionRequest& request,
                   std::function<void(bool)> done) {
        auto* box = new QMessageBox(parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->setText(QString::fromStdString(request.text));
        QPushButton* accept =
            box->addButton(QString::fromStdString(request.acceptLabel), QMessageBox::AcceptRole);
        // Also gives Escape and the window's close button a button to stand for.
        box->addButton(QMessageBox::Cancel);
        // Enter accepts.
        box->setDefaultButton(accept);
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, accept, done, owner = QPointer<QWidget>(parent)] {
                             giveBackKeys(owner);
                             // Compares the button itself because the result code of a box with
                             // custom buttons is an opaque value.
                             done(box->clickedButton() == accept);
                         });
        box->open();
    };
    seams.copyText = [](const std::string& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(text));
    };
    return seams;
}

}  // namespace pelmora::Desktop

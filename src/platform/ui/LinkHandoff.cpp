/*
 * Passes links between two processes over a local socket, one line per connection. The sender
 * writes a link and waits for a short confirmation; the receiver checks the peer's user, reads up
 * to the line break, confirms and then emits the link. Both ends must use the same socket path,
 * which is derived from the data folder.
 */
#include "platform/ui/LinkHandoff.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace pelmora {
namespace {

// Written by accept() and compared by forward(), which reads until the line break, so the break
// has to stay.
constexpr char answer[] = "ok\n";

// The user id of the process at the other end of a local socket, or -1.
long peerUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
        0)
        return -1;
    return static_cast<long>(credentials.uid);
}

}  // namespace

LinkReceiver::LinkReceiver(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) accept(socket);
    });
}

LinkReceiver::~LinkReceiver() = default;

bool LinkReceiver::isListening() const { return server_->isListening(); }

// Calling it again while listening is harmless. The probe blocks for up to half a second.
bool LinkReceiver::listen() {
    if (server_->isListening()) return true;
    // Listening would take the name over even from a live process: ask first. A socket file
    // nobody answers on is left over from an earlier run.
    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(500)) return false;
    QLocalServer::removeServer(path_);
    return server_->listen(path_);
}

void LinkReceiver::accept(QLocalSocket* socket) {
    // The socket would otherwise belong to the server; the receiver owns it until it disconnects.
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A failed lookup gives -1, which matches no user, so it is turned away as well.
    if (peerUser(socket->socketDescriptor()) != static_cast<long>(::getuid())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    // Started once and not restarted by incoming data, so it bounds the whole connection. As a
    // child of the socket, the timer goes with it.
    idle->start(idleLimitMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // Whatever follows the first line is thrown away, so a connection yields one link at most.
        if (socket->property("pelmoraDone").toBool()) {
            socket->readAll();
            return;
        }
        // Peeking leaves a partial line in the buffer for the next readyRead. The extra byte makes
        // room for the break: 8192 bytes and a break pass, 8193 bytes without one are dropped.
        const QByteArray seen = socket->peek(maxLineBytes + 1);
        const qsizetype end = seen.indexOf('\n');
        if (end < 0) {
            if (seen.size() > maxLineBytes) socket->abort();
            return;
        }
        const QByteArray line = socket->read(end + 1).chopped(1);
        socket->setProperty("pelmoraDone", true);
        // Confirms before emitting, so the sender does not wait for whatever the slots do with the
        // link.
        socket->write(answer);
        socket->flush();
        socket->disconnectFromServer();
        emit linkReceived(QString::fromUtf8(line));
    });
}

namespace LinkHandoff {

QString socketPathFor(const std::filesystem::path& dataFolder) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    // Normalising makes "/a/./b" and "/a/b" share a socket. It works on the text alone, so a
    // symbolic link to the folder gives another name. Sixteen hex digits keep the path short, as
    // socket paths have a small length limit.
    const QByteArray key = QCryptographicHash::hash(
        QByteArray::fromStdString(dataFolder.lexically_normal().string()),
        QCryptographicHash::Sha256);
    return QDir(folder).filePath("pelmora-" + QString::fromLatin1(key.toHex().left(16)) + ".sock");
}

// An empty list answers delivered without connecting. On refused, links earlier in the list may
// already have arrived.
Handoff forward(const QString& socketPath, const QStringList& links, int timeoutMs) {
    bool first = true;
    for (const QString& link : links) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        // Only a failure on the first link means nobody listens; later on, a process has already
        // answered.
        if (!socket.waitForConnected(timeoutMs))
            return first ? Handoff::noListener : Handoff::refused;
        first = false;
        QByteArray line = link.toUtf8();
        // A break inside the link would end the line early: "a", break, "b" is sent as "a%0Ab".
        line.replace('\n', "%0A");
        socket.write(line + '\n');
        if (!socket.waitForBytesWritten(timeoutMs)) return Handoff::refused;
        QByteArray reply;
        // The time-out applies to each wait, not to the whole exchange.
        while (!reply.contains('\n') && socket.waitForReadyRead(timeoutMs))
            reply += socket.readAll();
        if (!reply.startsWith(answer)) return Handoff::refused;
    }
    return Handoff::delivered;
}

}  // namespace LinkHandoff

}  // namespace pelmora

#pragma once
// Links opened while Pelmora runs reach the running process: the desktop starts a second
// process with the link, which hands it over a local socket and exits. The socket lives in the
// user's runtime folder, is named after the data folder (one running process per data folder),
// answers only processes of the same user, and takes one line of at most 8 KiB per connection.

#include <filesystem>

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace pelmora {

class LinkReceiver : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxLineBytes = 8 * 1024;
    // How long a connection may stay silent before it is dropped.
    static constexpr int idleLimitMs = 5000;

    explicit LinkReceiver(QString socketPath, QObject* parent = nullptr);
    ~LinkReceiver() override;

    // Listens, replacing a socket file that no process answers any more. False when another
    // process listens there already, or the socket cannot be made.
    bool listen();
    bool isListening() const;
    const QString& socketPath() const { return path_; }

signals:
    // One line a process of this user sent, without its line break.
    void linkReceived(const QString& link);

private:
    void accept(QLocalSocket* socket);

    QString path_;
    QLocalServer* server_;
};

namespace LinkHandoff {

// The socket of the process that runs on this data folder.
QString socketPathFor(const std::filesystem::path& dataFolder);

enum class Handoff {
    delivered,   // every link reached the running process
    noListener,  // no process listens: this one is the first
    refused,     // a process listens but did not confirm (a line too long, a time-out)
};

// Sends each link, one connection each, to the process listening on the socket and waits for
// it to confirm.
Handoff forward(const QString& socketPath, const QStringList& links, int timeoutMs = 3000);

}  // namespace LinkHandoff

}  // namespace pelmora

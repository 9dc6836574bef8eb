#include "app/instance_lock.h"

#include "platform/failure.h"
#include "platform/notice.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace velkin {

namespace {

constexpr int answerTimeoutMs = 10000;

[[noreturn]] void fail(const std::string& what) {
    throw PlatformError(what);
}

// -1, said on standard error, when the folder cannot be used.
int openLock(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        reportNotice("cannot open " + path.toStdString() + " (" + std::strerror(errno) + ")");
    }
    return fd;
}

void lock(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            fail(std::string("cannot lock the start lock: ") + std::strerror(errno));
        }
    }
}

bool tryLock(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void unlock(int fd) {
    ::flock(fd, LOCK_UN);
}

// Only while holding the life lock: a socket file left by a program that died is ours to
// replace.
std::unique_ptr<QLocalServer> listenAt(const QString& path) {
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        fail("cannot listen at " + path.toStdString() + ": " + server->errorString().toStdString());
    }
    return server;
}

enum class Answer { Raised, Ending };

// Nothing when the program at the other end does not answer (it is between its end and its
// exit).
std::optional<Answer> askToActivate(QLocalSocket& socket) {
    socket.write("activate\n");
    if (!socket.waitForBytesWritten(answerTimeoutMs)) {
        return std::nullopt;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answerTimeoutMs)) {
            return std::nullopt;
        }
    }
    return socket.readLine().trimmed() == "raised" ? Answer::Raised : Answer::Ending;
}

} // namespace

RuntimeFolderInstance::RuntimeFolderInstance(int lifeLock, int startLock,
                                             std::unique_ptr<QLocalServer> server)
    : lifeLock_(lifeLock), startLock_(startLock), server_(std::move(server)) {
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
            answer(socket);
        }
    });
}

RuntimeFolderInstance::~RuntimeFolderInstance() {
    server_.reset();
    ::close(lifeLock_);
    ::close(startLock_);
}

void RuntimeFolderInstance::ending() {
    if (ending_) {
        return;
    }
    ending_ = true;
    // Held until the process has gone. A start holds it only for a moment.
    lock(startLock_);
}

void RuntimeFolderInstance::answer(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        return;
    }
    socket->readLine();
    socket->write(ending_ ? "ending\n" : "raised\n");
    socket->flush();
    socket->disconnectFromServer();
    if (!ending_) {
        emit activationRequested();
    }
}

std::optional<SingleInstance::Claim> claimInRuntimeFolder() {
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    if (!folder.startsWith('/')) {
        return std::nullopt;
    }
    const QString socketPath = QFile::decodeName(folder + "/velkin-mixer.socket");
    const int startLock = openLock(folder + "/velkin-mixer.start.lock");
    const int lifeLock = startLock < 0 ? -1 : openLock(folder + "/velkin-mixer.lock");
    if (lifeLock < 0) {
        if (startLock >= 0) {
            ::close(startLock);
        }
        return std::nullopt;
    }
    lock(startLock);
    for (int round = 0; round < 5; ++round) {
        if (tryLock(lifeLock)) {
            auto server = listenAt(socketPath);
            unlock(startLock);
            return SingleInstance::Claim{
                std::make_unique<RuntimeFolderInstance>(lifeLock, startLock, std::move(server)),
                false};
        }
        // The program that holds the life lock has its socket open: it opened it before it
        // let go of the start lock, which we hold now.
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        const bool connected = socket.waitForConnected(answerTimeoutMs);
        unlock(startLock);
        const std::optional<Answer> answer = connected ? askToActivate(socket) : std::nullopt;
        if (answer == Answer::Raised) {
            ::close(lifeLock);
            ::close(startLock);
            return SingleInstance::Claim{nullptr, true};
        }
        // It is ending and holds the start lock until it has gone.
        lock(startLock);
    }
    ::close(lifeLock);
    ::close(startLock);
    fail("the program that is running already does not answer at " + socketPath.toStdString());
}

} // namespace velkin

#include "app/startup/single_instance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include "app/qt_text.h"
#include "common/log.h"
#include "common/paths.h"

namespace vidorel::app {
namespace {

constexpr const char* LOCK_FILE = ".vidorel.instance.lock";
constexpr int SOCKET_WAIT_MS = 1000;
constexpr char RAISE_REQUEST[] = "raise\n";

std::filesystem::path canonical_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(folder, ec);
  return ec ? folder : canonical;
}

}  // namespace

SingleInstance::SingleInstance(const std::filesystem::path& data_folder, QObject* parent)
    : QObject(parent),
      name_(server_name(data_folder)),
      lock_(qt(common::path_utf8(canonical_folder(data_folder) / LOCK_FILE))) {
  // Only a live owner keeps the folder; a lock left by a crash is taken over.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::server_name(const std::filesystem::path& data_folder) {
  // A hash keeps the name short and free of separators on every system.
  const QByteArray key = QCryptographicHash::hash(
      qt(common::path_utf8(canonical_folder(data_folder))).toUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("vidorel-") + QString::fromLatin1(key.toHex().left(24));
}

bool SingleInstance::claim() {
  if (!lock_.tryLock(0)) {
    ask_first_to_raise();
    return false;
  }
  // A socket left by a program that died would refuse the name.
  QLocalServer::removeServer(name_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_))
    common::log_debug("Single-instance socket not listening: " + utf8(server_->errorString()));
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      // Any word from a later start means the same: show the window.
      emit raise_requested();
    }
  });
  return true;
}

void SingleInstance::ask_first_to_raise() {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(SOCKET_WAIT_MS)) return;
  socket.write(RAISE_REQUEST);
  socket.waitForBytesWritten(SOCKET_WAIT_MS);
  socket.disconnectFromServer();
}

}  // namespace vidorel::app

#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>

class QLocalServer;

namespace vidorel::app {

// One program per data folder: the first start holds a lock file in the
// folder and listens on a local socket named after the folder's path; a later
// start with the same folder asks it to raise its window and ends. Keyed to
// the folder, so a program run on another folder (the demo's) never reaches
// the user's window.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(const std::filesystem::path& data_folder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this start is the first and now listens; false when another
  // program holds the folder, after asking it to raise its window.
  bool claim();

  // The local socket's name for a data folder.
  static QString server_name(const std::filesystem::path& data_folder);

 signals:
  // A later start asked for the window.
  void raise_requested();

 private:
  void ask_first_to_raise();

  QString name_;
  QLockFile lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace vidorel::app

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "downloads/direct_download.h"
#include "folders/batch_interaction.h"

namespace vidorel::app {

// What the interface thread does with each report of background work.
struct InterfaceHandlers {
  std::function<void(const QString& line)> log;
  std::function<void(int value, int maximum)> progress;
  std::function<folders::Answer(const QString& title, const QString& text)> ask;
  std::function<void(const QString& title, const QString& text)> error;
  std::function<void(const QString& title, const QString& text)> info;
};

// Carries a worker's reports to the interface thread: log lines and progress
// are queued; questions and message boxes wait until the user has answered.
// Called on the interface thread itself, every handler runs directly.
class GuiInteraction : public folders::BatchInteraction {
 public:
  GuiInteraction(QObject* interface_object, InterfaceHandlers handlers);

  void log(std::string_view line) override;
  void progress(int value, int maximum) override;
  folders::Answer ask(std::string_view title, std::string_view text) override;
  void error(std::string_view title, std::string_view text) override;
  void info(std::string_view title, std::string_view text);

  // The same reports in the shape the downloads take.
  downloads::DownloadReporter download_reporter();

 private:
  void post(std::function<void()> call, bool wait);

  QPointer<QObject> target_;
  InterfaceHandlers handlers_;
};

}  // namespace vidorel::app

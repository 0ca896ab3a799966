#include "app/main_window/gui_interaction.h"

#include <utility>

#include "app/qt_text.h"
#include "app/qt_thread.h"

namespace vidorel::app {

GuiInteraction::GuiInteraction(QObject* interface_object, InterfaceHandlers handlers)
    : target_(interface_object), handlers_(std::move(handlers)) {}

void GuiInteraction::post(std::function<void()> call, bool wait) {
  run_on_thread_of(target_.data(), std::move(call), wait);
}

void GuiInteraction::log(std::string_view line) {
  if (!handlers_.log) return;
  // The call may run after this function has returned, so it owns a copy of the handler and of the
  // text; the view could be dangling by then.
  post([handler = handlers_.log, text = qt(line)] { handler(text); }, false);
}

void GuiInteraction::progress(int value, int maximum) {
  if (!handlers_.progress) return;
  post([handler = handlers_.progress, value, maximum] { handler(value, maximum); }, false);
}

folders::Answer GuiInteraction::ask(std::string_view title, std::string_view text) {
  // Nobody left to answer: the safe answer is not to make anything more.
  auto answer = folders::Answer::no;
  if (!handlers_.ask) return answer;
  // Capturing by reference works because post() waits. If the target is gone the call never runs
  // and the answer stays "no".
  post([&, t = qt(title), body = qt(text)] { answer = handlers_.ask(t, body); }, true);
  return answer;
}

void GuiInteraction::error(std::string_view title, std::string_view text) {
  if (!handlers_.error) return;
  post([&, t = qt(title), body = qt(text)] { handlers_.error(t, body); }, true);
}

void GuiInteraction::info(std::string_view title, std::string_view text) {
  if (!handlers_.info) return;
  post([&, t = qt(title), body = qt(text)] { handlers_.info(t, body); }, true);
}

// The callbacks hold this object's address, so the reporter must not be used after the object is
// destroyed.
downloads::DownloadReporter GuiInteraction::download_reporter() {
  downloads::DownloadReporter reporter;
  reporter.log = [this](const std::string& line) { log(line); };
  reporter.info = [this](const std::string& title, const std::string& text) { info(title, text); };
  reporter.error = [this](const std::string& title, const std::string& text) { error(title, text); };
  return reporter;
}

}  // namespace vidorel::app

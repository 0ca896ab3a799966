#include "history_command.h"

#include <optional>
#include <ostream>

#include "history_store.h"
#include "translations.h"

namespace vidorel::cli {
namespace {

constexpr const char* USAGE = "usage: vidorel-cli history list | remove ID | clear | requeue ID\n";

// The index of the entry an argument names: a row number from `list`, or
// the first entry with that IMDb id.
std::optional<std::size_t> find_entry(const Json& history, const std::string& wanted) {
  if (!wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() < 10) {
    const std::size_t number = std::stoul(wanted);
    if (number >= 1 && number <= history.size()) return number - 1;
    return std::nullopt;
  }
  for (std::size_t i = 0; i < history.size(); ++i)
    if (history[i].contains("imdb_code") && history[i]["imdb_code"] == wanted) return i;
  return std::nullopt;
}

}  // namespace

int HistoryCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  const std::string action = args.empty() ? "" : args[0];
  const bool takes_id = action == "remove" || action == "requeue";
  if (!(action == "list" || action == "clear" || takes_id) || args.size() != (takes_id ? 2u : 1u)) {
    io.err << USAGE;
    return 2;
  }

  Json history = folders::load_history();
  if (action == "list") {
    if (history.empty()) {
      io.out << i18n::t("no_history") << "\n";
      return 0;
    }
    for (std::size_t i = 0; i < history.size(); ++i) io.out << folders::format_history_row(i + 1, history[i]) << "\n";
    return 0;
  }
  if (action == "clear") {
    if (!folders::clear_history()) {
      io.err << "vidorel-cli: the history could not be written (see the log)\n";
      return 1;
    }
    io.out << i18n::t("history_cleared") << "\n";
    return 0;
  }

  const auto index = find_entry(history, args[1]);
  if (!index) {
    io.err << "vidorel-cli: no history entry " << args[1] << "\n";
    return 1;
  }
  if (action == "remove") {
    const std::string row = folders::format_history_row(*index + 1, history[*index]);
    if (!folders::delete_history_entry(history, *index)) {
      io.err << "vidorel-cli: the history could not be written (see the log)\n";
      return 1;
    }
    io.out << "removed: " << row << "\n";
    return 0;
  }
  const auto link = folders::requeue_link(history[*index]);
  if (!link) {
    io.err << i18n::t("no_imdb") << "\n";
    return 1;
  }
  io.out << *link << "\n";
  return 0;
}

}  // namespace vidorel::cli

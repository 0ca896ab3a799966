/*
 * Lists, clears or edits the stored title history, or prints the link of an entry so that it can
 * be built again. execute() checks the action first, then parses the rest with a parser made for
 * that action, and loads the history only when the arguments are good. `remove` and `requeue`
 * share find_entry(), whose row numbers match those `list` prints.
 */
#include "cli/history_command.h"

#include <optional>
#include <ostream>

#include "cli/arg_parser.h"
#include "folders/history_store.h"
#include "i18n/translations.h"

namespace vidorel::cli {
namespace {

constexpr const char* USAGE =
    "Usage: vidorel-cli history list\n"
    "       vidorel-cli history remove ID\n"
    "       vidorel-cli history clear\n"
    "       vidorel-cli history requeue ID\n"
    "ID is a row number from `list` or an IMDb id.\n";

// The index of the entry an argument names: a row number from `list`, or
// the first entry with that IMDb id.
std::optional<std::size_t> find_entry(const Json& history, const std::string& wanted) {
  // The length limit keeps stoul in range: nine digits reach at most 999999999, which fits even a
  // 32-bit unsigned long. Longer digit strings are compared as ids instead.
  if (!wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() < 10) {
    const std::size_t number = std::stoul(wanted);
    // Rows count from 1 and indexes from 0, so "3" gives index 2. "0" or a number past the end
    // finds nothing and is not tried as an id.
    if (number >= 1 && number <= history.size()) return number - 1;
    return std::nullopt;
  }
  // contains() is asked first because indexing a const JSON object with an absent key is
  // undefined.
  for (std::size_t i = 0; i < history.size(); ++i)
    if (history[i].contains("imdb_code") && history[i]["imdb_code"] == wanted) return i;
  return std::nullopt;
}

}  // namespace

int HistoryCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  const ArgParser parser("history", USAGE);
  if (args.empty()) return parser.usage_error(io, "no subcommand given");
  if (is_help(args[0])) return parser.print_help(io);
  const std::string& action = args[0];
  const bool takes_id = action == "remove" || action == "requeue";
  if (!(action == "list" || action == "clear" || takes_id)) return parser.unknown_subcommand(io, action);
  // A parser per action makes the usage text name just that action, and only `remove` and
  // `requeue` accept an ID.
  ArgParser sub("history " + action, "Usage: vidorel-cli history " + action + (takes_id ? " ID\n" : "\n"));
  if (takes_id) sub.positional("ID");
  ParsedArgs parsed;
  // The action itself is dropped, so the parser sees only what follows it.
  if (const auto code = sub.parse_or_exit({args.begin() + 1, args.end()}, io, parsed)) return *code;
  const std::string wanted = takes_id ? parsed.positionals().front() : std::string();

  Json history = folders::load_history();
  if (action == "list") {
    // An empty history is a normal answer, not an error, hence code 0.
    if (history.empty()) {
      io.out << i18n::t("no_history") << "\n";
      return 0;
    }
    for (std::size_t i = 0; i < history.size(); ++i)
      io.out << folders::format_history_row(i + 1, history[i]) << "\n";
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

  const auto index = find_entry(history, wanted);
  if (!index) {
    io.err << "vidorel-cli: no history entry " << wanted << "\n";
    return 1;
  }
  if (action == "remove") {
    // The row is put into words before the delete, since afterwards the index may name another
    // entry or none.
    const std::string row = folders::format_history_row(*index + 1, history[*index]);
    if (!folders::delete_history_entry(history, *index)) {
      io.err << "vidorel-cli: the history could not be written (see the log)\n";
      return 1;
    }
    io.out << "removed: " << row << "\n";
    return 0;
  }
  // An entry may yield no link, which ends with code 1. Otherwise the link goes to stdout alone on
  // its line, ready to be passed on.
  const auto link = folders::requeue_link(history[*index]);
  if (!link) {
    io.err << i18n::t("no_imdb") << "\n";
    return 1;
  }
  io.out << *link << "\n";
  return 0;
}

}  // namespace vidorel::cli

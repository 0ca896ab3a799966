/*
 * Looks up entries of the IMDb index and prints them as tab-separated lines or JSON.
 * IndexCommand::execute() picks list() or find(), and both get the index from read_index(), where
 * an empty optional means the reason is already on stderr and the code is 3. find() can also
 * search a save folder on disk and report a folder the index does not list. Rows go to stdout and
 * remarks about empty results to stderr, so piped output holds data only.
 */
#include "cli/index_command.h"

#include <ostream>

#include "cli/arg_parser.h"
#include "common/json_io.h"
#include "folders/folder_naming.h"
#include "folders/imdb_index.h"
#include "folders/markers.h"
#include "store/encrypted_store.h"

namespace vidorel::cli {
namespace {

constexpr const char* USAGE =
    "Usage: vidorel-cli index list [--json]\n"
    "       vidorel-cli index find ID|LINK [--in SAVE_FOLDER]\n";

// The index, or nothing after telling why it cannot be read. Only reads:
// a damaged index is left where it is for the programs that file titles.
std::optional<Json> read_index(CommandIo& io) {
  try {
    const auto read = store::read_encrypted_file(folders::IMDB_INDEX_FILE);
    switch (read.status) {
      case store::StoreReadStatus::ok:
        // A document that is not an object is treated as an index with no entries, so the callers
        // can rely on getting an object.
        return read.document->is_object() ? *read.document : Json::object();
      case store::StoreReadStatus::missing:
        // No index file yet is not a failure: the caller sees an empty index and ends with 1, not
        // 3.
        return Json::object();
      case store::StoreReadStatus::key_unusable:
      case store::StoreReadStatus::unreadable:
      case store::StoreReadStatus::undecryptable:
        io.err << "vidorel-cli: the IMDb index cannot be read: " << read.error << '\n';
        return std::nullopt;
    }
  } catch (const std::exception& e) {
    io.err << "vidorel-cli: the IMDb index cannot be read: " << e.what() << '\n';
  }
  // Reached after an exception, once the catch block has told the reason.
  return std::nullopt;
}

void print_items(std::ostream& out, const std::string& id, const std::vector<folders::ImdbItem>& items) {
  for (const auto& item : items) {
    // A missing mode or path prints as "-", so each row keeps its three columns for scripts that
    // split on tabs.
    out << id << '\t' << item.mode.value_or("-") << '\t' << item.path.value_or("-") << '\n';
  }
}

int list(const std::vector<std::string>& args, CommandIo& io) {
  ParsedArgs parsed;
  const ArgParser parser = ArgParser("index list", "Usage: vidorel-cli index list [--json]\n").flag("--json");
  if (const auto code = parser.parse_or_exit(args, io, parsed)) return *code;
  const bool as_json = parsed.has("--json");
  const auto index = read_index(io);
  if (!index) return 3;
  if (as_json) {
    io.out << common::dump_json(*index, common::INDENTED_LAYOUT) << '\n';
    // The JSON is printed even when it is just an empty object; the code 1 tells that nothing was
    // in it.
    return index->empty() ? 1 : 0;
  }
  std::size_t shown = 0;
  for (auto it = index->begin(); it != index->end(); ++it) {
    const auto items = folders::get_imdb_items(*index, it.key());
    print_items(io.out, it.key(), items);
    // Counts items, not ids: one id with two folders and another with one give 3, and an id
    // without items adds nothing.
    shown += items.size();
  }
  if (shown == 0) io.err << "The IMDb index holds no entries.\n";
  return shown ? 0 : 1;
}

int find(const std::vector<std::string>& args, CommandIo& io) {
  ParsedArgs parsed;
  const ArgParser parser =
      ArgParser("index find", "Usage: vidorel-cli index find ID|LINK [--in SAVE_FOLDER]\n")
          .option("--in")
          .positional("ID|LINK");
  if (const auto code = parser.parse_or_exit(args, io, parsed)) return *code;
  const std::string wanted = parsed.positionals().front();
  const auto save_folder = parsed.value("--in");
  const auto id = folders::extract_imdb_id_from_url(wanted);
  // Checked before the index is read, so a wrong argument gives a usage error even when the store
  // is unreadable.
  if (!id) return parser.usage_error(io, "no IMDb id in \"" + wanted + "\"");
  const auto index = read_index(io);
  if (!index) return 3;
  const auto items = folders::get_imdb_items(*index, *id);
  print_items(io.out, *id, items);
  // Set only for a folder the index lacks; a folder that is listed already counts through items.
  bool found_on_disk = false;
  if (save_folder) {
    const auto folder = folders::find_existing_folder_by_imdb(common::utf8_path(*save_folder), *id);
    if (folder) {
      const std::string path = common::path_utf8(*folder);
      bool listed = false;
      // Compares the exact path text, and an item without a path never matches. The same folder
      // spelled differently in the index would therefore be shown as a second row.
      for (const auto& item : items) listed = listed || item.path == path;
      if (!listed) {
        // The mode comes from the folder itself here, as there is no index item to take it from;
        // the fourth column marks the row as such.
        io.out << *id << '\t' << folders::read_mode_from_folder(*folder).value_or("-") << '\t' << path
               << "\t(on disk, not in the index)\n";
        found_on_disk = true;
      }
    }
  }
  // Either source is enough for success: no index items but one folder found on disk still ends
  // with 0.
  if (items.empty() && !found_on_disk) {
    io.err << "No folder is known for " << *id << ".\n";
    return 1;
  }
  return 0;
}

}  // namespace

int IndexCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  const ArgParser parser("index", USAGE);
  if (args.empty()) return parser.usage_error(io, "no subcommand given");
  if (is_help(args[0])) return parser.print_help(io);
  // Safe to slice from the second argument because the empty case has returned above; with just
  // "list" the rest is empty.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "list") return list(rest, io);
  if (args[0] == "find") return find(rest, io);
  return parser.unknown_subcommand(io, args[0]);
}

}  // namespace vidorel::cli

#include "index_command.h"

#include <ostream>

#include "encrypted_store.h"
#include "folder_naming.h"
#include "imdb_index.h"
#include "json_io.h"
#include "markers.h"

namespace vidorel::cli {
namespace {

constexpr const char* USAGE =
    "Usage: vidorel-cli index list [--json]\n"
    "       vidorel-cli index find ID|LINK [--in SAVE_FOLDER]\n";

int usage(CommandIo& io) {
  io.err << USAGE;
  return 2;
}

// The index, or nothing after telling why it cannot be read. Only reads:
// a damaged index is left where it is for the programs that file titles.
std::optional<Json> read_index(CommandIo& io) {
  try {
    const auto read = store::read_encrypted_file(folders::IMDB_INDEX_FILE);
    switch (read.status) {
      case store::StoreReadStatus::ok:
        return read.document->is_object() ? *read.document : Json::object();
      case store::StoreReadStatus::missing:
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
  return std::nullopt;
}

void print_items(std::ostream& out, const std::string& id, const std::vector<folders::ImdbItem>& items) {
  for (const auto& item : items) {
    out << id << '\t' << item.mode.value_or("-") << '\t' << item.path.value_or("-") << '\n';
  }
}

int list(const std::vector<std::string>& args, CommandIo& io) {
  const bool as_json = args.size() == 2 && args[1] == "--json";
  if (args.size() > 2 || (args.size() == 2 && !as_json)) return usage(io);
  const auto index = read_index(io);
  if (!index) return 3;
  if (as_json) {
    io.out << common::dump_json(*index, common::INDENTED_LAYOUT) << '\n';
    return index->empty() ? 1 : 0;
  }
  std::size_t shown = 0;
  for (auto it = index->begin(); it != index->end(); ++it) {
    const auto items = folders::get_imdb_items(*index, it.key());
    print_items(io.out, it.key(), items);
    shown += items.size();
  }
  if (shown == 0) io.err << "The IMDb index holds no entries.\n";
  return shown ? 0 : 1;
}

int find(const std::vector<std::string>& args, CommandIo& io) {
  if (args.size() != 2 && !(args.size() == 4 && args[2] == "--in")) return usage(io);
  const auto id = folders::extract_imdb_id_from_url(args[1]);
  if (!id) {
    io.err << "vidorel-cli: no IMDb id in \"" << args[1] << "\"\n";
    return 2;
  }
  const auto index = read_index(io);
  if (!index) return 3;
  const auto items = folders::get_imdb_items(*index, *id);
  print_items(io.out, *id, items);
  bool found_on_disk = false;
  if (args.size() == 4) {
    const auto folder = folders::find_existing_folder_by_imdb(common::utf8_path(args[3]), *id);
    if (folder) {
      const std::string path = common::path_utf8(*folder);
      bool listed = false;
      for (const auto& item : items) listed = listed || item.path == path;
      if (!listed) {
        io.out << *id << '\t' << folders::read_mode_from_folder(*folder).value_or("-") << '\t' << path
               << "\t(on disk, not in the index)\n";
        found_on_disk = true;
      }
    }
  }
  if (items.empty() && !found_on_disk) {
    io.err << "No folder is known for " << *id << ".\n";
    return 1;
  }
  return 0;
}

}  // namespace

int IndexCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  if (args.empty()) return usage(io);
  if (args[0] == "list") return list(args, io);
  if (args[0] == "find") return find(args, io);
  return usage(io);
}

}  // namespace vidorel::cli

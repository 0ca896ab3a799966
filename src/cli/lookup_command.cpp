/*
 * Finds an IMDb id in the argument, looks the title up and prints its record as indented JSON or
 * as one line per field. The arguments are checked before the cache is set up and the lookup runs,
 * so a usage mistake ends the command early. A failed lookup is told on the error stream with code
 * 1, which leaves the output stream to the record alone.
 */
#include "cli/lookup_command.h"

#include <ostream>

#include "cli/arg_parser.h"
#include "common/json_io.h"
#include "common/text.h"
#include "folders/folder_naming.h"
#include "metadata/title_lookup.h"
#include "metadata/tmdb_client.h"
#include "settings/proxy_settings.h"

namespace vidorel::cli {
namespace {

// Strings come out bare, without JSON quotes, and nested arrays are flattened by recursion:
// ["Drama", ["Crime", 1994]] gives "Drama, Crime, 1994". Other values, objects and null included,
// are dumped as compact JSON.
std::string value_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string out;
    for (const auto& item : value) {
      if (!out.empty()) out += ", ";
      out += value_text(item);
    }
    return out;
  }
  return common::dump_json(value, common::COMPACT_LAYOUT);
}

}  // namespace

int LookupCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  ParsedArgs parsed;
  const ArgParser parser = ArgParser("lookup",
                                     "Usage: vidorel-cli lookup IMDB_ID [--json]\n"
                                     "IMDB_ID is an IMDb id such as tt0111161, or a link that holds one.\n")
                               .flag("--json")
                               .positional("IMDB_ID");
  if (const auto code = parser.parse_or_exit(args, io, parsed)) return *code;
  const bool as_json = parsed.has("--json");
  const std::string id = parsed.positionals().front();
  // An id, or a link that holds one, read as the batch run reads links.
  const auto found = folders::extract_imdb_id_from_url(id);
  if (!found) return parser.usage_error(io, "no IMDb id in \"" + id + "\"");
  const std::string imdb_id = *found;

  metadata::setup_cache();
  const auto lookup = metadata::lookup_title(imdb_id, settings::user_proxy());
  const auto& record = lookup.record;
  if (!record) {
    io.err << "vidorel-cli: no record for " << imdb_id << ":\n"
           << common::strip_isolates(metadata::lookup_failure_text(lookup.failure, imdb_id)) << "\n";
    return 1;
  }
  if (as_json) {
    io.out << common::dump_json(record->doc, common::INDENTED_LAYOUT) << "\n";
    return 0;
  }
  for (const auto& [field, value] : record->doc.items()) {
    // Left out of the line form only; the JSON form above prints the whole document.
    if (field == "credits_data") continue;
    io.out << field << ": " << value_text(value) << "\n";
  }
  return 0;
}

}  // namespace vidorel::cli

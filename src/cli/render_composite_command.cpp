/*
 * Draws a composite poster from a title record and image files and saves it as a JPEG. The
 * arguments and the record are read first, then both posters, then the thumbnails and cast photos,
 * all gathered into one inputs structure that the renderer takes whole. An image file that cannot
 * be read or a record that cannot be parsed ends the command with code 1 before anything is drawn,
 * so the output file is not touched by then.
 */
#include "cli/render_composite_command.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "cli/arg_parser.h"
#include "common/atomic_file.h"
#include "common/json_io.h"
#include "common/paths.h"
#include "imaging/composite_poster.h"
#include "imaging/decorations.h"
#include "imaging/raster.h"
#include "metadata/title_record.h"
#include "settings/proxy_settings.h"

namespace vidorel::cli {
namespace {

constexpr const char* USAGE =
    "Usage: vidorel-cli render-composite --record FILE.json --poster A.jpg --poster2 B.jpg --out OUT.jpg\n"
    "       [--thumbnail FILE]... [--cast NAME=FILE]... [--fetch]\n";

// Prints the reason for a failure itself, so callers only test the result and return.
std::optional<QImage> read_image(const std::string& file, CommandIo& io) {
  std::string error;
  auto image = imaging::load_image(common::utf8_path(file), &error);
  if (!image) io.err << "render-composite: cannot open image " << file << ": " << error << "\n";
  return image;
}

}  // namespace

int RenderCompositeCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  ParsedArgs parsed;
  const ArgParser parser = ArgParser("render-composite", USAGE)
                               .required_option("--record")
                               .required_option("--poster")
                               .required_option("--poster2")
                               .required_option("--out")
                               .option("--thumbnail")
                               .option("--cast")
                               .flag("--fetch");
  if (const auto code = parser.parse_or_exit(args, io, parsed)) return *code;
  const std::string record_file = *parsed.value("--record");
  const std::string poster_file = *parsed.value("--poster");
  const std::string poster2_file = *parsed.value("--poster2");
  const std::string out_file = *parsed.value("--out");
  const std::vector<std::string> thumbnail_files = parsed.values("--thumbnail");
  const bool fetch = parsed.has("--fetch");
  std::vector<std::pair<std::string, std::string>> cast_files;
  for (const auto& value : parsed.values("--cast")) {
    // The first equals sign splits the pair, so the file name may hold more of them but the cast
    // name may not: Ann=a=b.jpg gives the name Ann and the file a=b.jpg.
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos)
      return parser.usage_error(io, "--cast needs NAME=FILE, not \"" + value + "\"");
    cast_files.emplace_back(value.substr(0, equals), value.substr(equals + 1));
  }

  std::string text, error;
  if (!common::read_file(common::utf8_path(record_file), text)) {
    io.err << "render-composite: cannot read " << record_file << "\n";
    return 1;
  }
  auto record = common::parse_json(text, &error);
  // JSON that parses but is no object, such as a bare list, is refused here too, before a
  // TitleRecord is made from it.
  if (!record || !record->is_object()) {
    io.err << "render-composite: " << record_file << " is not a title record: " << error << "\n";
    return 1;
  }
  const metadata::TitleRecord title(*record);

  auto poster = read_image(poster_file, io);
  auto poster2 = read_image(poster2_file, io);
  // Tested only after both reads, so one run reports both posters when both are bad.
  if (!poster || !poster2) return 1;

  imaging::CompositeInputs inputs;
  // The logo and caption go on before the border, which is then drawn on the finished picture. The
  // second poster goes in undecorated.
  inputs.poster1 = imaging::add_neon_border(imaging::add_logo_and_text(
      *poster, imaging::logo_file(), imaging::publisher_caption(), "top-right", {60, 60}));
  inputs.poster2 = *poster2;
  inputs.info_dict = metadata::info_dict(title);
  inputs.summary = title.overview();
  inputs.site_caption = imaging::publisher_caption();
  if (fetch) {
    const auto urls = title.poster_urls();
    const auto proxy = settings::user_proxy();
    // Leaves out the first poster address. The min keeps the start inside an empty list: with no
    // addresses it adds 0 and the range is empty, with four it adds 1 and the last three are
    // fetched.
    inputs.thumbnails = imaging::fetch_thumbnails(
        std::vector<std::string>(urls.begin() + std::min<size_t>(1, urls.size()), urls.end()), proxy);
    inputs.cast = imaging::fetch_cast_photos(title.credits_data(), proxy);
  }
  // Files named on the command line are added after the fetched pictures, so both sources can be
  // used in one run.
  for (const auto& file : thumbnail_files) {
    auto image = read_image(file, io);
    if (!image) return 1;
    inputs.thumbnails.emplace_back(std::move(*image));
  }
  for (const auto& [name, file] : cast_files) {
    auto image = read_image(file, io);
    if (!image) return 1;
    inputs.cast.push_back({std::move(*image), name});
  }

  // An exception from drawing or saving becomes a message and code 1, the same end as a save that
  // returns false.
  try {
    const QImage picture = imaging::render_composite_poster(inputs);
    if (!imaging::save_jpeg(picture, common::utf8_path(out_file), &error)) {
      io.err << "render-composite: cannot write " << out_file << ": " << error << "\n";
      return 1;
    }
    io.out << out_file << " " << picture.width() << "x" << picture.height() << "\n";
  } catch (const std::exception& e) {
    io.err << "render-composite: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace vidorel::cli

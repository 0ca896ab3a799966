/*
 * Loads the stored info of the last movie and prints the post formatted from it and the optional
 * status text.
 */
#include "cli/post_command.h"

#include <ostream>

#include "cli/arg_parser.h"
#include "sharing/community_links.h"
#include "sharing/last_movie_store.h"
#include "sharing/social_post.h"

namespace vidorel::cli {

int PostCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  ParsedArgs parsed;
  const ArgParser parser = ArgParser("post", "Usage: vidorel-cli post [--status TEXT]\n").option("--status");
  if (const auto code = parser.parse_or_exit(args, io, parsed)) return *code;
  const std::string status = parsed.value("--status").value_or("");
  const auto last_movie_info = sharing::load_last_movie_info();
  // Nothing stored and an empty store end alike: a Persian message asks for a film to be processed
  // first, and the code is 1.
  if (!last_movie_info || last_movie_info->empty()) {
    io.err << "لطفاً ابتدا یک فیلم را پردازش کنید.\n";
    return 1;
  }
  sharing::load_community_links();
  io.out << sharing::format_post_for_last_movie(*last_movie_info, status) << "\n";
  return 0;
}

}  // namespace vidorel::cli

#include "post_command.h"

#include <ostream>

#include "community_links.h"
#include "last_movie_store.h"
#include "social_post.h"

namespace vidorel::cli {

int PostCommand::execute(const std::vector<std::string>& args, CommandIo& io) {
  std::string status;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--status" && i + 1 < args.size()) {
      status = args[++i];
    } else {
      io.err << "usage: vidorel-cli post [--status TEXT]\n";
      return 2;
    }
  }
  const auto last_movie_info = sharing::load_last_movie_info();
  if (!last_movie_info || last_movie_info->empty()) {
    io.err << "لطفاً ابتدا یک فیلم را پردازش کنید.\n";
    return 1;
  }
  sharing::load_community_links();
  io.out << sharing::format_post_for_last_movie(*last_movie_info, status) << "\n";
  return 0;
}

}  // namespace vidorel::cli

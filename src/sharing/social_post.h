#pragma once

#include <string>

#include "common/json_io.h"
#include "sharing/community_links.h"

namespace vidorel::sharing {

// The ready-made post for a Telegram channel or a WhatsApp group (one text
// serves both): lines joined by "\n", no final line feed.
//
// info_dict: the fact sheet (Persian labels; missing keys count as "-").
// summary: text or null. credits_data: TMDB credits document or null.
// last_movie_info: the batch run's record of the last main title, or null;
// only its "mode", "number_of_seasons" and "title_en" are read here.
// links: the community links in force unless a caller passes others.
std::string format_movie_info_for_social(const Json& info_dict, const Json& summary = nullptr,
                                         const Json& credits_data = nullptr,
                                         const std::string& media_type = "movie",
                                         const std::string& status_message = "",
                                         const Json& last_movie_info = nullptr,
                                         const CommunityLinks& links = community_links());

// The post as the share window builds it from last_movie_info alone:
// "info_dict", "summary", "credits_data" and "media_type" ("movie" when
// missing) are taken from it.
std::string format_post_for_last_movie(const Json& last_movie_info, const std::string& status_message = "",
                                       const CommunityLinks& links = community_links());

}  // namespace vidorel::sharing

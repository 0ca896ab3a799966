/*
 * Builds the Persian post text from loosely typed JSON, where a fact may be a string, a number, an
 * array, null or absent. Lookups first turn an absent fact into "-" or null, present() then
 * decides for most facts whether their line and tag appear, and value_text() gives the wording.
 * The body is collected as a list of lines, the hashtags as a second list that becomes the last
 * line, and join_lines() makes one string. Nothing is stored between calls, and
 * format_post_for_last_movie() only unpacks one record into the arguments of the main function.
 */
#include "sharing/social_post.h"

#include <vector>

#include "common/number_text.h"
#include "common/text.h"
#include "metadata/info_labels.h"
#include "metadata/localisation.h"

namespace vidorel::sharing {
namespace {

// A fact as text: strings as they are, whole numbers in decimal, fractions in
// their shortest form, null as nothing.
std::string value_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  // Items go through the same function, so ["Drama", 7] becomes "Drama, 7"; the tag code later
  // splits genres at these commas.
  if (value.is_array()) {
    std::string joined;
    for (const auto& item : value) joined += (joined.empty() ? "" : ", ") + value_text(item);
    return joined;
  }
  return value.dump();
}

// Present: not empty, not zero and not "-".
bool present(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_number()) return value.get<double>() != 0.0;
  if (value.is_boolean()) return value.get<bool>();
  // Only the empty string and "-" count as absent here, so the text "0" is present while the
  // number 0 is not.
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    return !text.empty() && text != "-";
  }
  return !value.empty();
}

// The "-" returned for a missing key is what present() filters out, so callers need no separate
// check for absence.
Json fact(const Json& info_dict, std::string_view key) {
  if (info_dict.contains(key)) return info_dict[key];
  return "-";
}

// Gives null for a missing key and also when map is no object, so a null credits document or
// record can be passed straight in without a guard.
Json member(const Json& map, const char* key) {
  if (map.is_object() && map.contains(key)) return map[key];
  return nullptr;
}

// Counts bytes, not characters: a language already written out in Persian letters fails the test,
// and language_text() leaves it unchanged.
bool is_two_letter_code(const std::string& text) {
  if (text.size() != 2) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

std::string language_text(const Json& language) {
  std::string text = value_text(language);
  return is_two_letter_code(text) ? metadata::get_language_name(text) : text;
}

// A number, or a string that parses as one, gets the "/10" ending; a rating that cannot be read is
// shown as it stands, without the scale.
std::string rating_text(const Json& rating) {
  double number = 0;
  bool readable = false;
  if (rating.is_number()) {
    number = rating.get<double>();
    readable = true;
  } else if (rating.is_string()) {
    if (const auto parsed = common::parse_decimal(common::trim(rating.get<std::string>()))) {
      number = *parsed;
      readable = true;
    }
  }
  if (!readable) return value_text(rating);
  return common::format_decimal(number, 1) + "/10";
}

std::string mode_of(const Json& last_movie_info) { return value_text(member(last_movie_info, "mode")); }

std::string actors_text(const Json& info_dict, const Json& credits_data, bool& shown) {
  const Json cast = member(credits_data, "cast");
  if (cast.is_array() && !cast.empty()) {
    std::string names;
    std::size_t count = 0;
    for (const auto& entry : cast) {
      // The check comes before the append, so 16 entries give 15 names, and the ending below then
      // marks that the list was cut.
      if (count == 15) break;
      if (count++ > 0) names += "، ";
      names += value_text(member(entry, "name"));
    }
    if (cast.size() > 15) names += " و...";
    shown = true;
    return names;
  }
  const Json actors = fact(info_dict, metadata::INFO_ACTORS);
  shown = present(actors);
  return value_text(actors);
}

// The first crew entry with this job wins. If it has no name the result is empty text, which drops
// the director line instead of falling back to the fact sheet.
Json director_of(const Json& info_dict, const Json& credits_data) {
  const Json crew = member(credits_data, "crew");
  if (crew.is_array())
    for (const auto& entry : crew)
      if (member(entry, "job") == "Director")
        return member(entry, "name").is_null() ? Json("") : member(entry, "name");
  return fact(info_dict, metadata::INFO_DIRECTOR);
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace

std::string format_movie_info_for_social(const Json& info_dict, const Json& summary, const Json& credits_data,
                                         const std::string& media_type, const std::string& status_message,
                                         const Json& last_movie_info, const CommunityLinks& links) {
  // Also the result when a record lacks "info_dict", since member() passes null on; the status
  // message is not added in this case.
  if (!info_dict.is_object() || info_dict.empty()) return "❌ اطلاعات فیلم در دسترس نیست";

  const std::string title =
      info_dict.contains(metadata::INFO_TITLE) ? value_text(info_dict[metadata::INFO_TITLE]) : "نامشخص";
  const Json genres = fact(info_dict, metadata::INFO_GENRES);
  const Json year = fact(info_dict, metadata::INFO_YEAR);
  const Json language = fact(info_dict, metadata::INFO_LANGUAGE);
  const Json country = fact(info_dict, metadata::INFO_COUNTRY);
  const Json rating = fact(info_dict, metadata::INFO_RATING);
  const Json director = director_of(info_dict, credits_data);
  const std::string mode = mode_of(last_movie_info);
  const Json seasons = member(last_movie_info, "number_of_seasons");
  const std::string title_en = value_text(member(last_movie_info, "title_en"));
  const std::string summary_text = value_text(summary);

  std::vector<std::string> lines;
  if (!status_message.empty()) {
    lines.push_back(status_message);
    lines.push_back("");
  }
  if (media_type == "tv") {
    if (present(seasons))
      lines.push_back("سریال *" + title + "* (" + value_text(seasons) + " فصل)");
    else
      lines.push_back("سریال *" + title + "*");
  } else {
    lines.push_back("فیلم *" + title + "*");
  }
  if (!title_en.empty()) lines.push_back("🇬🇧 " + title_en);
  if (present(genres)) lines.push_back("🔰 ژانر: " + value_text(genres));
  if (present(year)) lines.push_back("🗓 سال تولید: " + value_text(year));
  if (present(language)) lines.push_back("🌐 زبان: " + language_text(language));
  if (present(country)) lines.push_back("🌍 کشور سازنده: " + metadata::get_country_name(value_text(country)));
  if (present(rating)) lines.push_back("⭐ امتیاز IMDb: " + rating_text(rating));
  if (mode == "dub") lines.push_back("🎙️ نوع: دوبله فارسی");
  if (mode == "sub") lines.push_back("🎙️ نوع: زیرنویس فارسی");
  bool actors_shown = false;
  const std::string actors = actors_text(info_dict, credits_data, actors_shown);
  if (actors_shown) lines.push_back("👥 بازیگران: " + actors);
  if (present(director)) lines.push_back("👤 کارگردان: " + value_text(director));
  if (!summary_text.empty()) lines.push_back("📄 خلاصه داستان: " + summary_text);

  lines.push_back("");
  lines.push_back("━━━━━━━━━━━━━━");
  if (links.show_telegram_link && !links.telegram_channel_link.empty()) {
    lines.push_back("");
    lines.push_back("📣 عضویت در کانال تلگرام:");
    lines.push_back(links.telegram_channel_link);
  }
  if (links.show_whatsapp_link && !links.whatsapp_group_link.empty()) {
    lines.push_back("");
    lines.push_back("✅ لینک عضویت در گروه واتساپ:");
    lines.push_back(links.whatsapp_group_link);
  }
  lines.push_back("");
  lines.push_back("🍿𝐐𝐮𝐨𝐫𝐯𝐞𝐥-𝐌𝐨𝐯𝐢𝐞🎥");
  lines.push_back("@QuorvelMovie");
  lines.push_back("");

  std::vector<std::string> tags;
  if (mode == "dub") tags.push_back("#دوبله");
  if (mode == "sub") tags.push_back("#زیرنویس");
  if (present(language)) tags.push_back("#" + language_text(language));
  if (present(genres)) {
    const std::string all = value_text(genres);
    std::size_t start = 0;
    // Takes at most three comma-separated pieces: "Drama, Crime, War, History" is cut at 5, the
    // next search starts at 6, trim drops the blank, and the loop ends after War. An empty piece
    // uses up a turn but adds no tag. After a final comma start may equal the size; substr then
    // yields empty text instead of throwing.
    for (int taken = 0; taken < 3 && start <= all.size(); ++taken) {
      const auto comma = all.find(',', start);
      const std::string genre =
          common::trim(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (!genre.empty()) tags.push_back("#" + genre);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  tags.push_back(media_type == "movie" ? "#فیلم" : "#سریال");
  tags.push_back("#QuorvelMovie");
  if (present(year)) tags.push_back("#فیلم" + value_text(year));
  std::string tag_line;
  for (const auto& tag : tags) tag_line += (tag_line.empty() ? "" : " ") + tag;
  lines.push_back(tag_line);

  return join_lines(lines);
}

std::string format_post_for_last_movie(const Json& last_movie_info, const std::string& status_message,
                                       const CommunityLinks& links) {
  const Json media = member(last_movie_info, "media_type");
  const std::string media_type = media.is_string() ? media.get<std::string>() : "movie";
  // The whole record goes along as well, because mode, season count and English title are read
  // from it and not from info_dict.
  return format_movie_info_for_social(
      member(last_movie_info, "info_dict"), member(last_movie_info, "summary"),
      member(last_movie_info, "credits_data"), media_type, status_message, last_movie_info, links);
}

}  // namespace vidorel::sharing

#include "metadata/title_lookup.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "common/http_client.h"
#include "common/install_config.h"
#include "common/log.h"
#include "common/lru_cache.h"
#include "common/text.h"
#include "common/worker_pool.h"
#include "metadata/localisation.h"
#include "metadata/tmdb_client.h"
#include "metadata/translate.h"

namespace vidorel::metadata {
namespace {

using namespace std::chrono_literals;

common::LruCache<TitleRecord>& memo() {
  static common::LruCache<TitleRecord> instance(TITLE_MEMO_SIZE);
  return instance;
}

// The post names fifteen actors and says when there are more; Kodi lists twenty.
constexpr std::size_t KEPT_CAST = 21;
constexpr std::size_t KEPT_CREW = 100;

// A member of a TMDB document as text; "" when absent or null.
std::string text_member(const Json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return {};
  // A member of another type, such as a number, throws here instead of being turned into text.
  return it->get<std::string>();
}

// Absent and null lists give the shared static array, so the returned reference stays valid;
// otherwise it points into doc, which must outlive it. Any other type throws, which ends the
// lookup unless the caller catches it, as fetch_posters does for the Persian images.
const Json& list_member(const Json& doc, const char* key) {
  static const Json empty = Json::array();
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return empty;
  if (!it->is_array()) throw std::runtime_error(std::string("'") + key + "' is not a list");
  return *it;
}

// One such byte is enough. "س" is D8 B3, for example, and in valid UTF-8 the range cannot match a
// continuation byte, as those lie in 80..BF.
bool has_arabic_block(const std::string& text) {
  // U+0600..U+06FF are the UTF-8 lead bytes 0xD8..0xDB.
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, 0xD8 is negative and would fail the comparison without the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0xD8 && byte <= 0xDB;
  });
}

std::string join(const std::vector<std::string>& parts, const char* separator = ", ") {
  std::string out;
  for (const auto& part : parts) {
    // Tests the text so far, not the position, so empty parts at the front leave no separator:
    // {"", "a"} gives "a".
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

struct Documents {
  Json details_fa = Json::object(), details_en = Json::object(), images_en = Json::object(),
       credits_fa = Json::object(), videos = Json::object(), images_fa = Json::object();
  // The requests that got no answer; a record built without them is
  // incomplete and must not be kept.
  std::vector<std::string> failed;
  std::vector<MissingPart> missing;  // what each failed request would have given
  LookupFailure first_failure;
  LookupFailure english_failure;
};

// The details in one language with other documents of the title appended
// (TMDB's append_to_response): one API request where each would take one.
// Each appended document answers to the request's language, and the images
// also to its image languages, as their own requests would.
struct DetailsRequest {
  const char* language;
  const char* image_languages;
  std::chrono::seconds timeout;  // the longest of the requests it stands for
  std::vector<std::pair<const char*, std::string_view>> appended;  // member, part of the record
};

const DetailsRequest& persian_request() {
  static const DetailsRequest request{
      "fa", "fa,null", 20s, {{"credits", PART_CREDITS}, {"images", PART_IMAGES}}};
  return request;
}

const DetailsRequest& english_request() {
  static const DetailsRequest request{
      "en", "en,null", 15s, {{"videos", PART_VIDEOS}, {"images", PART_IMAGES}}};
  return request;
}

struct DetailsAnswer {
  Json details = Json::object();
  std::map<std::string, std::optional<Json>, std::less<>> appended;  // nothing for each that did not come
  std::vector<std::string> failed;
  std::vector<MissingPart> missing;  // the appended parts that did not come
  LookupFailure failure;             // the request's, when it got no answer

  Json take(const char* member) {
    auto& document = appended[member];
    return document ? std::move(*document) : Json::object();
  }
};

// A request that fails leaves out all it stands for; an answer that lacks an
// appended document leaves out that one.
DetailsAnswer fetch_details(const std::string& base, const DetailsRequest& request, const std::string& label,
                            const common::ProxyChoice& proxy) {
  std::string names;
  for (const auto& [member, part] : request.appended) {
    if (!names.empty()) names += ',';
    names += member;
  }
  auto answer = fetch_tmdb(tmdb_url(base, {{"language", request.language},
                                           {"append_to_response", names},
                                           {"include_image_language", request.image_languages}}),
                           proxy, request.timeout, TMDB_REQUEST_RETRIES, label);
  DetailsAnswer out;
  if (!answer.json) {
    out.failed.push_back(label);
    out.failure = answer.failure;
    for (const auto& [member, part] : request.appended)
      out.missing.push_back({std::string(part), answer.failure});
    return out;
  }
  if (answer.json->is_object()) out.details = std::move(*answer.json);
  for (const auto& [member, part] : request.appended) {
    if (const auto it = out.details.find(member); it != out.details.end() && it->is_object()) {
      out.appended[member] = std::move(*it);
    } else {
      out.failed.push_back(label + " (" + member + ")");
      out.missing.push_back({std::string(part),
                             failure_of(LookupCause::bad_answer, std::string("the answer lacks ") + member)});
    }
    out.details.erase(member);
  }
  return out;
}

// TMDB's own credits answer carries the title's id, first for a film and
// last for a series; the appended one does not.
Json with_title_id(const Json& credits, const std::string& media_type, const Json& id) {
  if (credits.contains("id")) return credits;
  Json out = Json::object();
  if (media_type != "tv") out["id"] = id;
  for (const auto& [key, value] : credits.items()) out[key] = value;
  if (media_type == "tv") out["id"] = id;
  return out;
}

void add_missing(std::vector<MissingPart>& missing, const std::vector<MissingPart>& more) {
  for (const auto& part : more)
    if (std::none_of(missing.begin(), missing.end(), [&](const auto& m) { return m.part == part.part; }))
      missing.push_back(part);
}

// The record's documents from the Persian and the English answers.
Documents documents_of(DetailsAnswer persian, DetailsAnswer english, const std::string& media_type,
                       const Json& id) {
  Documents docs;
  docs.details_fa = std::move(persian.details);
  if (const auto& credits = persian.appended["credits"])
    docs.credits_fa = with_title_id(*credits, media_type, id);
  docs.images_fa = persian.take("images");
  docs.details_en = std::move(english.details);
  docs.videos = english.take("videos");
  docs.images_en = english.take("images");
  docs.failed = std::move(persian.failed);
  docs.failed.insert(docs.failed.end(), english.failed.begin(), english.failed.end());
  if (persian.failure.failed()) docs.missing.push_back({std::string(PART_PERSIAN_DETAILS), persian.failure});
  add_missing(docs.missing, persian.missing);
  add_missing(docs.missing, english.missing);
  docs.first_failure = persian.failure.failed() ? persian.failure : english.failure;
  docs.english_failure = english.failure;
  return docs;
}

void fill_overview(TitleRecordParts& parts, const Json& fa, const Json& en, const std::string& imdb_id) {
  const std::string overview_fa = text_member(fa, "overview");
  const std::string overview_en = text_member(en, "overview");
  if (!overview_fa.empty()) {
    parts.overview = overview_fa;
  } else if (!overview_en.empty()) {
    parts.overview = translate_text(overview_en, common::ProxyChoice::direct());
    // The translator gives the English text back when it fails.
    if (parts.overview != overview_en) common::log_info("خلاصه داستان انگلیسی به فارسی ترجمه شد: " + imdb_id);
  } else {
    parts.overview = std::string(NO_OVERVIEW_TEXT);
    common::log_info("هیچ خلاصه داستانی برای " + imdb_id + " یافت نشد");
  }
}

// An image's language tag; untagged images (null or no tag) give "".
std::string image_language(const Json& image) {
  const auto tag = image.find("iso_639_1");
  return tag != image.end() && tag->is_string() ? tag->get<std::string>() : std::string();
}

// Persian-tagged posters first, then English ones, then untagged ones (each
// image list asks for its language and untagged images), without repeats;
// else the first backdrops; else the details' own poster, then backdrop.
void fill_posters(TitleRecordParts& parts, const std::string& imdb_id, const Documents& docs) {
  Json persian_posters = Json::array();
  try {
    persian_posters = list_member(docs.images_fa, "posters");
    for (const auto& image : persian_posters) image.at("file_path").get<std::string>();
  } catch (const std::exception& error) {
    persian_posters = Json::array();
    common::log_error(std::string("خطا در دریافت پوستر‌های فارسی: ") +
                      error.what());
  }
  std::vector<std::string> posters;
  const auto add = [&posters](const std::string& file_path) {
    if (file_path.empty()) return;
    const auto address = tmdb_poster_url(file_path);
    if (std::find(posters.begin(), posters.end(), address) == posters.end()) posters.push_back(address);
  };
  const Json& english_posters = list_member(docs.images_en, "posters");
  for (const char* language : {"fa", "en", ""})
    for (const Json* list : {static_cast<const Json*>(&persian_posters), &english_posters})
      for (const auto& image : *list)
        if (image_language(image) == language) add(image.at("file_path").get<std::string>());
  if (posters.empty()) {
    const Json& backdrops = list_member(docs.images_en, "backdrops");
    for (std::size_t i = 0; i < backdrops.size() && posters.size() < 3; ++i)
      add(backdrops[i].at("file_path").get<std::string>());
  }
  for (const char* key : {"poster_path", "backdrop_path"})
    for (const Json* details : {&docs.details_fa, &docs.details_en})
      if (posters.empty()) add(text_member(*details, key));
  if (posters.empty())
    common::log_warning("هیچ پوستری برای " + imdb_id +
                        " یافت نشد، از پوستر پیش‌فرض استفاده می‌شود");
  parts.poster_urls = posters;
}

void fill_english_facts(TitleRecordParts& parts, const Json& en) {
  std::vector<std::string> countries;
  for (const auto& country : list_member(en, "production_countries")) {
    const std::string name = text_member(country, "name");
    if (!name.empty()) countries.push_back(get_country_name(name));
  }
  if (!countries.empty()) parts.country = join(countries);
  parts.countries = countries;
  parts.language = get_language_name(text_member(en, "original_language"));
  parts.budget = number_or_dash(en.value("budget", Json()));
  parts.revenue = number_or_dash(en.value("revenue", Json()));
  parts.runtime = number_or_dash(en.value("runtime", Json()));
  std::vector<std::string> companies;
  for (const auto& company : list_member(en, "production_companies")) {
    const std::string name = text_member(company, "name");
    companies.push_back(name.empty() ? "-" : name);
    if (!name.empty()) parts.studios.push_back(name);
  }
  if (!companies.empty()) parts.production_company = join(companies);
  parts.vote_count = number_or_dash(en.value("vote_count", Json()));
}

// A series' crew seldom lists a "Director": its creators stand in.
void fill_director_and_actors(TitleRecordParts& parts, const Json& credits_fa, const Documents& docs) {
  std::vector<std::string> directors;
  for (const auto& member : list_member(credits_fa, "crew"))
    if (text_member(member, "job") == "Director") directors.push_back(member.at("name").get<std::string>());
  for (const Json* details : {&docs.details_en, &docs.details_fa}) {
    if (!directors.empty() || parts.media_type != "tv") break;
    for (const auto& creator : list_member(*details, "created_by"))
      if (const auto name = text_member(creator, "name"); !common::is_blank(name)) directors.push_back(name);
  }
  if (!directors.empty()) parts.director = join(directors);
  std::vector<std::string> actors;
  const Json& cast = list_member(credits_fa, "cast");
  for (std::size_t i = 0; i < cast.size() && i < 5; ++i)
    actors.push_back(cast[i].at("name").get<std::string>());
  if (!actors.empty()) parts.actors = join(actors);
}

// Without a Persian title the English one stands in, translated unless it
// is already in Arabic script. TMDB answers an untranslated title with its
// English or original name, so a "Persian" title without an Arabic-script
// letter counts as missing.
void fill_titles(TitleRecordParts& parts, const Json& fa, const Json& en, const std::string& imdb_id,
                 const std::string& media_type) {
  const char* title_key = media_type == "tv" ? "name" : "title";
  if (en.contains(title_key) && !en.at(title_key).is_null())
    parts.title_en = en.at(title_key).get<std::string>();
  parts.title_fa = text_member(fa, title_key);
  if (common::is_blank(parts.title_fa) || !common::has_arabic_script_letter(parts.title_fa)) {
    common::log_info(
        "نام فارسی برای " + imdb_id +
        " یافت نشد، از نام انگلیسی استفاده می‌شود: " + parts.title_en);
    parts.title_fa = parts.title_en;
    if (!has_arabic_block(parts.title_en)) {
      const std::string translated = translate_text(parts.title_en, common::ProxyChoice::direct());
      if (!translated.empty() && translated != parts.title_en) {
        parts.title_fa = translated;
        common::log_info("عنوان " + imdb_id + " به فارسی ترجمه شد: " + parts.title_fa);
      }
    }
  }
}

// The credits as far as anything reads them: the cast the post and the NFO
// show, the crew's directors and writers and a few more. A hostile answer
// with a cast of hundreds of thousands is not carried through the run.
Json kept_credits(const Json& credits) {
  Json kept = credits;
  if (auto cast = kept.find("cast"); cast != kept.end() && cast->is_array() && cast->size() > KEPT_CAST)
    cast->erase(cast->begin() + static_cast<std::ptrdiff_t>(KEPT_CAST), cast->end());
  if (auto crew = kept.find("crew"); crew != kept.end() && crew->is_array() && crew->size() > KEPT_CREW) {
    Json members = Json::array();
    for (const auto& member : *crew) {
      const bool read =
          text_member(member, "job") == "Director" || text_member(member, "department") == "Writing";
      if (read || members.size() < KEPT_CREW) members.push_back(member);
      if (members.size() >= 2 * KEPT_CREW) break;
    }
    *crew = std::move(members);
  }
  return kept;
}

// The first backdrop at TMDB's original size, for the media servers' fanart.
std::string first_backdrop_url(const Documents& docs) {
  std::string file_path;
  const Json& backdrops = list_member(docs.images_en, "backdrops");
  if (!backdrops.empty()) file_path = text_member(backdrops.front(), "file_path");
  for (const Json* details : {&docs.details_en, &docs.details_fa})
    if (file_path.empty()) file_path = text_member(*details, "backdrop_path");
  if (file_path.empty()) return {};
  std::string base = common::install_config().tmdb_image_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/t/p/original" + file_path;
}

void fill_remaining(TitleRecordParts& parts, const Documents& docs, const std::string& media_type,
                    const std::string& id_text) {
  const Json& fa = docs.details_fa;
  const Json& en = docs.details_en;
  for (const auto& genre : list_member(en, "genres"))
    parts.genres.push_back(genre_translate(genre.at("name").get<std::string>()));
  for (const auto& video : list_member(docs.videos, "results"))
    if (text_member(video, "site") == "YouTube")
      parts.trailer_urls.push_back("https://www.youtube.com/watch?v=" + video.at("key").get<std::string>());
  const std::string date = text_member(en, media_type == "tv" ? "first_air_date" : "release_date");
  parts.release_year = date.substr(0, 4);
  parts.release_date = date;
  parts.backdrop_url = first_backdrop_url(docs);
  // The find step's id holds whatever else failed.
  std::int64_t id = 0;
  if (const auto [end, error] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
      error == std::errc() && end == id_text.data() + id_text.size())
    parts.tmdb_id = id;
  const Json rating = en.value("vote_average", Json(0));
  parts.rating = rating.is_number() ? rating : Json(0);
  if (media_type == "tv") {
    const Json seasons_en = en.value("number_of_seasons", Json());
    parts.number_of_seasons = seasons_en.is_number() ? seasons_en : fa.value("number_of_seasons", Json());
    // A count beyond the seasons TMDB lists is not believed.
    std::int64_t listed = 0;
    for (const Json* details : {&en, &fa})
      for (const auto& season : list_member(*details, "seasons"))
        if (const auto number = season.find("season_number");
            number != season.end() && number->is_number_integer())
          listed = std::max(listed, number->get<std::int64_t>());
    if (listed > 0 && parts.number_of_seasons.is_number() && parts.number_of_seasons.get<double>() > listed)
      parts.number_of_seasons = listed;
  } else {
    const Json collection = en.value("belongs_to_collection", Json());
    if (collection.is_object() && !collection.empty()) {
      parts.collection_id = collection.at("id");
      parts.collection_name = text_member(collection, "name");
      const Json collection_fa = fa.value("belongs_to_collection", Json());
      if (collection_fa.is_object()) parts.collection_name_fa = text_member(collection_fa, "name");
    }
  }
  parts.credits_data = kept_credits(docs.credits_fa);
}

// Builds the record from the documents; may ask the translator for the
// overview and the title.
TitleRecord make_record(const std::string& imdb_id, const std::string& media_type, const std::string& id_text,
                        const Documents& docs) {
  TitleRecordParts parts;
  parts.media_type = media_type;
  fill_overview(parts, docs.details_fa, docs.details_en, imdb_id);
  fill_posters(parts, imdb_id, docs);
  fill_english_facts(parts, docs.details_en);
  fill_director_and_actors(parts, docs.credits_fa, docs);
  fill_titles(parts, docs.details_fa, docs.details_en, imdb_id, media_type);
  fill_remaining(parts, docs, media_type, id_text);
  return TitleRecord(make_title_record(parts));
}

struct FoundTitle {
  std::string media_type;  // "movie" or "tv"
  Json id;
  std::string id_text;
  LookupFailure failure;
};

std::string id_as_text(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

const Json* first_result(const Json& found, const char* list) {
  auto it = found.find(list);
  return it != found.end() && it->is_array() && !it->empty() ? &it->front() : nullptr;
}

// An episode's link names its series, so the user can be pointed there.
LookupFailure episode_failure(const Json& episode, const common::ProxyChoice& proxy) {
  LookupFailure failure;
  failure.cause = LookupCause::episode;
  const auto show = episode.find("show_id");
  if (show == episode.end() || show->is_null()) return failure;
  const std::string show_id = id_as_text(*show);
  const std::string base = "/3/tv/" + common::url_encode(show_id);
  if (const auto series = fetch_tmdb_json(tmdb_url(base, {{"language", "fa"}}), proxy, 15s,
                                          TMDB_REQUEST_RETRIES, "TMDB tv fa " + show_id);
      series && series->is_object())
    failure.series_title = text_member(*series, "name");
  if (const auto ids = fetch_tmdb_json(tmdb_url(base + "/external_ids"), proxy, 15s, TMDB_REQUEST_RETRIES,
                                       "TMDB external ids " + show_id);
      ids && ids->is_object())
    failure.series_imdb_id = text_member(*ids, "imdb_id");
  return failure;
}

// The film or series the find answer names (a film first), or why there is none.
FoundTitle identify_title(const Json& found, const std::string& imdb_id, const common::ProxyChoice& proxy) {
  for (const auto& [list, kind] : {std::pair{"movie_results", "movie"}, std::pair{"tv_results", "tv"}})
    if (const Json* title = first_result(found, list))
      return {kind, title->at("id"), id_as_text(title->at("id")), {}};
  FoundTitle none;
  if (const Json* episode = first_result(found, "tv_episode_results")) {
    none.failure = episode_failure(*episode, proxy);
    common::log_warning("کد " + imdb_id + " یک قسمت از سریال است (show_id " +
                        id_as_text(episode->value("show_id", Json())) + ")");
  } else if (first_result(found, "person_results")) {
    none.failure.cause = LookupCause::person;
  } else if (first_result(found, "tv_season_results")) {
    none.failure.cause = LookupCause::not_a_title;
  } else {
    none.failure.cause = LookupCause::unknown_id;
  }
  none.failure.http_status = 200;
  return none;
}

std::string title_cache_key(const std::string& imdb_id) { return "movie_info_" + imdb_id; }

// Find, then the Persian and the English details with the documents they
// append, in parallel: the record, or why there is none.
LookupOutcome fetch_title(const std::string& imdb_id, const common::ProxyChoice& proxy) {
  auto found = fetch_tmdb(tmdb_url("/3/find/" + common::url_encode(imdb_id),
                                   {{"language", "fa"}, {"external_source", "imdb_id"}}),
                          proxy, 20s, TMDB_REQUEST_RETRIES, "TMDB find " + imdb_id);
  if (!found.json || !found.json->is_object() || found.json->empty()) {
    common::log_error("دریافت اطلاعات اولیه TMDB برای " + imdb_id + " ناموفق بود");
    if (!found.failure.failed()) found.failure.cause = LookupCause::bad_answer;
    return {std::nullopt, found.failure, {}};
  }
  const auto title = identify_title(*found.json, imdb_id, proxy);
  if (title.failure.failed()) {
    common::log_warning("فیلم یا سریالی با کد " + imdb_id + " پیدا نشد");
    return {std::nullopt, title.failure, {}};
  }
  const std::string base = "/3/" + title.media_type + "/" + title.id_text;
  const std::string label = "TMDB " + title.media_type + " ";
  DetailsAnswer persian, english;
  std::vector<std::function<void()>> tasks = {
      [&] { persian = fetch_details(base, persian_request(), label + "fa " + title.id_text, proxy); },
      [&] { english = fetch_details(base, english_request(), label + "en " + title.id_text, proxy); },
  };
  common::shared_pool().run_all(tasks);
  Documents docs = documents_of(std::move(persian), std::move(english), title.media_type, title.id);

  if (docs.details_fa.empty() && docs.details_en.empty()) {
    common::log_error("دریافت جزئیات TMDB برای " + imdb_id + " ناموفق بود");
    if (!docs.first_failure.failed()) docs.first_failure.cause = LookupCause::bad_answer;
    return {std::nullopt, docs.first_failure, {}};
  }
  // Without the English details there is no English title, year, rating
  // or genres to file the folder under: the link fails with the reason.
  if (docs.details_en.empty()) {
    common::log_error("جزئیات انگلیسی TMDB برای " + imdb_id +
                      " دریافت نشد؛ پوشه‌ای ساخته نمی‌شود");
    if (!docs.english_failure.failed()) docs.english_failure.cause = LookupCause::bad_answer;
    return {std::nullopt, docs.english_failure, {}};
  }
  auto record = make_record(imdb_id, title.media_type, title.id_text, docs);
  if (!docs.failed.empty()) {
    // Kept, it would serve the gaps for a day; the next run asks again.
    common::log_warning(
        "اطلاعات فیلم " + imdb_id +
        " ناقص است و در کش ذخیره نشد؛ درخواست‌های ناموفق: " +
        join(docs.failed));
    return {std::move(record), {}, std::move(docs.missing)};
  }
  save_to_cache(title_cache_key(imdb_id), record.doc);
  common::log_info("اطلاعات فیلم " + imdb_id + " در کش ذخیره شد");
  memo().put(imdb_id, record);
  return {std::move(record), {}, {}};
}

}  // namespace

std::string tmdb_poster_url(const std::string& file_path) {
  // Trailing slashes go because the path below brings its own; file_path must start with one too,
  // so "/a.jpg" ends as "/t/p/w500/a.jpg".
  std::string base = common::install_config().tmdb_image_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/t/p/w500" + file_path;
}

void clear_title_memo() { memo().clear(); }

std::optional<TitleRecord> get_movie_or_tv_info(const std::string& imdb_id,
                                                const common::ProxyChoice& proxy) {
  return lookup_title(imdb_id, proxy).record;
}

LookupOutcome lookup_title(const std::string& imdb_id, const common::ProxyChoice& proxy) {
  if (auto known = memo().find(imdb_id)) return {std::move(known), {}, {}};
  try {
    if (auto cached = get_from_cache(title_cache_key(imdb_id));
        cached && !cached->is_null() && !cached->empty()) {
      common::log_info("اطلاعات فیلم " + imdb_id + " از کش بازیابی شد");
      TitleRecord record(*cached);
      memo().put(imdb_id, record);
      return {record, {}, {}};
    }
    return fetch_title(imdb_id, proxy);
  } catch (const std::exception& error) {
    common::log_error("خطای غیرمنتظره در دریافت اطلاعات فیلم " + imdb_id + ": " + error.what());
    return {std::nullopt, failure_of(LookupCause::bad_answer, error.what()), {}};
  }
}

}  // namespace vidorel::metadata

/*
 * Turns an IMDb id into a title record, trying the memo, then the cache, then TMDB. A find request
 * gives the TMDB id and kind; four requests then run in parallel into one Documents, followed by
 * the videos and the Persian images on the calling thread. The fill functions move the documents
 * into TitleRecordParts, from which make_title_record builds the record. A request noted in
 * Documents::failed keeps the record out of memo and cache, though the caller still gets it.
 */
#include "title_lookup.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http_client.h"
#include "install_config.h"
#include "localisation.h"
#include "log.h"
#include "text.h"
#include "tmdb_client.h"
#include "translate.h"

namespace vidorel::metadata {
namespace {

using namespace std::chrono_literals;

// Built on first use and shared by every lookup in the process; only complete records are put in.
common::TextMemo<TitleRecord>& memo() {
  static common::TextMemo<TitleRecord> instance(TITLE_MEMO_SIZE);
  return instance;
}

// When set, it wins over the processor count in lookup_worker_count.
std::optional<unsigned> worker_override;

// Runs the tasks on a pool of the given size and waits for all of them.
void run_on_pool(std::vector<std::function<void()>>& tasks, unsigned workers) {
  // Each next++ gives an index to exactly one worker, so no task runs twice, and a worker stops at
  // its first index past the end. With 4 tasks and 2 workers the counter ends at 6.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < tasks.size(); i = next++) tasks[i]();
  };
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < std::max(1u, workers); ++w) pool.emplace_back(work);
  // The workers use next and tasks by reference, so they must end before this returns. Joining
  // also makes their writes visible to the caller, which then reads the documents without a lock.
  for (auto& thread : pool) thread.join();
}

// A missing answer and one that is not an object both become {}, so later member lookups find
// nothing and value() can be called on the result.
Json object_or_empty(const std::optional<Json>& answer) {
  return answer && answer->is_object() ? *answer : Json::object();
}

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

// An image without a text file_path throws, and none of the list's addresses are returned.
std::vector<std::string> poster_addresses(const Json& images, const char* list) {
  std::vector<std::string> out;
  for (const auto& image : list_member(images, list))
    out.push_back(tmdb_poster_url(image.at("file_path").get<std::string>()));
  return out;
}

// The documents of one lookup. Each parallel task writes a member of its own, which needs no lock;
// only failed is shared between them. videos and images_fa are filled after the pool has ended.
struct Documents {
  Json details_fa, details_en, images_en, credits_fa, videos, images_fa;

  // The requests that got no answer; a record built without them is
  // incomplete and must not be kept. The four first run in parallel.
  std::mutex mutex;
  std::vector<std::string> failed;

  // context names the request in failed. The names stand in the order the requests failed, not the
  // order they were started.
  Json fetch(const std::string& url, const common::ProxyChoice& proxy, std::chrono::seconds timeout,
             const std::string& context) {
    auto answer = fetch_tmdb_json(url, proxy, timeout, TMDB_REQUEST_RETRIES, context);
    if (!answer) {
      std::lock_guard lock(mutex);
      failed.push_back(context);
    }
    return object_or_empty(answer);
  }
};

void fill_overview(TitleRecordParts& parts, const Json& fa, const Json& en, const std::string& imdb_id) {
  const std::string overview_fa = text_member(fa, "overview");
  const std::string overview_en = text_member(en, "overview");
  if (!overview_fa.empty()) {
    parts.overview = overview_fa;
  } else if (!overview_en.empty()) {
    // Only the TMDB requests take the caller's proxy; the translator is asked directly, here and
    // in fill_titles.
    parts.overview = translate_text(overview_en, common::ProxyChoice::direct());
    common::log_info("خلاصه داستان انگلیسی به فارسی ترجمه شد: " + imdb_id);
  } else {
    parts.overview = std::string(NO_OVERVIEW_TEXT);
    common::log_info("هیچ خلاصه داستانی برای " + imdb_id + " یافت نشد");
  }
}

// Persian images first, then the English ones not already listed, else
// the first backdrops.
void fetch_posters(TitleRecordParts& parts, const std::string& imdb_id, const std::string& media_type,
                   const std::string& id_text, Documents& docs, const common::ProxyChoice& proxy) {
  // A failure here is added to docs.failed, so that list must not be judged until this function
  // has run.
  docs.images_fa = docs.fetch(tmdb_url("/3/" + media_type + "/" + id_text + "/images", {{"language", "fa"}}),
                              proxy, 20s, "TMDB images fa " + id_text);
  std::vector<std::string> posters;
  // A malformed Persian list costs only the Persian posters. The English list below has no such
  // guard, and an exception from it ends the whole lookup.
  try {
    posters = poster_addresses(docs.images_fa, "posters");
  } catch (const std::exception& error) {
    posters.clear();
    common::log_error(std::string("خطا در دریافت پوستر‌های فارسی: ") +
                      error.what());
  }
  // Compares whole addresses: Persian [a, b] and English [b, c] give [a, b, c].
  for (const auto& address : poster_addresses(docs.images_en, "posters"))
    if (std::find(posters.begin(), posters.end(), address) == posters.end()) posters.push_back(address);
  if (posters.empty()) {
    const Json& backdrops = list_member(docs.images_en, "backdrops");
    // At most three backdrops stand in, fewer when TMDB lists fewer.
    for (std::size_t i = 0; i < backdrops.size() && i < 3; ++i)
      posters.push_back(tmdb_poster_url(backdrops[i].at("file_path").get<std::string>()));
  }
  if (posters.empty())
    common::log_warning("هیچ پوستری برای " + imdb_id +
                        " یافت نشد، از پوستر پیش‌فرض استفاده می‌شود");
  // May be empty: the default poster named in the warning is not put into the record.
  parts.poster_urls = posters;
}

// Country and company are set only when their lists yield something, so the "-" of
// TitleRecordParts survives an empty list or a failed English request.
void fill_english_facts(TitleRecordParts& parts, const Json& en) {
  std::vector<std::string> countries;
  for (const auto& country : list_member(en, "production_countries")) {
    const std::string name = text_member(country, "name");
    if (!name.empty()) countries.push_back(get_country_name(name));
  }
  if (!countries.empty()) parts.country = join(countries);
  parts.language = get_language_name(text_member(en, "original_language"));
  // A missing member becomes null and so "-", while a budget of 0 is a number and stays 0.
  parts.budget = number_or_dash(en.value("budget", Json()));
  parts.revenue = number_or_dash(en.value("revenue", Json()));
  parts.runtime = number_or_dash(en.value("runtime", Json()));
  std::vector<std::string> companies;
  for (const auto& company : list_member(en, "production_companies")) {
    const std::string name = text_member(company, "name");
    // A company without a name keeps its place as "-", whereas a country without one is dropped
    // above.
    companies.push_back(name.empty() ? "-" : name);
  }
  if (!companies.empty()) parts.production_company = join(companies);
  parts.vote_count = number_or_dash(en.value("vote_count", Json()));
}

// Takes every crew member whose job is exactly "Director", and the first five of the cast in the
// order given. When neither is found the "-" defaults stay. Names come from the Persian credits.
void fill_director_and_actors(TitleRecordParts& parts, const Json& credits_fa) {
  std::vector<std::string> directors;
  for (const auto& member : list_member(credits_fa, "crew"))
    if (text_member(member, "job") == "Director") directors.push_back(member.at("name").get<std::string>());
  if (!directors.empty()) parts.director = join(directors);
  std::vector<std::string> actors;
  const Json& cast = list_member(credits_fa, "cast");
  for (std::size_t i = 0; i < cast.size() && i < 5; ++i)
    actors.push_back(cast[i].at("name").get<std::string>());
  if (!actors.empty()) parts.actors = join(actors);
}

// Without a Persian title the English one stands in, translated unless it
// is already in Arabic script.
void fill_titles(TitleRecordParts& parts, const Json& fa, const Json& en, const std::string& imdb_id,
                 const std::string& media_type) {
  // TMDB calls a film's title "title" and a series' title "name".
  const char* title_key = media_type == "tv" ? "name" : "title";
  // Absent or null leaves title_en at its default, UNKNOWN_TITLE, which the steps below then use
  // like any other English title.
  if (en.contains(title_key) && !en.at(title_key).is_null())
    parts.title_en = en.at(title_key).get<std::string>();
  parts.title_fa = text_member(fa, title_key);
  if (common::is_blank(parts.title_fa)) {
    common::log_info(
        "نام فارسی برای " + imdb_id +
        " یافت نشد، از نام انگلیسی استفاده می‌شود: " + parts.title_en);
    parts.title_fa = parts.title_en;
    if (!has_arabic_block(parts.title_en)) {
      const std::string translated = translate_text(parts.title_en, common::ProxyChoice::direct());
      // An empty or unchanged translation is ignored, so title_fa keeps the English title set
      // above.
      if (!translated.empty() && translated != parts.title_en) {
        parts.title_fa = translated;
        common::log_info("عنوان " + imdb_id + " به فارسی ترجمه شد: " + parts.title_fa);
      }
    }
  }
}

void fill_remaining(TitleRecordParts& parts, const Documents& docs, const std::string& media_type) {
  const Json& fa = docs.details_fa;
  const Json& en = docs.details_en;
  for (const auto& genre : list_member(en, "genres"))
    parts.genres.push_back(genre_translate(genre.at("name").get<std::string>()));
  // The site alone decides: every YouTube video in the list is kept, whatever its type.
  for (const auto& video : list_member(docs.videos, "results"))
    if (text_member(video, "site") == "YouTube")
      parts.trailer_urls.push_back("https://www.youtube.com/watch?v=" + video.at("key").get<std::string>());
  const std::string date = text_member(en, media_type == "tv" ? "first_air_date" : "release_date");
  // "1999-03-31" gives "1999"; an empty date gives "", since substr(0, 4) accepts a shorter text.
  parts.release_year = date.substr(0, 4);
  const Json rating = en.value("vote_average", Json(0));
  // The default of value() covers only a missing member; one that is present but null comes back
  // as null and is turned into 0 here.
  parts.rating = rating.is_number() ? rating : Json(0);
  if (media_type == "tv") {
    const Json seasons_en = en.value("number_of_seasons", Json());
    // The Persian details serve as a second source, for instance when the English request failed.
    parts.number_of_seasons = seasons_en.is_number() ? seasons_en : fa.value("number_of_seasons", Json());
  } else {
    const Json collection = en.value("belongs_to_collection", Json());
    // For null or {} the collection_id stays null, and make_title_record then writes no collection
    // fields at all.
    if (collection.is_object() && !collection.empty()) {
      parts.collection_id = collection.at("id");
      parts.collection_name = text_member(collection, "name");
      const Json collection_fa = fa.value("belongs_to_collection", Json());
      if (collection_fa.is_object()) parts.collection_name_fa = text_member(collection_fa, "name");
    }
  }
  parts.credits_data = docs.credits_fa;
}

// Asks TMDB for the Persian images and may ask the translator for the
// overview and the title, then builds the record from the documents.
std::optional<TitleRecord> fetch_title_record(const std::string& imdb_id, const std::string& media_type,
                                              const std::string& id_text, Documents& docs,
                                              const common::ProxyChoice& proxy) {
  // The fill functions write to separate parts, except that fetch_posters also adds a document and
  // perhaps a failure to docs. Exceptions pass through to get_movie_or_tv_info, which logs them.
  TitleRecordParts parts;
  parts.media_type = media_type;
  fill_overview(parts, docs.details_fa, docs.details_en, imdb_id);
  fetch_posters(parts, imdb_id, media_type, id_text, docs, proxy);
  fill_english_facts(parts, docs.details_en);
  fill_director_and_actors(parts, docs.credits_fa);
  fill_titles(parts, docs.details_fa, docs.details_en, imdb_id, media_type);
  fill_remaining(parts, docs, media_type);
  return TitleRecord(make_title_record(parts));
}

}  // namespace

std::string tmdb_poster_url(const std::string& file_path) {
  // Trailing slashes go because the path below brings its own; file_path must start with one too,
  // so "/a.jpg" ends as "/t/p/w500/a.jpg".
  std::string base = common::install_config().tmdb_image_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/t/p/w500" + file_path;
}

unsigned lookup_worker_count() {
  // An override of 0 counts as 1, so there is always a worker to run the tasks.
  if (worker_override) return std::max(1u, *worker_override);
  const unsigned processors = std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0 for unknown. 1 processor gives 1 worker, 16 give 4, as
  // there are only four tasks.
  return processors == 0 ? 2 : std::min(4u, processors);
}

void set_lookup_worker_count_for_testing(std::optional<unsigned> count) { worker_override = count; }

void clear_title_memo() { memo().clear(); }

std::optional<TitleRecord> get_movie_or_tv_info(const std::string& imdb_id,
                                                const common::ProxyChoice& proxy) {
  if (auto known = memo().find(imdb_id)) return known;
  try {
    const std::string cache_key = "movie_info_" + imdb_id;
    // A null or empty cached document counts as a miss and leads to a new request. A hit is also
    // put in the memo, so the next call for this id skips the cache.
    if (auto cached = get_from_cache(cache_key); cached && !cached->is_null() && !cached->empty()) {
      common::log_info("اطلاعات فیلم " + imdb_id + " از کش بازیابی شد");
      TitleRecord record(*cached);
      memo().put(imdb_id, record);
      return record;
    }

    try {
      const auto found = fetch_tmdb_json(tmdb_url("/3/find/" + common::url_encode(imdb_id),
                                                  {{"language", "fa"}, {"external_source", "imdb_id"}}),
                                         proxy, 20s, TMDB_REQUEST_RETRIES, "TMDB find " + imdb_id);
      // No answer and an empty one end here as a failed request; an answer whose lists are empty
      // goes on and is logged below as not found.
      if (!found || !found->is_object() || found->empty()) {
        common::log_error("دریافت اطلاعات اولیه TMDB برای " + imdb_id + " ناموفق بود");
        return std::nullopt;
      }
      std::string media_type;
      Json title;
      // Films are tried before series and the first entry of the first non-empty list wins: empty
      // movie_results with one entry in tv_results gives "tv".
      for (const auto& [list, kind] : {std::pair{"movie_results", "movie"}, std::pair{"tv_results", "tv"}}) {
        auto it = found->find(list);
        if (it != found->end() && it->is_array() && !it->empty()) {
          title = it->front();
          media_type = kind;
          break;
        }
      }
      if (media_type.empty()) {
        common::log_warning("فیلم یا سریالی با کد " + imdb_id + " پیدا نشد");
        return std::nullopt;
      }
      const Json id = title.at("id");
      // dump() turns the number 603 into "603", but would put quotes round a string id and spoil
      // the path.
      const std::string id_text = id.is_string() ? id.get<std::string>() : id.dump();
      const std::string base = "/3/" + media_type + "/" + id_text;

      Documents docs;
      // The tasks hold references to docs, base and the other locals, which is sound because
      // run_on_pool returns only after the last task.
      std::vector<std::function<void()>> tasks = {
          [&] {
            docs.details_fa = docs.fetch(tmdb_url(base, {{"language", "fa"}}), proxy, 15s,
                                         "TMDB " + media_type + " fa " + id_text);
          },
          [&] {
            docs.details_en = docs.fetch(tmdb_url(base, {{"language", "en"}}), proxy, 15s,
                                         "TMDB " + media_type + " en " + id_text);
          },
          [&] {
            docs.images_en = docs.fetch(tmdb_url(base + "/images", {{"language", "en"}}), proxy, 15s,
                                        "TMDB images en " + id_text);
          },
          [&] {
            docs.credits_fa = docs.fetch(tmdb_url(base + "/credits", {{"language", "fa"}}), proxy, 15s,
                                         "TMDB credits fa " + id_text);
          },
      };
      run_on_pool(tasks, lookup_worker_count());

      // One language is enough to build a record, though an incomplete one; without either there
      // is nothing to show. The check precedes the videos and images, so a hopeless title costs no
      // further requests.
      if (docs.details_fa.empty() && docs.details_en.empty()) {
        common::log_error("دریافت جزئیات TMDB برای " + imdb_id + " ناموفق بود");
        return std::nullopt;
      }
      docs.videos =
          docs.fetch(tmdb_url(base + "/videos", {{"language", "en"}}), proxy, 12s, "TMDB videos " + id_text);

      auto record = fetch_title_record(imdb_id, media_type, id_text, docs, proxy);
      if (!record) return std::nullopt;
      // Read only now because the videos and the Persian images may have added to failed after the
      // pool ended.
      if (!docs.failed.empty()) {
        // Kept, it would serve the gaps for a day; the next run asks again.
        common::log_warning(
            "اطلاعات فیلم " + imdb_id +
            " ناقص است و در کش ذخیره نشد؛ درخواست‌های ناموفق: " +
            join(docs.failed));
        return record;
      }
      save_to_cache(cache_key, record->doc);
      common::log_info("اطلاعات فیلم " + imdb_id + " در کش ذخیره شد");
      memo().put(imdb_id, *record);
      return record;
    } catch (const std::exception& error) {
      common::log_error("خطای غیرمنتظره در دریافت اطلاعات فیلم " + imdb_id + ": " + error.what());
      return std::nullopt;
    }
  } catch (const std::exception& error) {
    // Catches what is thrown outside the inner block, such as by reading the cache; both handlers
    // turn an exception into an empty result.
    common::log_error("خطای غیرمنتظره در دریافت اطلاعات فیلم " + imdb_id + ": " + error.what());
    return std::nullopt;
  }
}

}  // namespace vidorel::metadata

/*
 * Sorts failed TMDB lookups into causes and words them in Persian for the user.
 * classify_tmdb_failure derives the cause from the HTTP status and the answer's body, while
 * failure_of wraps a cause the caller already knows. The resulting LookupFailure feeds either
 * lookup_failure_text, a full message with advice, or failure_cause_phrase, a short reason that
 * missing_parts_text puts in brackets after each part. no_imdb_id_text stands apart: it serves
 * links from which no title id could be taken, and judges them by their text alone.
 */
#include "metadata/lookup_failure.h"

#include "common/json_io.h"
#include "common/text.h"

namespace vidorel::metadata {
namespace {

// 0 means no code: the body is not JSON, not an object, or has no whole-number status_code. The
// classification relies on 0 matching none of the codes it tests.
int tmdb_status_code(std::string_view body) {
  const auto json = common::parse_json(body);
  if (!json || !json->is_object()) return 0;
  const auto found = json->find("status_code");
  return found != json->end() && found->is_number_integer() ? found->get<int>() : 0;
}

bool is_key_refusal(int tmdb_code) { return tmdb_code == 3 || tmdb_code == 7 || tmdb_code == 10; }

// Isolated as left-to-right text so that the Latin letters and the number keep their order inside
// a Persian sentence.
std::string status_text(const LookupFailure& failure) {
  return common::ltr_isolated("HTTP " + std::to_string(failure.http_status));
}

// ASCII only: the user's locale must not decide what a link holds.
bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the text holds prefix followed by a digit, not after a letter or digit.
bool holds_id(std::string_view text, std::string_view prefix) {
  // Goes on past a failed match, since a later one may count. With "nm", "/name/nm12" matches
  // after the slash; with "co", "example.com" does not, because "m" follows instead of a digit.
  for (auto at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
    const auto after = at + prefix.size();
    const bool starts = at == 0 || !is_ascii_alnum(text[at - 1]);
    if (starts && after < text.size() && text[after] >= '0' && text[after] <= '9') return true;
  }
  return false;
}

}  // namespace

LookupFailure classify_tmdb_failure(long http_status, std::string_view body,
                                    std::string_view transport_error) {
  LookupFailure failure;
  failure.http_status = http_status;
  failure.detail = std::string(transport_error);
  // Status 0 stands for no HTTP answer at all, so the body is not looked at and only the
  // transport's error text explains the failure.
  if (http_status == 0) {
    failure.cause = LookupCause::no_connection;
    return failure;
  }
  failure.tmdb_code = tmdb_status_code(body);
  // The order decides when status and code disagree. A refused key comes first, so 404 with code 7
  // is key_refused; 500 with code 34 is unknown_id, and 500 without a code is server_error. Status
  // 200 with none of these codes leaves the body itself as the trouble, hence bad_answer.
  if (http_status == 401 || is_key_refusal(failure.tmdb_code))
    failure.cause = LookupCause::key_refused;
  else if (http_status == 404 || failure.tmdb_code == 34)
    failure.cause = LookupCause::unknown_id;
  else if (http_status == 200)
    failure.cause = LookupCause::bad_answer;
  else
    failure.cause = LookupCause::server_error;
  return failure;
}

std::string failure_cause_phrase(const LookupFailure& failure) {
  switch (failure.cause) {
    case LookupCause::no_connection:
      return "پاسخی از سرور نرسید";
    case LookupCause::key_refused:
      return "TMDB کلید API را نپذیرفت";
    case LookupCause::unknown_id:
      return "سرور آن را نمی‌شناسد، " + status_text(failure);
    case LookupCause::server_error:
      return "خطای سرور، " + status_text(failure);
    case LookupCause::bad_answer:
      return "پاسخ قابل خواندن نبود";
    // Listed one by one, without a default, so that compilers which check switches over enums can
    // point out a newly added cause. These share the general phrase below.
    case LookupCause::episode:
    case LookupCause::person:
    case LookupCause::not_a_title:
    case LookupCause::none:
      break;
  }
  return "دریافت نشد";
}

std::string missing_parts_text(const std::vector<MissingPart>& missing) {
  std::string text;
  for (const auto& part : missing) {
    // Testing the text built so far puts the separator between entries only; an empty list gives
    // an empty text.
    if (!text.empty()) text += "، ";
    text += part.part + " (" + failure_cause_phrase(part.failure) + ")";
  }
  return text;
}

std::string no_imdb_id_text(std::string_view link) {
  const std::string shown = common::ltr_isolated(link);
  // A person's page gets its own wording; the other three prefixes share one. A link with none of
  // them falls through to the plain statement that no code was found.
  if (holds_id(link, "nm"))
    return "لینک " + shown + " صفحهٔ یک شخص است، نه فیلم یا سریال.\nلینک صفحهٔ یک فیلم یا سریال را وارد کنید.";
  if (holds_id(link, "co") || holds_id(link, "ch") || holds_id(link, "ev"))
    return "لینک " + shown + " صفحهٔ یک فیلم یا سریال نیست.\nلینک صفحهٔ یک فیلم یا سریال را وارد کنید.";
  return "کد IMDb از لینک " + shown + " استخراج نشد.";
}

// Status, code and series fields keep their defaults; for an episode the caller has to fill in the
// series fields if the message is to name the series.
LookupFailure failure_of(LookupCause cause, std::string detail) {
  LookupFailure failure;
  failure.cause = cause;
  failure.detail = std::move(detail);
  return failure;
}

std::string imdb_title_link(std::string_view imdb_id) {
  return "https://www.imdb.com/title/" + std::string(imdb_id) + "/";
}

std::string lookup_failure_text(const LookupFailure& failure, std::string_view imdb_id_view) {
  // Copied because the messages are joined with +, which std::string does not offer for a
  // string_view before C++26.
  const std::string imdb_id(imdb_id_view);
  switch (failure.cause) {
    case LookupCause::key_refused:
      return "TMDB کلید API برنامه را نپذیرفت (" + status_text(failure) +
             ").\nکلید TMDB را در تنظیمات نصب (tmdb_api_key یا VIDOREL_TMDB_API_KEY) بررسی کنید؛ "
             "پراکسی مشکلی ندارد.";
    case LookupCause::unknown_id:
      return "TMDB فیلم یا سریالی با کد " + imdb_id +
             " نمی‌شناسد.\nلینک را بررسی کنید؛ شاید این عنوان هنوز در TMDB ثبت نشده باشد.";
    // Title and id of the series are optional, each on its own: without a title the sentence just
    // omits it, and without an id the user is asked for the series link instead of being given
    // one.
    case LookupCause::episode: {
      std::string text = "کد " + imdb_id + " یک قسمت از سریال";
      if (!failure.series_title.empty()) text += " «" + failure.series_title + "»";
      text += " است، نه خود فیلم یا سریال.";
      if (!failure.series_imdb_id.empty())
        text += "\nبرای ساخت پوشهٔ سریال این لینک را وارد کنید: " +
                common::ltr_isolated(imdb_title_link(failure.series_imdb_id));
      else
        text += "\nلینک صفحهٔ خود سریال را وارد کنید.";
      return text;
    }
    case LookupCause::person:
      return "کد " + imdb_id +
             " در TMDB به یک شخص تعلق دارد، نه به فیلم یا سریال.\n"
             "لینک صفحهٔ یک فیلم یا سریال را وارد کنید.";
    case LookupCause::not_a_title:
      return "کد " + imdb_id + " در TMDB فیلم یا سریال نیست.\nلینک صفحهٔ یک فیلم یا سریال را وارد کنید.";
    case LookupCause::server_error:
      return "سرور TMDB برای " + imdb_id + " پاسخ خطا داد (" + status_text(failure) +
             ").\nکمی بعد دوباره تلاش کنید.";
    case LookupCause::bad_answer:
      return "پاسخ TMDB برای " + imdb_id + " قابل خواندن نبود.\nکمی بعد دوباره تلاش کنید.";
    // An unset cause shares the connection message after the switch, so every failure yields some
    // text.
    case LookupCause::none:
    case LookupCause::no_connection:
      break;
  }
  return "دریافت اطلاعات از TMDB برای " + imdb_id +
         " ناموفق بود.\nاتصال پراکسی یا رله را بررسی کنید و دوباره تلاش کنید.";
}

}  // namespace vidorel::metadata

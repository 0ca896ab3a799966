#pragma once

#include <string>
#include <string_view>
#include <vector>

// Why a title could not be looked up, kept as a value so every front end
// words it the same way (one table, one function).
namespace vidorel::metadata {

enum class LookupCause {
  none,
  no_connection,  // no answer from TMDB: network, proxy, time-out, TLS
  key_refused,    // 401, or TMDB status_code 3, 7 or 10
  unknown_id,     // find answered with every list empty, or 404 / status_code 34
  episode,        // the id names one episode of a series
  person,         // the id names a person
  not_a_title,    // another kind of TMDB entry (a season ...)
  server_error,   // TMDB answered 5xx or 429 through every retry
  bad_answer,     // an answer that cannot be read (not JSON, missing fields)
};

struct LookupFailure {
  LookupCause cause = LookupCause::none;
  long http_status = 0;  // the last answer's status, 0 when none came
  int tmdb_code = 0;     // TMDB's status_code in an error body, 0 when none
  std::string detail;    // the client's readable reason, for the log
  // For an episode: its series, as TMDB names it, and the series' IMDb id
  // (empty when TMDB did not give it).
  std::string series_title;
  std::string series_imdb_id;

  bool failed() const { return cause != LookupCause::none; }
};

// A failure of the kind given, with the reason for the log.
LookupFailure failure_of(LookupCause cause, std::string detail = {});

// A part of a title that did not come, and why: a request of its record,
// or a picture of its folder.
struct MissingPart {
  std::string part;  // in Persian, as the user reads it ("پوستر فصل ۲" ...)
  LookupFailure failure;
};

// The failure of one TMDB request: status and body of its last answer, or
// the transport's reason when none came.
LookupFailure classify_tmdb_failure(long http_status, std::string_view body,
                                    std::string_view transport_error);

// What the user reads when the title of imdb_id could not be looked up: what
// happened and what to do, in Persian, ready for the error box and the log.
std::string lookup_failure_text(const LookupFailure& failure, std::string_view imdb_id);

// The cause in a few words, for a line that names what is missing.
std::string failure_cause_phrase(const LookupFailure& failure);

// "part (cause), part (cause)": what a title's folder lacks.
std::string missing_parts_text(const std::vector<MissingPart>& missing);

// What the user reads when a link holds no title id: a person's, a
// company's or a character's page is named as such.
std::string no_imdb_id_text(std::string_view link);

// The IMDb address of a title.
std::string imdb_title_link(std::string_view imdb_id);

}  // namespace vidorel::metadata

#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "generated_catalogue.h"
#include "publisher_routes.h"
#include "tmdb_shapes.h"

namespace vidorel::standin {

// A fault injected into the answers of one path.
struct Fault {
  // Answered in turn, one per request; 200 is the normal answer and
  // DROP_STATUS closes the connection without a word. Once the list is used
  // up, requests get normal answers.
  std::vector<int> statuses;
  std::chrono::milliseconds delay{0};  // before every answer
  bool truncated_body = false;         // headers promise the whole body, half of it comes
  bool non_json_body = false;          // status 200 with an HTML page
  bool drop_connection = false;        // every request: connection closed, no answer
  // The body comes 2 bytes at a time with this pause before each piece.
  std::chrono::milliseconds trickle{0};
  // Only requests from this address are answered; others are dropped, as
  // behind a network that lets only a proxy out.
  std::string only_peer;
  // Sent as Retry-After with every status of the list but 200 ("2", or an HTTP date).
  std::string retry_after;
};
inline constexpr int DROP_STATUS = -1;

// "status=503,503,200;delay=30;truncate;nonjson;drop;trickle=500;peer=127.0.0.2;retry_after=2"
// ("drop" may also stand in the status list). Nothing on a malformed text; error gets the reason.
std::optional<Fault> parse_fault(std::string_view fault_text, std::string* error = nullptr);

struct TlsFiles {
  std::filesystem::path certificate;  // PEM
  std::filesystem::path private_key;  // PEM
};

struct StandinOptions {
  // Folder with the answers: "3/<path>.<language>.json" or "3/<path>.json"
  // per API path, but one "3/<kind>/<id>/images.json" per title holding
  // every language's images (filtered per request as TMDB does);
  // "images/<file>" for the image paths, "translate.json" (source text ->
  // translation), optional "faults.json" ({path: fault}) and "standin.json"
  // ({"api_key": ...}). Empty: no files, only generated titles.
  std::filesystem::path catalogue;
  // Titles made up on the fly beside the catalogue's (GeneratedCatalogue).
  std::size_t generated_titles = 0;
  // Every generated title of this kind (films or series) instead of the mix.
  std::optional<GeneratedKind> generated_kind;
  std::string api_key;  // empty: the catalogue's, else any key is accepted
  std::string host = "127.0.0.1";
  int port = 0;  // 0: a free port
  std::optional<TlsFiles> tls;
};

// The in-process server. Built-in routes: GET /3/... (TMDB v3, api_key
// checked: 401 on a wrong or missing key; answers shaped as TMDB's, see
// tmdb_shapes.h, and an unknown IMDb id found with empty lists; details
// with append_to_response carry each appended document as a member of that
// name, answered for the request's own query as its own request would be,
// without its id; at most 20 names, as TMDB takes, more give 400),
// GET /t/p/<size>/<file> (images), GET /translate_a/single (machine
// translation), GET /generated/links.txt (the links of the generated titles,
// one a line; 404 without any).
//
// Other routes (the publisher service) are added with get()/post() before
// start(); they get the same fault injection and request counting as the
// built-in ones. Faults are matched by exact path, by path + "?language=xx"
// (only requests with that language), and "*" matches every path. A fault
// status on an appended document's own path leaves that member out of the
// details answer instead, as TMDB leaves out what it cannot append.
class StandinServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit StandinServer(StandinOptions options);
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  // pattern is a cpp-httplib path pattern (regular expression).
  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);

  // Binds and serves on a background thread; false (with a reason) when the
  // port cannot be bound or the TLS files are unusable.
  bool start(std::string* error = nullptr);
  // Binds and serves on the calling thread until stop() from elsewhere.
  bool run(std::string* error = nullptr);
  void stop();

  int port() const { return port_; }
  std::string base_url() const;  // http(s)://127.0.0.1:<port>
  const StandinOptions& options() const { return options_; }
  const std::string& api_key() const { return api_key_; }
  // Nothing when the options ask for no generated titles.
  const GeneratedCatalogue* generated() const { return generated_.get(); }

  void set_fault(const std::string& path, Fault fault);
  void clear_faults();

  std::uint64_t connections_accepted() const { return connections_->load(); }
  std::uint64_t requests(const std::string& path) const;  // answered for this path
  std::uint64_t requests_total() const;
  // "GET /path?query" of every request, api_key masked.
  std::vector<std::string> request_log() const;
  // When each request came (before any delay of a fault), in order of arrival.
  struct Arrival {
    std::string path;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Arrival> arrivals() const;

 private:
  struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
  };
  struct Decision {
    int status = 200;
    std::chrono::milliseconds delay{0};
    bool truncated = false;
    bool non_json = false;
    bool drop = false;
    std::chrono::milliseconds trickle{0};
    std::string retry_after;
  };

  bool bind(std::string* error);
  void add_builtin_routes();
  Handler with_faults(Handler handler);
  Decision take_fault(const httplib::Request& request);
  void record(const httplib::Request& request);
  bool wait_or_stopped(std::chrono::milliseconds delay);
  void drop_connection(const httplib::Request& request);
  void close_client_connections();

  // The catalogue's answer to a TMDB path: parsed for the kinds the stand-in
  // shapes, null (with the bytes in raw) for the others and for files that
  // are not a JSON object; nothing without a file.
  std::optional<Json> catalogue_answer(std::string_view path, std::string_view language, TmdbAnswerKind kind,
                                       std::string& raw) const;
  // The answer to a TMDB path and query, shaped as TMDB's; as catalogue_answer.
  std::optional<Json> tmdb_document(const std::string& path, const httplib::Request& request,
                                    std::string& raw) const;
  // Adds the documents of append_to_response to a details answer; false when
  // the list is longer than TMDB takes.
  bool append_documents(Json& details, const httplib::Request& request);
  // Whether a fault on an appended document's path fails it this time.
  bool appended_fault(const std::string& path, const std::string& language);
  void serve_tmdb(const httplib::Request& request, httplib::Response& response);
  void serve_image(const httplib::Request& request, httplib::Response& response);
  void serve_translate(const httplib::Request& request, httplib::Response& response);
  void serve_generated_links(const httplib::Request& request, httplib::Response& response);

  StandinOptions options_;
  std::string api_key_;
  std::unique_ptr<GeneratedCatalogue> generated_;
  std::vector<Route> routes_;
  bool routes_prepared_ = false;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::shared_ptr<std::atomic<std::uint64_t>> connections_;

  mutable std::mutex mutex_;
  std::map<std::string, Fault> faults_;
  std::map<std::string, std::size_t> fault_positions_;
  std::map<std::string, std::uint64_t> request_counts_;
  std::vector<std::string> request_log_;
  std::vector<Arrival> arrivals_;
  std::map<std::string, std::string> translations_;

  std::mutex stop_mutex_;
  std::condition_variable stop_signal_;
  bool stopping_ = false;
};

}  // namespace vidorel::standin

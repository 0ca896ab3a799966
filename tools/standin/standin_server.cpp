/*
 * Answers like TMDB, its image host and a translate service over cpp-httplib, and can delay, break
 * or drop answers on request. Routes are collected in routes_; bind() wraps them in with_faults()
 * and gives them to a new HTTP server, so they must be added before start() or run(). A wrapped
 * request is recorded, then takes its turn in the configured faults, and reaches its handler if
 * none of them ends it. TMDB answers come from the generated catalogue first and the catalogue
 * folder second. mutex_ guards the faults, records and translations, while stop_mutex_ guards the
 * stopping flag that wakes delayed handlers.
 */
#include "standin_server.h"

#include <algorithm>
#include <cctype>

#ifndef _WIN32
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/atomic_file.h"
#include "common/json_io.h"
#include "tmdb_shapes.h"

namespace vidorel::standin {
namespace {

// Counts every accepted connection: cpp-httplib hands each one to the queue.
class CountingQueue : public httplib::TaskQueue {
 public:
  // The counter is shared with the StandinServer because cpp-httplib owns the queue and deletes it
  // when listening ends; the count outlives it and runs on over a restart.
  CountingQueue(std::size_t threads, std::shared_ptr<std::atomic<std::uint64_t>> counter)
      : pool_(threads), counter_(std::move(counter)) {}
  void enqueue(std::function<void()> fn) override {
    // One job is one connection, not one request: ten requests over a kept-alive connection add 1.
    counter_->fetch_add(1);
    pool_.enqueue(std::move(fn));
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  std::shared_ptr<std::atomic<std::uint64_t>> counter_;
};

constexpr const char* JSON_TYPE = "application/json;charset=utf-8";
// The documents one details request may append.
constexpr std::size_t MAX_APPENDED = 20;

std::string tmdb_error(int status_code, const std::string& message) {
  Json body;
  body["success"] = false;
  body["status_code"] = status_code;
  body["status_message"] = message;
  return common::dump_json(body, common::COMPACT_LAYOUT);
}

// Accepts one path segment or language name. A '/' is not among the allowed characters, so a
// segment cannot bring in a further folder, and "." and ".." are refused by name; "a..b" is an
// ordinary name and passes.
bool safe_segment(std::string_view segment) {
  if (segment.empty() || segment == "." || segment == "..") return false;
  return std::all_of(segment.begin(), segment.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.'; });
}

// The catalogue file for an address path, or nothing when the path could
// leave the catalogue.
std::optional<std::filesystem::path> catalogue_path(const std::filesystem::path& root,
                                                    std::string_view path) {
  std::filesystem::path result = root;
  // Starts after the leading '/': "/3/movie/5" becomes root/3/movie/5.
  std::size_t start = 1;
  // The "<=" gives a trailing '/' one last empty segment, which is refused: "/3/movie/" names
  // nothing.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto segment = path.substr(start, end - start);
    if (!safe_segment(segment)) return std::nullopt;
    result /= std::string(segment);
    start = end + 1;
  }
  return result;
}

// The names of append_to_response, in order, empty ones dropped.
std::vector<std::string> appended_names(std::string_view list) {
  // "credits,,videos" gives credits and videos. Repeated names are kept here and count towards
  // MAX_APPENDED.
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    auto end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) names.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string content_type_of(const std::filesystem::path& file) {
  // The extension is put in lower case first, so "A.JPG" is served as image/jpeg too.
  auto ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".json") return JSON_TYPE;
  return "application/octet-stream";
}

std::string mask_key(std::string target, const std::string& key) {
  // An empty key would be found at each position and the loop would never end, so the target is
  // returned as it is. Otherwise, with the key "abc", "/3/x?api_key=abc" becomes
  // "/3/x?api_key=****".
  if (key.empty()) return target;
  for (auto pos = target.find(key); pos != std::string::npos; pos = target.find(key, pos))
    target.replace(pos, key.size(), "****");
  return target;
}

#ifndef _WIN32
int local_port_of(int fd) {
  // sockaddr_storage is large enough for IPv4 and IPv6 addresses; the family says which one was
  // filled in. Ports arrive in network byte order, so ntohs is needed before comparing them with
  // port_.
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return -1;
}

int peer_port_of(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // Fails for a socket without a peer, such as the listening one. The -1 makes shutdown_sockets()
  // pass over it.
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return -1;
}

// cpp-httplib does not hand the socket to a handler; find the accepted
// socket by its two ports. A handler's own connection cannot close under it;
// at stop a worker may close one of its sockets meanwhile, which is harmless
// in the stand-in's own process and in tests, where nothing else connects then.
template <typename Match>
void shutdown_sockets(int server_port, Match match) {
  // The cap keeps the scan short where the process may open a huge number of files.
  const long limit = std::min(sysconf(_SC_OPEN_MAX), 65536L);
  // Starts at 3 to leave out standard input, output and error.
  for (int fd = 3; fd < limit; ++fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    if (local_port_of(fd) != server_port) continue;
    const int peer = peer_port_of(fd);
    // Matching sockets are shut down, not closed: cpp-httplib still owns the descriptor and closes
    // it itself. Closing it here could let the number be reused while a worker still holds it.
    if (peer < 0 || !match(peer)) continue;
    ::shutdown(fd, SHUT_RDWR);
  }
}
#endif

}  // namespace

// Reads parts separated by ';'. "status=503,503,200;delay=30" gives three statuses, used one per
// request, and a delay of 30 ms. The first bad part ends the parsing with nothing returned and the
// reason in error, which may be null.
std::optional<Fault> parse_fault(std::string_view fault_text, std::string* error) {
  Fault fault;
  auto fail = [&](const std::string& reason) -> std::optional<Fault> {
    if (error) *error = reason;
    return std::nullopt;
  };
  std::size_t start = 0;
  while (start <= fault_text.size()) {
    auto end = fault_text.find(';', start);
    if (end == std::string_view::npos) end = fault_text.size();
    std::string part(fault_text.substr(start, end - start));
    start = end + 1;
    // Empty parts are passed over, so "drop;" and an empty text are valid, the latter being a
    // fault that does nothing.
    if (part.empty()) continue;
    auto equals = part.find('=');
    // Without '=' the position is npos and substr takes the whole part, so plain flags such as
    // "truncate" need no case of their own.
    const std::string name = part.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : part.substr(equals + 1);
    try {
      if (name == "status") {
        std::size_t at = 0;
        while (at <= value.size()) {
          auto comma = value.find(',', at);
          if (comma == std::string::npos) comma = value.size();
          const std::string item = value.substr(at, comma - at);
          at = comma + 1;
          // "drop" may stand among the numbers: "status=503,drop,200" fails the first request,
          // cuts the connection of the second and lets the third through.
          if (item == "drop")
            fault.statuses.push_back(DROP_STATUS);
          else if (!item.empty())
            fault.statuses.push_back(std::stoi(item));
        }
      } else if (name == "delay") {
        fault.delay = std::chrono::milliseconds(std::stoi(value));
      } else if (name == "truncate") {
        fault.truncated_body = true;
      } else if (name == "nonjson") {
        fault.non_json_body = true;
      } else if (name == "drop") {
        fault.drop_connection = true;
      } else if (name == "trickle") {
        fault.trickle = std::chrono::milliseconds(std::stoi(value));
      } else if (name == "peer") {
        if (value.empty()) return fail("\"peer\" needs an address");
        fault.only_peer = value;
      } else if (name == "retry_after") {
        if (value.empty()) return fail("\"retry_after\" needs a value");
        fault.retry_after = value;
      } else {
        return fail("unknown fault \"" + name + "\"");
      }
    } catch (const std::exception&) {
      // std::stoi throws for text that is no number and for one that does not fit an int; both end
      // up here.
      return fail("bad number in \"" + part + "\"");
    }
  }
  return fault;
}

StandinServer::StandinServer(StandinOptions options)
    : options_(std::move(options)), connections_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
  // A key given in the options wins; standin.json is read just when there is none. If neither
  // gives one, serve_tmdb() accepts requests with any key.
  api_key_ = options_.api_key;
  if (options_.generated_titles > 0)
    generated_ = std::make_unique<GeneratedCatalogue>(options_.generated_titles, options_.generated_kind);
  // The files below belong to the catalogue folder, so a server with generated titles alone is
  // complete here.
  if (options_.catalogue.empty()) return;
  std::string text;
  if (api_key_.empty() && common::read_file(options_.catalogue / "standin.json", text)) {
    if (auto json = common::parse_json(text); json && json->is_object() && json->contains("api_key"))
      api_key_ = json->value("api_key", "");
  }
  if (common::read_file(options_.catalogue / "translate.json", text)) {
    if (auto json = common::parse_json(text); json && json->is_object())
      for (const auto& [source, target] : json->items())
        if (target.is_string()) translations_[source] = target.get<std::string>();
  }
  // The file maps a path to a fault text. Entries that are not strings or do not parse are left
  // out without a message, as no error pointer is passed.
  if (common::read_file(options_.catalogue / "faults.json", text)) {
    if (auto json = common::parse_json(text); json && json->is_object())
      for (const auto& [path, fault_text] : json->items())
        if (fault_text.is_string())
          if (auto fault = parse_fault(fault_text.get<std::string>())) faults_[path] = *fault;
  }
}

// Destroying a std::thread that is still joinable would end the process, so the listening thread
// is joined here if the owner has not called stop().
StandinServer::~StandinServer() { stop(); }

// Just remembers the route; bind() registers it. cpp-httplib tries patterns in the order they were
// registered, so a route added before the first start comes ahead of the built-in ones and can
// take over their paths.
void StandinServer::get(const std::string& pattern, Handler handler) {
  routes_.push_back({"GET", pattern, std::move(handler)});
}

void StandinServer::post(const std::string& pattern, Handler handler) {
  routes_.push_back({"POST", pattern, std::move(handler)});
}

std::string StandinServer::base_url() const {
  // Uses the loopback address whatever host was bound. The port is known once bind() has
  // succeeded, which matters when port 0 was asked for.
  return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void StandinServer::set_fault(const std::string& path, Fault fault) {
  std::lock_guard lock(mutex_);
  faults_[path] = std::move(fault);
  // Without this a new list of statuses would start where the old one for the same path had
  // stopped.
  fault_positions_.erase(path);
}

void StandinServer::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
  fault_positions_.clear();
}

std::uint64_t StandinServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = request_counts_.find(path);
  return it == request_counts_.end() ? 0 : it->second;
}

std::uint64_t StandinServer::requests_total() const {
  std::lock_guard lock(mutex_);
  return request_log_.size();
}

std::vector<std::string> StandinServer::request_log() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so the caller can walk it while requests still arrive.
  return request_log_;
}

std::vector<StandinServer::Arrival> StandinServer::arrivals() const {
  std::lock_guard lock(mutex_);
  return arrivals_;
}

void StandinServer::record(const httplib::Request& request) {
  std::lock_guard lock(mutex_);
  // Taken under the lock, so the list is in order of time.
  arrivals_.push_back({request.path, std::chrono::steady_clock::now()});
  // Counts go by path without the query, while the log line below has the method and the full
  // target, with the key masked.
  ++request_counts_[request.path];
  request_log_.push_back(request.method + " " + mask_key(request.target, api_key_));
}

// Merges the faults that fit the request into one decision and moves their status lists on by one.
// With "status=503,200" the first request gets 503, the second goes through, and so do later ones,
// as a used-up list has no effect.
StandinServer::Decision StandinServer::take_fault(const httplib::Request& request) {
  std::lock_guard lock(mutex_);
  Decision decision;
  const std::string& path = request.path;
  // A key such as "/3/movie/5?language=fa" lets one language fail while others work. Other query
  // parameters play no part.
  const std::string by_language = path + "?language=" + request.get_param_value("language");
  for (const std::string& key : {std::string("*"), path, by_language}) {
    auto it = faults_.find(key);
    if (it == faults_.end()) continue;
    const Fault& fault = it->second;
    // When several faults apply, the longest delay and trickle win and a flag set by one of them
    // is enough.
    decision.delay = std::max(decision.delay, fault.delay);
    decision.truncated = decision.truncated || fault.truncated_body;
    decision.non_json = decision.non_json || fault.non_json_body;
    // With only_peer set, a request from any other address is dropped, as if the server could not
    // be reached from there.
    decision.drop = decision.drop || fault.drop_connection ||
                    (!fault.only_peer.empty() && request.remote_addr != fault.only_peer);
    decision.trickle = std::max(decision.trickle, fault.trickle);
    auto& position = fault_positions_[key];
    // The lists of "*", the path and the path with its language advance independently, even when
    // an earlier one has already chosen the status. The first status other than 200 is kept: if
    // "*" gives 503 and the path gives 404, the answer is 503 and both turns are used.
    if (position < fault.statuses.size()) {
      const int status = fault.statuses[position++];
      if (status == DROP_STATUS) {
        decision.drop = true;
      } else if (decision.status == 200) {
        decision.status = status;
        decision.retry_after = fault.retry_after;
      }
    }
  }
  return decision;
}

bool StandinServer::wait_or_stopped(std::chrono::milliseconds delay) {
  std::unique_lock lock(stop_mutex_);
  // Returns true after the full delay and false when the server is stopping. The predicate also
  // catches a stop that came before the wait began.
  return !stop_signal_.wait_for(lock, delay, [this] { return stopping_; });
}

void StandinServer::drop_connection(const httplib::Request& request) {
#ifndef _WIN32
  // The client's port tells its connection apart from the others on the server's port.
  const int peer = request.remote_port;
  shutdown_sockets(port_, [peer](int port) { return port == peer; });
#else
  (void)request;
#endif
}

void StandinServer::close_client_connections() {
#ifndef _WIN32
  shutdown_sockets(port_, [](int) { return true; });
#endif
}

// Wraps a handler so that faults apply to it without its knowing. Delay, drop and injected status
// act before the handler; the changes to the body act on what it produced.
StandinServer::Handler StandinServer::with_faults(Handler handler) {
  return [this, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
    // Recorded before any fault acts, so dropped and failed requests are counted too.
    record(request);
    const Decision decision = take_fault(request);
    // The worker waits here, and stop() can cut the wait short; the request then ends with 503
    // instead of holding up the shutdown.
    if (decision.delay.count() > 0 && !wait_or_stopped(decision.delay)) {
      response.status = 503;
      return;
    }
    if (decision.drop) {
      drop_connection(request);
      // Where the socket has been shut down the client does not get this status; it sees the
      // connection end.
      response.status = 500;
      return;
    }
    // The handler is not called, so an injected failure leaves its state alone: a failed POST to
    // the inbox changes no message.
    if (decision.status != 200) {
      response.status = decision.status;
      if (!decision.retry_after.empty()) response.set_header("Retry-After", decision.retry_after);
      response.set_content(tmdb_error(decision.status, "Injected failure."), JSON_TYPE);
      return;
    }
    handler(request, response);
    // The handler has already run, so its effects remain although the client gets an HTML page
    // with status 200.
    if (decision.non_json) {
      response.status = 200;
      response.set_content("<html><body>Service temporarily unavailable</body></html>", "text/html");
    }
    if (decision.truncated) {
      // The provider is called after this function has returned, so it shares ownership of the
      // body.
      auto body = std::make_shared<std::string>(std::move(response.body));
      response.body.clear();
      auto type = response.get_header_value("Content-Type");
      // Announces the full length, sends half and then returns false, which makes cpp-httplib give
      // up the connection. For 100 bytes the client is promised 100 and gets 50. This takes
      // precedence over trickle.
      response.set_content_provider(body->size(), type.empty() ? JSON_TYPE : type,
                                    [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset == 0) sink.write(body->data(), body->size() / 2);
                                      return false;
                                    });
    } else if (decision.trickle.count() > 0) {
      auto body = std::make_shared<std::string>(std::move(response.body));
      response.body.clear();
      auto type = response.get_header_value("Content-Type");
      const auto pause = decision.trickle;
      // Sends two bytes after each pause: 5 bytes go out as 2, 2 and 1, over three pauses.
      // cpp-httplib calls the provider again with the advanced offset until the announced size is
      // reached; a stop ends it early.
      response.set_content_provider(
          body->size(), type.empty() ? JSON_TYPE : type,
          [this, body, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (!wait_or_stopped(pause)) return false;
            return sink.write(body->data() + offset, std::min<std::size_t>(2, body->size() - offset));
          });
    }
  };
}

// The result has three forms: nothing when there is no file, a null Json when the text in raw is
// to be served unchanged, and an object when the caller may reshape it.
std::optional<Json> StandinServer::catalogue_answer(std::string_view path, std::string_view language,
                                                    TmdbAnswerKind kind, std::string& raw) const {
  if (options_.catalogue.empty()) return std::nullopt;
  const auto base = catalogue_path(options_.catalogue, path);
  if (!base) return std::nullopt;
  // The language goes into the file name: for "/3/movie/5" and "fa", "5.fa.json" is tried first
  // and "5.json" second.
  const std::string name = base->filename().string();
  bool found = false;
  // One images file per title holds every language; the answer is filtered from it.
  if (kind != TmdbAnswerKind::images && !language.empty() && safe_segment(language))
    found = common::read_file(base->parent_path() / (name + "." + std::string(language) + ".json"), raw);
  if (!found) found = common::read_file(base->parent_path() / (name + ".json"), raw);
  if (!found) return std::nullopt;
  // Kinds that need no reshaping are not parsed, so the client gets the file byte for byte.
  if (kind == TmdbAnswerKind::other) return Json();
  auto json = common::parse_json(raw);
  // A malformed file is served as it is: tests use such files for broken answers.
  return json && json->is_object() ? *json : Json();
}

// Finds the document for a path and shapes it by its kind. It keeps the three forms of
// catalogue_answer(), so callers must test for nothing first and for null second. serve_tmdb()
// uses it for the request's own path and append_documents() for the paths below it.
std::optional<Json> StandinServer::tmdb_document(const std::string& path, const httplib::Request& request,
                                                 std::string& raw) const {
  const std::string language = request.get_param_value("language");
  const TmdbAnswerKind kind = tmdb_answer_kind(path);
  std::optional<Json> answer;
  // A generated title hides a catalogue file of the same path; the folder is asked just when the
  // generator knows nothing.
  if (generated_) answer = generated_->tmdb_answer(path, language);
  if (!answer) answer = catalogue_answer(path, language, kind, raw);
  // TMDB answers an IMDb id it does not know with empty lists, not 404.
  if (!answer && kind == TmdbAnswerKind::find) answer = Json::object();
  // A null answer means raw holds the text, and there is no object to filter or complete.
  if (!answer || answer->is_null()) return answer;
  if (kind == TmdbAnswerKind::images)
    return filter_images(*answer, language, request.get_param_value("include_image_language"));
  if (kind == TmdbAnswerKind::find) return complete_find(std::move(*answer));
  if (kind == TmdbAnswerKind::details) return complete_details(std::move(*answer));
  return answer;
}

// Appended documents never pass through with_faults(), so their faults are looked up here.
// Statuses alone count: a listed value other than 200 leaves the document out, while delays and
// flags have no effect. The "*" fault is not consulted.
bool StandinServer::appended_fault(const std::string& path, const std::string& language) {
  std::lock_guard lock(mutex_);
  bool fails = false;
  for (const std::string& key : {path, path + "?language=" + language}) {
    const auto it = faults_.find(key);
    if (it == faults_.end()) continue;
    // The positions are shared with direct requests: a 503 used up while appending credits is not
    // given again to a later request for the credits path. The loop goes through both keys even
    // after a failure, so both lists advance.
    auto& position = fault_positions_[key];
    if (position < it->second.statuses.size() && it->second.statuses[position++] != 200) fails = true;
  }
  return fails;
}

bool StandinServer::append_documents(Json& details, const httplib::Request& request) {
  const auto names = appended_names(request.get_param_value("append_to_response"));
  // Checked before anything is added, so false leaves the details untouched. 20 names are accepted
  // and 21 are not.
  if (names.size() > MAX_APPENDED) return false;
  const std::string language = request.get_param_value("language");
  for (const auto& name : names) {
    // Fields the details already have are not overwritten; this also makes a repeated name count
    // once.
    if (details.contains(name) || !safe_segment(name)) continue;
    // For "/3/movie/5" and "credits" this is "/3/movie/5/credits", the same path a separate
    // request would use, with the same query parameters.
    const std::string path = request.path + "/" + name;
    std::string raw;
    auto document = tmdb_document(path, request, raw);
    // Kinds served as raw text come back as null and have to be parsed before they can be placed
    // inside the details.
    if (document && document->is_null()) document = common::parse_json(raw);
    // What TMDB cannot give, or does not know, is left out without a word.
    if (appended_fault(path, language) || !document || !document->is_object()) continue;
    // The title's id is the details' own; an appended document does not repeat it.
    document->erase("id");
    details[name] = std::move(*document);
  }
  return true;
}

void StandinServer::serve_tmdb(const httplib::Request& request, httplib::Response& response) {
  // The key is checked before the lookup, so a wrong key gets 401 for unknown paths as well.
  if (!api_key_.empty() && request.get_param_value("api_key") != api_key_) {
    response.status = 401;
    response.set_content(tmdb_error(7, "Invalid API key: You must be granted a valid key."), JSON_TYPE);
    return;
  }
  std::string raw;
  auto answer = tmdb_document(request.path, request, raw);
  if (!answer) {
    response.status = 404;
    response.set_content(tmdb_error(34, "The resource you requested could not be found."), JSON_TYPE);
    return;
  }
  // Raw text goes out before the append step, so a malformed details file is served unchanged even
  // when append_to_response is given.
  if (answer->is_null()) {
    response.status = 200;
    response.set_content(raw, JSON_TYPE);
    return;
  }
  if (tmdb_answer_kind(request.path) == TmdbAnswerKind::details && request.has_param("append_to_response") &&
      answer->is_object() && !append_documents(*answer, request)) {
    response.status = 400;
    response.set_content(tmdb_error(47, "Too many append to response objects: the maximum is " +
                                            std::to_string(MAX_APPENDED) + "."),
                         JSON_TYPE);
    return;
  }
  response.status = 200;
  response.set_content(common::dump_json(*answer, common::COMPACT_LAYOUT), JSON_TYPE);
}

void StandinServer::serve_image(const httplib::Request& request, httplib::Response& response) {
  // /t/p/<size>/<file>: every size is served from the same file.
  const std::string& path = request.path;
  // Finds the '/' after the size: in "/t/p/w342/a.jpg" it is at index 9, and the rest, "/a.jpg",
  // is the name looked up.
  const auto slash = path.find('/', std::string("/t/p/").size());
  if (generated_ && slash != std::string::npos) {
    if (auto image = generated_->image(std::string_view(path).substr(slash))) {
      response.status = 200;
      response.set_content(image->bytes, image->content_type);
      return;
    }
  }
  // Stays empty without a catalogue folder or when catalogue_path() refuses the name; both end in
  // the same 404 as a missing file.
  std::optional<std::filesystem::path> file;
  if (slash != std::string::npos && !options_.catalogue.empty())
    file = catalogue_path(options_.catalogue / "images", path.substr(slash));
  std::string bytes;
  if (file && common::read_file(*file, bytes)) {
    response.status = 200;
    response.set_content(bytes, content_type_of(*file));
    return;
  }
  response.status = 404;
  response.set_content("Not found", "text/plain");
}

void StandinServer::serve_translate(const httplib::Request& request, httplib::Response& response) {
  // The answer form of the public translate endpoint: sentences in [0], each
  // [translation, source, ...], then the detected source language.
  const std::string text = request.get_param_value("q");
  if (text.empty() || request.get_param_value("tl").empty()) {
    response.status = 400;
    response.set_content("Bad request", "text/plain");
    return;
  }
  // A text without an entry in translate.json comes back as its own translation, so a missing
  // entry is not an error.
  std::string translated = text;
  {
    // Held for the lookup and the copy alone; the answer is built without it.
    std::lock_guard lock(mutex_);
    if (auto it = translations_.find(text); it != translations_.end()) translated = it->second;
  }
  Json sentence = Json::array({translated, text, nullptr, nullptr, 10});
  // The sentence sits two arrays deep. For "Hi" without an entry the answer is
  // [[["Hi","Hi",null,null,10]],null,"en"]. The source language is "en" whatever the text.
  Json answer = Json::array({Json::array({sentence}), nullptr, "en"});
  response.status = 200;
  response.set_content(common::dump_json(answer, common::COMPACT_LAYOUT), JSON_TYPE);
}

void StandinServer::serve_generated_links(const httplib::Request&, httplib::Response& response) {
  if (!generated_) {
    response.status = 404;
    response.set_content("Not found", "text/plain");
    return;
  }
  response.status = 200;
  response.set_content(generated_->links(), "text/plain;charset=utf-8");
}

void StandinServer::add_builtin_routes() {
  get(R"(/3/.*)", [this](const httplib::Request& q, httplib::Response& r) { serve_tmdb(q, r); });
  get(R"(/t/p/[^/]+/.+)", [this](const httplib::Request& q, httplib::Response& r) { serve_image(q, r); });
  get(R"(/translate_a/single)",
      [this](const httplib::Request& q, httplib::Response& r) { serve_translate(q, r); });
  get(R"(/generated/links\.txt)",
      [this](const httplib::Request& q, httplib::Response& r) { serve_generated_links(q, r); });
}

// Creates the HTTP server, registers the routes and takes the port, but does not listen yet.
// start() and run() can thus report a certificate or port problem to their caller before a request
// is accepted.
bool StandinServer::bind(std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (server_) return fail("already started");
  if (options_.tls) {
    auto ssl = std::make_unique<httplib::SSLServer>(options_.tls->certificate.string().c_str(),
                                                    options_.tls->private_key.string().c_str());
    if (!ssl->is_valid()) return fail("the TLS certificate or key cannot be used");
    server_ = std::move(ssl);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  {
    // Clears the flag left by an earlier stop(); otherwise delayed and trickled answers would
    // break off at once after a restart.
    std::lock_guard lock(stop_mutex_);
    stopping_ = false;
  }
  auto counter = connections_;
  // cpp-httplib calls this when listening begins and deletes the queue afterwards, hence the plain
  // new. A kept-alive connection occupies one of the 32 workers while it is open.
  server_->new_task_queue = [counter] { return new CountingQueue(32, counter); };
  server_->set_tcp_nodelay(true);
  // The high count keeps a long run of requests on one connection, so the number of connections
  // reflects the client's own reuse and not a low server limit.
  server_->set_keep_alive_max_count(10000);
  server_->set_keep_alive_timeout(30);

  // routes_ survives stop(), so preparing it again on a restart would add the built-in routes
  // twice.
  if (!routes_prepared_) {
    register_publisher_routes(*this);
    add_builtin_routes();
    routes_prepared_ = true;
  }
  // The HTTP server is new after each stop(), so the stored routes are registered again. The
  // handler is copied, not moved, to keep the list usable for the next start.
  for (auto& route : routes_) {
    auto handler = with_faults(route.handler);
    if (route.method == "POST")
      server_->Post(route.pattern, handler);
    else
      server_->Get(route.pattern, handler);
  }
  // Port 0 lets the system choose a free port, and port_ then holds the one it chose. base_url()
  // and the search for sockets depend on that value.
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.host);
    if (port_ <= 0) return fail("no free port on " + options_.host);
  } else {
    if (!server_->bind_to_port(options_.host, options_.port))
      return fail("port " + std::to_string(options_.port) + " on " + options_.host + " is not free");
    port_ = options_.port;
  }
  return true;
}

bool StandinServer::start(std::string* error) {
  if (!bind(error)) {
    server_.reset();
    return false;
  }
  // The port is already bound, so clients connecting before the thread begins to accept wait in
  // the system's queue and are not refused.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits up to about 5 seconds for the loop to run, so that a stop() soon after start() finds a
  // running server to stop.
  for (int i = 0; i < 5000 && !server_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

bool StandinServer::run(std::string* error) {
  if (!bind(error)) {
    server_.reset();
    return false;
  }
  // Listens on the calling thread and returns when listening ends; thread_ stays unused, which is
  // why stop() tests joinable().
  return server_->listen_after_bind();
}

void StandinServer::stop() {
  // Makes a second call harmless, such as the destructor's after an explicit stop().
  if (!server_) return;
  {
    std::lock_guard lock(stop_mutex_);
    // Set under the mutex the waiters use, so a waiter cannot test the flag, miss the notification
    // and then sleep for its full delay.
    stopping_ = true;
  }
  stop_signal_.notify_all();
  // Stops accepting first, so no new connection arrives while the remaining ones are being shut
  // down.
  server_->stop();
  // Idle keep-alive connections would hold the workers until their time-out.
  close_client_connections();
  // The thread uses server_ until it ends, so it must be joined before the server is destroyed.
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

}  // namespace vidorel::standin

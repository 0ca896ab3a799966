/*
 * Runs blocking HTTP requests over libcurl and reports a failed transfer inside the HttpResponse.
 * http_request and http_download both go through perform, which takes a handle from a process-wide
 * pool, sets its options, runs it, reads the result and gives it back. Meanwhile the callbacks
 * fill one Transfer on perform's stack and note there why they stopped; classify turns those notes
 * and libcurl's code into an error kind. The result must be read before the handle goes back,
 * since that resets it. Retry-After parsing and percent-encoding stand beside this path.
 */
#include "common/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/file.h>
#include <sys/socket.h>
#endif

#include "common/install_config.h"
#include "common/paths.h"
#include "common/text.h"

namespace vidorel::common {
namespace {

std::atomic<std::uint64_t> connections_opened{0};
// Read when a request's options are set, so a change touches later requests and not one already
// running.
std::atomic<bool> connection_reuse{true};

// One share handle for the whole process: DNS answers and TLS sessions. The
// connections themselves live in the transfer handles of HandlePool: libcurl
// does not support one connection cache used by threads at once, and a batch
// run makes requests from several threads.
class SharedState {
 public:
  SharedState() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedState::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedState::unlock);
    // libcurl hands this pointer to lock and unlock, so the object must keep its address;
    // shared_state() creates it on the heap and never deletes it.
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    const auto* info = curl_version_info(CURLVERSION_NOW);
    // capath is null when libcurl was built without a default folder. The string then stays empty,
    // and the two places that set a CAPATH option leave it out.
    if (info && info->capath) default_capath_ = info->capath;
  }
  // Left alive until exit: worker threads may still finish a transfer while
  // static objects are destroyed.
  CURLSH* share() const { return share_; }
  const std::string& default_capath() const { return default_capath_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<SharedState*>(user)->mutexes_[index(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<SharedState*>(user)->mutexes_[index(data)].unlock();
  }
  // lock and unlock pick the mutex through this one function, so an unlock meets the same mutex as
  // its lock. A kind past the array's end shares slot 0.
  static std::size_t index(curl_lock_data data) {
    const auto i = static_cast<std::size_t>(data);
    return i < CURL_LOCK_DATA_LAST ? i : 0;
  }

  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
  std::string default_capath_;
};

SharedState& shared_state() {
  static auto* state = new SharedState();
  return *state;
}

// Transfer handles kept between requests with their open connections, each
// used by one request at a time: a later request, from any thread, takes one
// and reuses a connection it holds to the same host.
class HandlePool {
 public:
  static constexpr std::size_t KEPT = 16;

  CURL* take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        // The handle given back last goes out first, whatever host it talked to. When it holds no
        // connection to the wanted host, libcurl opens one.
        CURL* curl = idle_.back();
        idle_.pop_back();
        return curl;
      }
    }
    // Reached with the mutex released, so that creating a handle holds up no other thread. The
    // result can be null, which perform turns into an error response.
    return curl_easy_init();
  }
  // Options go, connections stay.
  void give_back(CURL* curl) {
    // The reset also drops the handle's pointers to the caller's Transfer and error buffer, which
    // die with the request. It comes before the push: once in idle_, the handle may be taken by
    // another thread.
    curl_easy_reset(curl);
    {
      std::lock_guard lock(mutex_);
      // With 20 requests ending together, 16 handles stay with their connections and 4 are cleaned
      // up, which closes theirs.
      if (idle_.size() < KEPT) {
        idle_.push_back(curl);
        return;
      }
    }
    curl_easy_cleanup(curl);
  }

 private:
  std::mutex mutex_;
  std::vector<CURL*> idle_;
};

// Left alive until exit, like the share handle.
HandlePool& handle_pool() {
  static auto* pool = new HandlePool();
  return *pool;
}

// libcurl calls this when it needs a new socket and not when it reuses a connection, so the
// counter shows whether reuse works. Handing back CURL_SOCKET_BAD makes libcurl treat the attempt
// as failed.
curl_socket_t open_socket(void*, curlsocktype, struct curl_sockaddr* address) {
  const curl_socket_t sock = ::socket(address->family, address->socktype, address->protocol);
  if (sock != CURL_SOCKET_BAD) connections_opened.fetch_add(1, std::memory_order_relaxed);
  return sock;
}

// What the callbacks share during one transfer. The pointers are borrowed, so request, file and
// progress must outlive curl_easy_perform. The flags are needed because libcurl's code for a write
// callback that stopped does not say why it stopped.
struct Transfer {
  const HttpRequest* request = nullptr;
  std::string body;
  std::FILE* file = nullptr;
  bool too_large = false;
  bool write_failed = false;
  HttpFields headers;
  const HttpProgress* progress = nullptr;
  bool cancelled = false;
};

// Returning anything but the number of bytes received makes libcurl end the transfer with a write
// error. Each stop here therefore sets a flag first.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (t.file) {
    if (std::fwrite(data, 1, bytes, t.file) != bytes) {
      t.write_failed = true;
      return 0;
    }
    return bytes;
  }
  // The limit is checked before the append, so the body never grows past it. With a limit of 100
  // and 90 bytes held, a chunk of 10 still fits, while one of 11 is dropped whole and ends the
  // transfer. Bodies streamed to a file have returned above and are not limited.
  if (t.body.size() + bytes > t.request->max_body_bytes) {
    t.too_large = true;
    return 0;
  }
  t.body.append(data, bytes);
  return bytes;
}

// libcurl passes one complete header line per call. The blank line that ends the block has no
// colon and is skipped.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  // Each answer of a redirect chain (and a proxy's CONNECT answer) starts anew.
  if (line.rfind("HTTP/", 0) == 0) {
    t.headers.clear();
    return bytes;
  }
  // The cut is at the first colon, so a value with colons of its own, such as a time or an address
  // with a port, stays whole. Names are stored in lower case because HttpResponse::header compares
  // them exactly.
  auto colon = line.find(':');
  if (colon != std::string_view::npos)
    t.headers.emplace_back(ascii_lower(trim(line.substr(0, colon))), trim(line.substr(colon + 1)));
  return bytes;
}

// libcurl also calls this while no data flows, so a cancel works during a stall too. A non-zero
// return ends the transfer with CURLE_ABORTED_BY_CALLBACK. The two unnamed arguments are the
// upload counts.
int on_progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.progress && *t.progress &&
      !(*t.progress)(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total))) {
    t.cancelled = true;
    return 1;
  }
  return 0;
}

long proxy_type_code(const std::string& type) {
  if (type == "http") return CURLPROXY_HTTP;
  if (type == "https") return CURLPROXY_HTTPS;
  // Plain SOCKS4 and SOCKS5: the host name is resolved here and the proxy is
  // handed an address.
  if (type == "socks4") return CURLPROXY_SOCKS4;
  if (type == "socks5") return CURLPROXY_SOCKS5;
  // libcurl's own proxy codes are not negative, so -1 can stand for an unknown type. The
  // comparison is exact: "HTTP" is unknown.
  return -1;
}

// A path /a with q = "a b" and n = "1" becomes /a?q=a%20b&n=1. If the URL already has a "?", the
// first pair is joined with "&" instead.
std::string full_url(const HttpRequest& request) {
  std::string url = request.url;
  char separator = url.find('?') == std::string::npos ? '?' : '&';
  for (const auto& [name, value] : request.query) {
    url += separator;
    url += url_encode(name);
    url += '=';
    url += url_encode(value);
    separator = '&';
  }
  return url;
}

// The order decides the kind. Our own stops come first, since libcurl's code for them can be a
// plain write error. A refused CONNECT comes next, because libcurl may report it under a general
// code that the switch would not tie to the proxy.
HttpErrorKind classify(CURLcode code, const Transfer& t, bool via_proxy, long connect_code) {
  if (t.cancelled || code == CURLE_ABORTED_BY_CALLBACK) return HttpErrorKind::cancelled;
  if (t.too_large || code == CURLE_FILESIZE_EXCEEDED) return HttpErrorKind::too_large;
  if (via_proxy && connect_code >= 300) return HttpErrorKind::proxy;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpErrorKind::timeout;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
      return HttpErrorKind::proxy;
    case CURLE_COULDNT_CONNECT:
      // Behind a proxy the TCP connection goes to the proxy itself, so failing to connect says
      // nothing about the server.
      return via_proxy ? HttpErrorKind::proxy : HttpErrorKind::refused;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
      return HttpErrorKind::tls;
    default:
      // A host name that does not resolve, too many redirects and a failed file write end up here;
      // the detail text in read_result tells them apart.
      return HttpErrorKind::other;
  }
}

std::string kind_text(HttpErrorKind kind) {
  // There is no default label, so a compiler can warn when a new kind has no text.
  switch (kind) {
    case HttpErrorKind::timeout:
      return "timed out";
    case HttpErrorKind::refused:
      return "connection failed";
    case HttpErrorKind::proxy:
      return "proxy error";
    case HttpErrorKind::tls:
      return "TLS error";
    case HttpErrorKind::too_large:
      return "answer too large";
    case HttpErrorKind::cancelled:
      return "cancelled";
    case HttpErrorKind::other:
      return "transfer failed";
    case HttpErrorKind::none:
      break;
  }
  return {};
}

long whole_seconds_at_least_one(std::chrono::milliseconds ms) {
  // Rounds up: 1000 ms gives 1 and 1001 ms gives 2. The floor of 1 matters because libcurl takes a
  // low-speed time of 0 as "no check", which would let a stalled transfer wait without end.
  const auto seconds = (ms.count() + 999) / 1000;
  return static_cast<long>(std::max<long long>(1, seconds));
}

// The handle's options that hold for every request: callbacks, time-outs,
// redirects, certificate checks and connection reuse.
void set_handle_options(CURL* curl, const HttpRequest& request, const std::string& url, Transfer& t,
                        char* error_buffer, const std::string& ca_bundle) {
  auto& state = shared_state();
  curl_easy_setopt(curl, CURLOPT_SHARE, state.share());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // libcurl writes into this buffer while it runs, so it must live until the handle is reset. The
  // URL, by contrast, is copied by libcurl.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  // Keeps libcurl from using signals for its time-outs, which do not work properly in a process
  // with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &open_socket);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vidorel");
#if LIBCURL_VERSION_NUM >= 0x075500
  // Keeps a URL or a redirect from leading to libcurl's other protocols, such as file or ftp.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#endif

  // Time-outs bound the set-up and every wait for data; the whole transfer
  // only when asked: a large download on a slow line may take as long as it needs.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  // Together these two stop a transfer that stays below 1 byte per second for the whole read
  // time-out. libcurl reports that as a time-out, so it becomes HttpErrorKind::timeout.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, whole_seconds_at_least_one(request.read_timeout));
  if (request.total_timeout.count() > 0)
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));

  if (request.follow_redirects) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // An eleventh redirect fails the transfer.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  }

  // Two separate checks: VERIFYPEER tests that the certificate chain leads to a known authority,
  // and VERIFYHOST at 2 that the certificate was issued for this host name. Without the second, a
  // valid certificate of another site would pass.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_bundle.empty()) {
    // The extra bundle comes on top of the system's certificate folder.
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_bundle.c_str());
    if (!state.default_capath().empty())
      curl_easy_setopt(curl, CURLOPT_CAPATH, state.default_capath().c_str());
  }

  if (!connection_reuse.load() || request.fresh_connection) {
    // FRESH_CONNECT governs the start and FORBID_REUSE the end. With the first alone, the new
    // connection would stay in the handle for a later request.
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  }
}

// False, with nothing set, when the proxy's type is unknown.
bool set_proxy_options(CURL* curl, const ProxyConfig& proxy, const std::string& ca_bundle) {
  const long type = proxy_type_code(proxy.type);
  if (type < 0) return false;
  // A bare IPv6 address needs brackets, or its last part could be read as a port: "::1" becomes
  // "[::1]", while "[::1]" stays. front() runs only after a colon was found, so the host is not
  // empty there.
  const bool ipv6 = proxy.host.find(':') != std::string::npos && proxy.host.front() != '[';
  const std::string proxy_address = ipv6 ? "[" + proxy.host + "]" : proxy.host;
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy_address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXYTYPE, type);
  curl_easy_setopt(curl, CURLOPT_PROXYPORT, std::strtol(proxy.port.c_str(), nullptr, 10));
  // Environment exceptions (no_proxy) do not apply to the user's own proxy.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
  // Name and password go in as separate options, so a ":" or "@" inside them needs no escaping.
  if (proxy.has_credentials()) {
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.username.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
  }
  if (type == CURLPROXY_HTTP || type == CURLPROXY_HTTPS) {
    // A tunnel for every request, so a refusal by the proxy is told apart
    // from an answer of the server.
    curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
  }
  // An HTTPS proxy has a TLS connection of its own, apart from the one to the server inside the
  // tunnel. The checks made in set_handle_options do not cover it, so they are set again through
  // the PROXY_ options.
  if (type == CURLPROXY_HTTPS) {
    const auto& state = shared_state();
    curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    if (!ca_bundle.empty()) {
      curl_easy_setopt(curl, CURLOPT_PROXY_CAINFO, ca_bundle.c_str());
      if (!state.default_capath().empty())
        curl_easy_setopt(curl, CURLOPT_PROXY_CAPATH, state.default_capath().c_str());
    }
  }
  return true;
}

// Method, headers and body of the request, and where the answer's body
// goes. The header list returned must outlive the transfer.
struct curl_slist* set_body_options(CURL* curl, const HttpRequest& request, std::FILE* file,
                                    const HttpProgress* progress, Transfer& t) {
  // curl_slist_append copies its text, so the temporary strings built below may go at once. The
  // list itself belongs to the caller, who frees it.
  struct curl_slist* header_list = nullptr;
  for (const auto& [name, value] : request.headers)
    header_list = curl_slist_append(header_list, (name + ": " + value).c_str());
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The size must be set before COPYPOSTFIELDS, which copies that many bytes when called.
    // Without it libcurl would measure the body as a C string and cut it at the first zero byte.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    if (!request.content_type.empty())
      header_list = curl_slist_append(header_list, ("Content-Type: " + request.content_type).c_str());
  } else if (request.method != "GET") {
    // Changes the method word alone; request.body is not sent on this path.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (header_list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list);

  if (!file)
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
  // An empty std::function must not be called, so it counts as no progress wanted. libcurl leaves
  // the callback unused until NOPROGRESS is 0.
  if (progress && *progress) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  }
  return header_list;
}

// The answer, or the error with a readable reason.
HttpResponse read_result(CURL* curl, CURLcode code, Transfer& t, const HttpRequest& request, bool via_proxy,
                         const char* error_buffer) {
  HttpResponse response;
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  long connect_code = 0;
  curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connect_code);
  char* effective = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
  // The pointer belongs to the handle, so the text is copied before the handle is reset.
  if (effective) response.effective_url = effective;
  response.transfer_code = static_cast<int>(code);
  response.proxy_status = connect_code;
#if LIBCURL_VERSION_NUM >= 0x074900
  long proxy_error = 0;
  curl_easy_getinfo(curl, CURLINFO_PROXY_ERROR, &proxy_error);
  response.proxy_error = static_cast<int>(proxy_error);
#endif
  // The local end has a port only once a connection stood.
  long local_port = 0;
  curl_easy_getinfo(curl, CURLINFO_LOCAL_PORT, &local_port);
  response.first_hop_connected = local_port != 0;

  // CURLE_OK means that a whole answer came, whatever its status: a 404 lands here and counts as
  // answered. A transfer that broke off after a 200 takes the other branch, keeps status 0 and
  // loses its partial body.
  if (code == CURLE_OK) {
    response.status = status;
    response.body = std::move(t.body);
    response.headers = std::move(t.headers);
  } else {
    response.error_kind = classify(code, t, via_proxy, connect_code);
    // Each test below may replace the detail found so far, so the last match wins. A CONNECT
    // answered with 407 ends as "proxy error: the proxy answered 407 (credentials refused)".
    std::string detail = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    if (t.too_large) detail = "the answer exceeds " + std::to_string(request.max_body_bytes) + " bytes";
    if (t.write_failed) detail = "could not write the file";
    if (t.cancelled) detail = "the transfer was cancelled";
    if (response.error_kind == HttpErrorKind::proxy && connect_code >= 300)
      detail = "the proxy answered " + std::to_string(connect_code) +
               (connect_code == 407 || connect_code == 401 ? " (credentials refused)" : "");
    response.error = kind_text(response.error_kind) + ": " + detail;
  }
  return response;
}

HttpResponse perform(const HttpRequest& request, std::FILE* file, const HttpProgress* progress) {
  shared_state();  // curl's global set-up comes before the first handle
  CURL* curl = handle_pool().take();
  if (!curl) {
    HttpResponse response;
    response.error_kind = HttpErrorKind::other;
    response.error = "transfer failed: could not start the HTTP client";
    return response;
  }

  // The handle is given pointers to t and error_buffer, so both must stay in scope until it is
  // given back.
  Transfer t;
  t.request = &request;
  t.file = file;
  t.progress = progress;
  char error_buffer[CURL_ERROR_SIZE] = {};
  const std::string url = full_url(request);
  const std::string ca_bundle = install_config().ca_bundle;
  set_handle_options(curl, request, url, t, error_buffer, ca_bundle);

  const bool via_proxy = request.proxy.config().has_value();
  if (via_proxy && !set_proxy_options(curl, *request.proxy.config(), ca_bundle)) {
    // No header list exists yet, so the handle is the one thing to return. Leaving without this
    // would lose it and its connections.
    handle_pool().give_back(curl);
    HttpResponse response;
    response.error_kind = HttpErrorKind::proxy;
    response.error = "proxy error: unknown proxy type \"" + request.proxy.config()->type + "\"";
    return response;
  }

  struct curl_slist* header_list = set_body_options(curl, request, file, progress, t);
  const CURLcode code = curl_easy_perform(curl);
  HttpResponse response = read_result(curl, code, t, request, via_proxy, error_buffer);
  // libcurl keeps just a pointer to the list, so it is unhooked before the list is freed.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(header_list);
  handle_pool().give_back(curl);
  return response;
}

// "Nov" -> 11; 0 for anything else. Compared by hand: month names are English whatever the locale.
unsigned month_number(std::string_view name) {
  static constexpr std::string_view MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (unsigned i = 0; i < 12; ++i)
    if (name == MONTHS[i]) return i + 1;
  return 0;
}

// Splits on spaces, commas, dashes and colons, dropping empty pieces.
std::vector<std::string_view> date_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // The loop goes one step past the end to close the last piece; the size test comes first, so
  // text[i] is not read there. In "Sun, 06" the comma ends "Sun", and the space after it would
  // give an empty piece, which is dropped.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool cut = i == text.size() || text[i] == ' ' || text[i] == ',' || text[i] == '-' || text[i] == ':';
    if (!cut) continue;
    if (i > start) pieces.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return pieces;
}

std::optional<int> whole_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole piece must be a number: "06" gives 6, while "6x" and an empty piece give nothing.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<std::chrono::system_clock::time_point> parse_http_date(std::string_view text) {
  // The pieces are views into text, which must outlive them. The number of pieces tells the forms
  // apart, and the weekday is not compared with the date.
  const auto pieces = date_pieces(text);
  // IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT" and the RFC 850 form
  // "Sunday, 06-Nov-94 08:49:37 GMT": weekday day month year h m s GMT.
  // asctime: "Sun Nov  6 08:49:37 1994": weekday month day h m s year.
  std::string_view day, month, year, hour, minute, second;
  if (pieces.size() == 8 && pieces[7] == "GMT") {
    day = pieces[1], month = pieces[2], year = pieces[3];
    hour = pieces[4], minute = pieces[5], second = pieces[6];
  } else if (pieces.size() == 7) {
    month = pieces[1], day = pieces[2], year = pieces[6];
    hour = pieces[3], minute = pieces[4], second = pieces[5];
  } else {
    return std::nullopt;
  }
  const auto d = whole_number(day), y = whole_number(year);
  const auto h = whole_number(hour), m = whole_number(minute), s = whole_number(second);
  const unsigned mon = month_number(month);
  // Second 60 is let through for leap seconds; the sum below carries it into the next minute, so
  // 23:59:60 becomes midnight.
  if (!d || !y || !h || !m || !s || mon == 0 || *h > 23 || *m > 59 || *s > 60) return std::nullopt;
  int full_year = *y;
  // Two-digit years pivot at 70: 69 gives 2069 and 94 gives 1994. The length of the text decides,
  // not the value.
  if (year.size() == 2) full_year += full_year < 70 ? 2000 : 1900;
  const std::chrono::year_month_day date{std::chrono::year(full_year), std::chrono::month(mon),
                                         std::chrono::day(static_cast<unsigned>(*d))};
  // Refuses days that the month does not have, such as 30 February.
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::hours(*h) + std::chrono::minutes(*m) +
         std::chrono::seconds(*s);
}

}  // namespace

std::optional<std::chrono::milliseconds> parse_retry_after(std::string_view value,
                                                           std::chrono::system_clock::time_point now) {
  const std::string text = trim(value);
  // value is pointed at the trimmed copy, so text must stay alive for the rest of the function.
  value = text;
  if (value.empty()) return std::nullopt;
  // A sign or a decimal point fails this test. "-5" and "1.5" then go to the date parser, which
  // finds too few pieces and gives nothing.
  if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    long long seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // Too many digits to count: a day stands for "very long".
    if (error == std::errc::result_out_of_range || seconds > 86400) return std::chrono::hours(24);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return std::chrono::seconds(seconds);
  }
  const auto when = parse_http_date(value);
  if (!when) return std::nullopt;
  if (*when <= now) return std::chrono::milliseconds(0);
  // Rounded up, so that a caller who waits this long does not wake before the given time.
  return std::chrono::ceil<std::chrono::milliseconds>(*when - now);
}

std::string HttpResponse::header(std::string_view name) const {
  const std::string wanted = ascii_lower(std::string(name));
  // With repeated headers the first one wins; the others are still in headers. An empty value
  // looks the same as a missing header.
  for (const auto& [key, value] : headers)
    if (key == wanted) return value;
  return {};
}

// Without a file the body is collected in memory, up to max_body_bytes.
HttpResponse http_request(const HttpRequest& request) { return perform(request, nullptr, nullptr); }

HttpResponse http_download(const HttpRequest& request, const std::filesystem::path& file,
                           const HttpProgress& progress) {
#ifdef _WIN32
  std::FILE* out = _wfopen(file.c_str(), L"wb");
#else
  std::FILE* out = std::fopen(file.c_str(), "wb");
#endif
#ifndef _WIN32
  // Held while the body comes, so that a clean-up of stale temporary files
  // elsewhere leaves this one alone; released with the file.
  if (out) ::flock(::fileno(out), LOCK_EX | LOCK_NB);
#endif
  if (!out) {
    HttpResponse response;
    response.error_kind = HttpErrorKind::other;
    response.error = "transfer failed: could not create the file " + path_utf8(file.filename());
    return response;
  }
  auto response = perform(request, out, &progress);
  // fclose writes out what is still buffered, so a full disk may show only here. It runs whatever
  // the outcome, but an earlier error keeps its own text. The status stays filled in, so
  // answered() is what tells success.
  if (std::fclose(out) != 0 && response.answered()) {
    response.error_kind = HttpErrorKind::other;
    response.error = "transfer failed: could not write the file";
  }
  return response;
}

void append_percent_escape(std::string& out, unsigned char byte) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out += '%';
  // The byte must be unsigned: a negative char would shift to a negative index. 0xD8 gives 13 and
  // 8, so "%D8".
  out += HEX[byte >> 4];
  out += HEX[byte & 15];
}

// Works byte by byte, so a Persian letter becomes two escapes: U+062A is D8 AA in UTF-8 and gives
// "%D8%AA". "/", "?" and "&" are escaped too, which makes this fit for single parts and not for a
// whole URL.
std::string url_encode(std::string_view text) {
  std::string out;
  // The worst case, where each byte becomes three characters.
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // ASCII only: std::isalnum would follow the user's locale.
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved)
      out += static_cast<char>(c);
    else
      append_percent_escape(out, c);
  }
  return out;
}

std::string percent_decode(std::string_view text, PlusSign plus) {
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%4" at the end stays as it is. The output is not
    // scanned again: "%2541" gives "%41", and "%2B" gives "+" even when a plus reads as a space.
    if (text[i] == '%' && i + 2 < text.size() && value(text[i + 1]) >= 0 && value(text[i + 2]) >= 0) {
      out += static_cast<char>(value(text[i + 1]) * 16 + value(text[i + 2]));
      i += 2;
    } else if (text[i] == '+' && plus == PlusSign::space) {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

std::uint64_t http_connections_opened() { return connections_opened.load(); }

void set_http_connection_reuse(bool enabled) { connection_reuse.store(enabled); }

}  // namespace vidorel::common

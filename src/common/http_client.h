#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/proxy_choice.h"

namespace vidorel::common {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

enum class HttpErrorKind { none, timeout, refused, proxy, tls, too_large, cancelled, other };

struct HttpRequest {
  // The way is given when the request is made; there is none by default.
  explicit HttpRequest(ProxyChoice way) : proxy(std::move(way)) {}

  std::string method = "GET";  // "GET" or "POST"
  std::string url;             // without the query
  HttpFields query;            // appended, each part URL-encoded
  HttpFields headers;
  std::string body;          // POST body, sent as it is
  std::string content_type;  // e.g. "application/json"
  // Time to connect, and the longest wait for data once connected (counted
  // in whole seconds, rounded up).
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds read_timeout{10000};
  // A limit on the whole transfer, set-up included; zero means none. Small
  // fetches set it so that a server sending a trickle cannot hold them.
  std::chrono::milliseconds total_timeout{0};
  // The user's proxy (settings::user_proxy()) or ProxyChoice::direct().
  ProxyChoice proxy;
  std::uint64_t max_body_bytes = 32ull << 20;  // bodies kept in memory
  bool follow_redirects = true;
  // A connection of its own, neither taken from the pool nor left in it: a
  // check of a proxy must really pass through it.
  bool fresh_connection = false;
};

struct HttpResponse {
  long status = 0;  // 0 when no answer came
  std::string body;
  HttpFields headers;  // names in lower case
  std::string effective_url;
  HttpErrorKind error_kind = HttpErrorKind::none;
  std::string error;  // readable, empty when an answer came
  // Why a transfer failed, for callers that tell the user in plain words:
  // libcurl's result code, the proxy's answer to CONNECT (0 when none), its
  // SOCKS error (CURLPX_*), and whether a TCP connection to the first hop
  // (the proxy, when there is one) was made.
  int transfer_code = 0;
  long proxy_status = 0;
  int proxy_error = 0;
  bool first_hop_connected = false;

  bool answered() const { return error_kind == HttpErrorKind::none; }
  std::string header(std::string_view name) const;  // case-insensitive, "" when absent
};

// Called as the body arrives; return false to cancel. total is 0 when unknown.
using HttpProgress = std::function<bool(std::uint64_t received, std::uint64_t total)>;

HttpResponse http_request(const HttpRequest& request);

// Streams the body into file (created or replaced) instead of memory. The
// response's body stays empty. A failed or cancelled transfer may leave a
// partial file: callers stream into a temporary name and rename when done.
// On POSIX the file is locked (flock) while it is written.
HttpResponse http_download(const HttpRequest& request, const std::filesystem::path& file,
                           const HttpProgress& progress = {});

// The wait a Retry-After value asks for: whole seconds ("120") or an HTTP
// date ("Sun, 06 Nov 1994 08:49:37 GMT", and the two obsolete forms)
// counted from now; a date gone by asks for none. Nothing when the value is
// empty or unreadable.
std::optional<std::chrono::milliseconds> parse_retry_after(std::string_view value,
                                                           std::chrono::system_clock::time_point now);

// Every byte but ASCII letters, digits and "-_.~" as %XX.
std::string url_encode(std::string_view text);
// Appends "%XX" for one byte (upper-case hex).
void append_percent_escape(std::string& out, unsigned char byte);
// How a "+" reads: a space in form data and query strings, itself in a path
// or in a header's extended value.
enum class PlusSign { literal, space };
// Each "%XX" to its byte; a "%" without two hex digits after it and every
// other byte stay as they are. The bytes are not checked as UTF-8.
std::string percent_decode(std::string_view text, PlusSign plus);

// All requests share one pool of connections, DNS answers and TLS sessions,
// and may run on any thread. The TLS peer is always verified; the CA bundle of
// install_config() is used on top of the system's certificates. Proxies of
// type "socks4"/"socks5" get addresses resolved here; "http"/"https" get the
// host name and every request is tunnelled (CONNECT), so a refusal by the
// proxy comes back as HttpErrorKind::proxy, not as the server's status.

// For tests and benchmarks: how many TCP connections the shared pool opened,
// and switching connection reuse off.
std::uint64_t http_connections_opened();
void set_http_connection_reuse(bool enabled);

}  // namespace vidorel::common

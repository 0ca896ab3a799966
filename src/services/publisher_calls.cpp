#include "services/publisher_calls.h"

#include <ctime>

#include "common/install_config.h"
#include "common/local_time.h"
#include "settings/proxy_settings.h"

namespace vidorel::services {
namespace {

std::string join_url(const std::string& base, std::string_view path) {
  if (base.empty()) return {};
  // Base "b//" with path "x" gives "b/x": trailing slashes go, and one is put before a path that
  // lacks it.
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (!path.empty() && path.front() != '/') url += '/';
  url += path;
  return url;
}

}  // namespace

std::string publisher_service_url(std::string_view path) {
  return join_url(common::install_config().publisher_service, path);
}

std::string publisher_site_url(std::string_view path) {
  return join_url(common::install_config().publisher_site, path);
}

common::HttpRequest publisher_request(std::string method, std::string url,
                                      std::chrono::milliseconds timeout) {
  common::HttpRequest request(settings::user_proxy());
  request.method = std::move(method);
  request.url = std::move(url);
  request.connect_timeout = timeout;
  request.read_timeout = timeout;
  // The whole call ends by its time-out: a trickling server cannot hold it.
  request.total_timeout = timeout;
  return request;
}

std::optional<Json> confirmed_answer(const common::HttpResponse& response) {
  if (!response.answered() || response.status != 200) return std::nullopt;
  auto parsed = common::parse_json(response.body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto success = parsed->find("success");
  if (success == parsed->end()) return std::nullopt;
  // A number confirms when it is not zero, so 1 counts as true; a text such as "true" does not.
  const bool confirmed = success->is_boolean()  ? success->get<bool>()
                         : success->is_number() ? success->get<double>() != 0
                                                : false;
  if (!confirmed) return std::nullopt;
  return parsed;
}

std::string local_timestamp() { return common::format_local_time("%Y-%m-%d %H:%M:%S"); }

}  // namespace vidorel::services

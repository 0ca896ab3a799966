#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/http_client.h"
#include "common/json_io.h"

namespace vidorel::services {

// Addresses on the publisher's service and site; empty when the installation
// configures none, and then no call is made.
std::string publisher_service_url(std::string_view path);
std::string publisher_site_url(std::string_view path);

// A request to the publisher with the user's proxy and one time-out for
// connecting and for each wait on data.
common::HttpRequest publisher_request(std::string method, std::string url, std::chrono::milliseconds timeout);

// The answer's JSON object when the status is 200 and its `success` is true.
std::optional<Json> confirmed_answer(const common::HttpResponse& response);

// "YYYY-MM-DD HH:MM:SS" in local time.
std::string local_timestamp();

}  // namespace vidorel::services

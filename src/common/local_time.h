#pragma once

#include <ctime>
#include <string>

namespace vidorel::common {

// The local time in a strftime layout ("%Y-%m-%d %H:%M:%S").
std::string format_local_time(const char* layout, std::time_t when = std::time(nullptr));

}  // namespace vidorel::common

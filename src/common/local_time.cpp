#include "common/local_time.h"

namespace vidorel::common {

std::string format_local_time(const char* layout, std::time_t when) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  char buffer[128];
  const size_t size = std::strftime(buffer, sizeof buffer, layout, &local);
  return std::string(buffer, size);
}

}  // namespace vidorel::common

#pragma once

namespace vidorel {

inline constexpr const char* VERSION = "7.1.0";

}  // namespace vidorel

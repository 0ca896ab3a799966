#include "services/machine_id.h"

#include <cctype>
#include <exception>

#include "common/log.h"
#include "common/text.h"

namespace vidorel::services {
namespace {

std::string first_chars(std::string_view text, size_t count) { return std::string(text.substr(0, count)); }

// Cut by code points, not bytes, so a multi-byte letter is never split.
std::string first_code_points(std::string_view text, size_t count) {
  size_t end = 0;
  for (size_t taken = 0; end < text.size() && taken < count; ++taken) common::next_code_point(text, end);
  return first_chars(text, end);
}

// Taken from the decimal form: 123456789012 with a count of 8 gives "56789012".
std::string last_digits(std::uint64_t value, size_t count) {
  const std::string digits = std::to_string(value);
  return digits.size() <= count ? digits : digits.substr(digits.size() - count);
}

// Only short results get the suffix, so the hardware address does not influence an identifier of
// 20 characters or more.
std::string with_address_suffix(std::string cleaned, std::uint64_t hardware_address) {
  // Appended in two steps: "-" + a temporary trips GCC 12's -Wrestrict at -O3.
  if (cleaned.size() < 20) cleaned.append("-").append(last_digits(hardware_address, 8));
  return cleaned;
}

}  // namespace

std::string clean_machine_id_text(std::string_view text) {
  std::string cleaned;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The range test comes first because isalnum may accept bytes above 0x7F in some locales.
    if (byte < 0x80 && (std::isalnum(byte) || c == '-')) cleaned += c;
  }
  return cleaned;
}

std::string machine_id_from_sources(const platform::MachineIdentitySources& sources) {
  std::string processor = "CPU:UNKNOWN";
  if (!sources.processor_id.empty() && sources.physical_cores > 0)
    processor = "CPU:" + first_code_points(sources.processor_id, 15) + "-" +
                std::to_string(sources.physical_cores) + "C";

  std::string board = "MB:UNKNOWN";
  if (sources.board_found)
    board = "MB:" + first_code_points(sources.board_manufacturer, 10) + "-" +
            first_code_points(sources.board_product, 10);

  const std::string serial = first_code_points(sources.firmware_serial, 20);
  const std::string firmware = "BIOS:" + (serial.empty() ? std::string("UNKNOWN") : serial);

  std::string joined = processor + "-" + board + "-" + firmware;
  if (!sources.installation_guid.empty())
    joined += "-GUID:" + first_code_points(sources.installation_guid, 16);
  // Cutting comes before cleaning, so characters that cleaning removes still use up the length
  // limits. The colons go as well: with all parts unknown and no GUID the result is
  // "CPUUNKNOWN-MBUNKNOWN-BIOSUNKNOWN", 32 characters, which gets no suffix.
  return with_address_suffix(clean_machine_id_text(joined), sources.hardware_address);
}

std::string fallback_machine_id(const platform::MachineIdentitySources& sources) {
  const std::string text = std::to_string(sources.hardware_address) + "-" +
                           first_code_points(sources.system_name, 10) + "-" +
                           first_code_points(sources.processor_id, 10);
  return clean_machine_id_text(text);
}

std::string get_cpu_and_motherboard_id() {
  // Declared outside the try block so that the fallbacks can use whatever was gathered. If the
  // platform call itself throws, they work from the default values.
  platform::MachineIdentitySources sources;
  try {
    sources = platform::machine_identity_sources();
    return machine_id_from_sources(sources);
  } catch (const std::exception& e) {
    common::log_error(std::string("خطا در دریافت شناسه سیستم: ") + e.what());
  }
  try {
    return fallback_machine_id(sources);
  } catch (const std::exception&) {
    // Last resort, which needs nothing but the number.
    return std::to_string(sources.hardware_address);
  }
}

}  // namespace vidorel::services

#include "services/machine_id.h"

#include <gtest/gtest.h>

namespace vidorel::services {
namespace {

constexpr std::uint64_t ADDRESS = 0x001122334455;  // 73588229205 in decimal

TEST(MachineId, ComponentsAsBuiltFromTheSources) {
  // Starts from a machine where only processor, core count and address are known; each case
  // changes just what it is about.
  auto sources = [](auto&& change) {
    platform::MachineIdentitySources s;
    s.processor_id = "Intel64 Family 6 Model 158 Stepping 10, GenuineIntel";
    s.physical_cores = 8;
    s.hardware_address = ADDRESS;
    change(s);
    return s;
  };
  struct Case {
    const char* name;
    platform::MachineIdentitySources sources;
    const char* expected;
  } cases[] = {
      {"board, firmware and installation all failing", sources([](auto&) {}),
       "CPUIntel64Family-8C-MBUNKNOWN-BIOSUNKNOWN"},
      {"every source answering", sources([](auto& s) {
         // Values are cut before they are cleaned: the first ten characters of the manufacturer
         // are "ASUSTeK CO", which become "ASUSTeKCO" once the space is gone.
         s.board_found = true;
         s.board_manufacturer = "ASUSTeK COMPUTER INC.";
         s.board_product = "PRIME Z390-A";
         s.firmware_serial = "System Serial Number 1234";
         s.installation_guid = "4c4c4544-0042-3510-8052-b4c04f4e4d32";
       }),
       "CPUIntel64Family-8C-MBASUSTeKCO-PRIMEZ390-BIOSSystemSerialNumber-GUID4c4c4544-0042-35"},
      {"board query without values", sources([](auto& s) { s.board_found = true; }),
       "CPUIntel64Family-8C-MB--BIOSUNKNOWN"},
      {"processor without core count", sources([](auto& s) { s.physical_cores = 0; }),
       "CPUUNKNOWN-MBUNKNOWN-BIOSUNKNOWN"},
      {"non-ASCII letters cleaned away", sources([](auto& s) { s.processor_id = "Intel® Core™ i7-8700"; }),
       "CPUIntelCorei7-8C-MBUNKNOWN-BIOSUNKNOWN"},
      {"short text gets the adapter digits", sources([](auto& s) {
         // The text up to "BIOSy" has only 17 characters, so a hyphen and the last eight decimal
         // digits of the address, 88229205, are added.
         s.processor_id = "x";
         s.physical_cores = 1;
         s.board_found = true;
         s.firmware_serial = std::string(1, 'y');  // assigning "y" trips GCC 12's -Wrestrict at -O3
       }),
       "CPUx-1C-MB--BIOSy-88229205"},
  };
  for (const auto& c : cases) EXPECT_EQ(machine_id_from_sources(c.sources), c.expected) << c.name;
}

TEST(MachineId, FallbackFromAddressSystemAndProcessor) {
  platform::MachineIdentitySources s;
  s.hardware_address = ADDRESS;
  s.system_name = "Linux6.1.0-18-amd64";
  s.processor_id = "Intel64 Family 6";
  // Here the address is used whole, and the other two are cut to ten characters before cleaning:
  // "Linux6.1.0" becomes "Linux610".
  EXPECT_EQ(fallback_machine_id(s), "73588229205-Linux610-Intel64Fa");
}

TEST(MachineId, ThisMachineGivesAStableCleanIdentifier) {
  const std::string id = get_cpu_and_motherboard_id();
  ASSERT_GE(id.size(), 20u);
  EXPECT_EQ(clean_machine_id_text(id), id);
  EXPECT_EQ(get_cpu_and_motherboard_id(), id);
}

}  // namespace
}  // namespace vidorel::services

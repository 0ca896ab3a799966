#include "platform/wmic_answers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vidorel::platform {
namespace {

// Answers recorded from wmic on Windows 10, bytes as it wrote them ("\r\r\n" line ends).
std::string recorded(const char* name) {
  const auto file = std::filesystem::path(VIDOREL_TEST_DATA_DIR) / "wmic" / name;
  // Binary mode matters on Windows, where text mode would turn "\r\n" into "\n" and lose part of
  // the recorded line end.
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(in) << file;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WmicAnswer, RecordedFixturesKeepTheirDoubleCarriageReturns) {
  EXPECT_NE(recorded("cpu_processorid.txt").find("\r\r\n"), std::string::npos);
}

TEST(WmicAnswer, DoubleCarriageReturnIsOneLineEnd) {
  const auto lines = command_output_lines(recorded("cpu_processorid.txt"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ProcessorId  ");
  EXPECT_EQ(lines[1], "BFEBFBFF000906EA  ");
  EXPECT_EQ(lines[2], "");
}

TEST(WmicAnswer, TableAnswersGiveTheValueLine) {
  const struct {
    const char* file;
    const char* expected;
  } cases[] = {
      {"cpu_processorid.txt", "BFEBFBFF000906EA"},
      {"baseboard_serialnumber.txt", "PM1A2B3C4D5E6F"},
      {"baseboard_serialnumber_blank.txt", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(wmic_table_value(recorded(c.file)), c.expected) << c.file;
}

TEST(WmicAnswer, CsvBoardAnswerSkipsItsOpeningBlankLine) {
  const auto board = wmic_csv_board(recorded("baseboard_csv.txt"));
  ASSERT_TRUE(board);
  EXPECT_EQ(board->first, "ASUSTeK COMPUTER INC.");
  EXPECT_EQ(board->second, "PRIME B360M-A");
  // A header without a data row gives an empty result, not a pair of empty strings.
  EXPECT_FALSE(wmic_csv_board("\r\r\nNode,Manufacturer,Product\r\r\n\r\r\n"));
}

TEST(WmicAnswer, ListAnswerGivesTheNamedValue) {
  const std::string answer = recorded("bios_list.txt");
  EXPECT_EQ(wmic_list_value(answer, "SerialNumber"), "R90ABCDE");
  EXPECT_EQ(wmic_list_value(answer, "Manufacturer"), "");
}

}  // namespace
}  // namespace vidorel::platform

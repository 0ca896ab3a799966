#include "metadata/translate.h"

#include <gtest/gtest.h>

#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::metadata {
namespace {

const std::string TRANSLATE_PATH = "/translate_a/single";

TEST(TranslateText, AsksTheServiceAndJoinsItsSentences) {
  test_support::ScopedAppData app;
  test_support::StandinFixture standin;
  EXPECT_EQ(translate_text("Silent Harbor", common::ProxyChoice::direct()), "بندر خاموش");
  // The stand-in gives unknown text back as it came, Persian and all.
  EXPECT_EQ(translate_text("سلام & goodbye?", common::ProxyChoice::direct()), "سلام & goodbye?");
  const auto log = standin.server().request_log();
  ASSERT_EQ(log.size(), 2u);
  // Pins the whole request line: the blank is sent as %20, and the text comes last in the query.
  EXPECT_EQ(log[0], "GET /translate_a/single?client=gtx&sl=auto&tl=fa&dt=t&q=Silent%20Harbor");
}

TEST(TranslateText, BlankTextNeverAsks) {
  test_support::StandinFixture standin;
  for (const char* text : {"", "   ", "\t\n "})
    EXPECT_EQ(translate_text(text, common::ProxyChoice::direct()), "");
  EXPECT_EQ(standin.server().requests_total(), 0u);
}

TEST(TranslateText, FailureGivesTheInputBackWithAnErrorLine) {
  const char* faults[] = {"status=500", "drop", "nonjson"};
  for (const char* fault : faults) {
    SCOPED_TRACE(fault);
    test_support::ScopedAppData app;
    test_support::StandinFixture standin;
    standin.server().set_fault(TRANSLATE_PATH, *standin::parse_fault(fault));
    EXPECT_EQ(translate_text("Silent Harbor", common::ProxyChoice::direct()), "Silent Harbor");
    const std::string log = test_support::read_text(app / "orvanta.log");
    EXPECT_NE(log.find(" - ERROR - خطا در ترجمه: "), std::string::npos) << log;
    // There is no retry here, unlike the TMDB requests: one failed request and the input is
    // returned.
    EXPECT_EQ(standin.server().requests(TRANSLATE_PATH), 1u);
  }
}

TEST(TranslateText, UnreachableServiceGivesTheInputBack) {
  test_support::ScopedAppData app;
  int port = 0;
  {
    // Starts and stops a server just to learn a port on which nothing listens any more.
    test_support::StandinFixture standin;
    port = standin.server().port();
  }
  auto config = common::install_config();
  // The configuration is shared by the process, so it is copied after the inner fixture has gone
  // and put back at the end.
  const auto saved = config;
  config.translate_base = "http://127.0.0.1:" + std::to_string(port);
  common::set_install_config(config);
  EXPECT_EQ(translate_text("An English overview.", common::ProxyChoice::direct()), "An English overview.");
  common::set_install_config(saved);
}

TEST(TranslateText, TooLongTextIsNotSent) {
  test_support::StandinFixture standin;
  // One byte above the limit, the shortest text that must be held back.
  const std::string text(TRANSLATE_MAX_BYTES + 1, 'a');
  EXPECT_EQ(translate_text(text, common::ProxyChoice::direct()), text);
  EXPECT_EQ(standin.server().requests_total(), 0u);
}

}  // namespace
}  // namespace vidorel::metadata

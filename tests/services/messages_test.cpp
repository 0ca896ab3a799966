#include "services/messages.h"

#include <gtest/gtest.h>

#include "publisher_standin.h"
#include "services/machine_id.h"
#include "temp_dir.h"

namespace vidorel::services {
namespace {

using test_support::PublisherStandin;
using test_support::ScopedAppData;

// A message without an id shows up as null instead of being left out, so the lists also reveal
// unexpected entries.
std::vector<Json> ids(const std::vector<Json>& messages) {
  std::vector<Json> out;
  for (const auto& m : messages) out.push_back(m.value("id", Json()));
  return out;
}

class MessagesTest : public ::testing::Test {
 protected:
  MessagesTest() {
    clear_inbox();
    std::lock_guard lock(standin.state().mutex);
    // Only 1 and 2 count as new: 3 is addressed to another machine, 4 has no text and 5 is already
    // read.
    standin.state().messages = {
        {{"id", 1}, {"message", "سلام"}, {"message_type", "info"}},
        {{"id", 2}, {"message", "نسخه جدید: https://site.example/vidorel"}, {"message_type", "error"}},
        {{"id", 3}, {"message", "for another machine"}, {"machine_id", "someone-else"}},
        {{"id", 4}, {"message", ""}},
        {{"id", 5}, {"message", "already read"}, {"message_type", "success"}, {"read", true}},
    };
  }
  ~MessagesTest() override { clear_inbox(); }

  ScopedAppData app_data;
  PublisherStandin standin;
};

TEST_F(MessagesTest, NewMessagesAreAddedAndCountedOnce) {
  const auto added = check_messages();
  EXPECT_EQ(ids(added), (std::vector<Json>{1, 2}));
  EXPECT_EQ(unread_message_count(), 2);
  EXPECT_EQ(message_log_line(added[1]),
            "⚠️ پیام مهم: نسخه جدید: https://site.example/vidorel");

  EXPECT_TRUE(check_messages().empty()) << "same ids again";
  EXPECT_EQ(unread_message_count(), 2);
  EXPECT_EQ(inbox_messages().size(), 2u);

  // Without an id a message is never taken for a repeat; without text it is never taken.
  EXPECT_TRUE(add_message_to_inbox(Json{{"message", "no id"}}));
  EXPECT_TRUE(add_message_to_inbox(Json{{"message", "no id"}}));
  EXPECT_FALSE(add_message_to_inbox(Json{{"id", 9}, {"message", ""}}));
  EXPECT_FALSE(add_message_to_inbox(Json{{"id", 1}, {"message", "again"}}));
  // Two from the service plus the two without an id; the empty one and the repeat of id 1 add
  // nothing.
  EXPECT_EQ(unread_message_count(), 4);
}

TEST_F(MessagesTest, OpeningTheInboxTakesReadOnesMarksAllReadAndResetsTheCount) {
  check_messages();
  const auto shown = open_inbox();
  // Message 5, which check_messages leaves out because it is read, does appear when the inbox is
  // opened.
  EXPECT_EQ(ids(shown), (std::vector<Json>{1, 2, 5}));
  EXPECT_EQ(unread_message_count(), 0);
  {
    std::lock_guard lock(standin.state().mutex);
    const auto& marks = standin.state().mark_read_requests;
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0], (Json{{"message_id", 1}, {"machine_id", get_cpu_and_motherboard_id()}}));
  }
  EXPECT_TRUE(check_messages().empty());
  EXPECT_EQ(unread_message_count(), 0);
}

TEST_F(MessagesTest, DeletingAsksTheServiceAndKeepsARefusedMessage) {
  check_messages();
  // This is a copy, so it stays valid after the message has been removed from the inbox.
  const auto first = inbox_messages()[0];
  {
    std::lock_guard lock(standin.state().mutex);
    standin.state().delete_succeeds = false;
  }
  EXPECT_FALSE(delete_message(first));
  // A refusal must leave the inbox as it was, or the message would vanish here while the service
  // still has it.
  EXPECT_EQ(inbox_messages().size(), 2u);
  {
    std::lock_guard lock(standin.state().mutex);
    standin.state().delete_succeeds = true;
  }
  EXPECT_TRUE(delete_message(first));
  EXPECT_EQ(ids(inbox_messages()), std::vector<Json>{2});
  {
    std::lock_guard lock(standin.state().mutex);
    ASSERT_EQ(standin.state().delete_requests.size(), 2u);
    // The refused attempt is entry 0, so the successful one is entry 1. The request carries the
    // message id alone, without the machine id that marking as read sends.
    EXPECT_EQ(standin.state().delete_requests[1], (Json{{"message_id", 1}}));
    EXPECT_EQ(standin.state().messages.size(), 4u);
  }
  // A message without id leaves the inbox without a request.
  add_message_to_inbox(Json{{"message", "local"}});
  EXPECT_TRUE(delete_message(Json{{"message", "local"}}));
  EXPECT_EQ(ids(inbox_messages()), std::vector<Json>{2});
  std::lock_guard lock(standin.state().mutex);
  EXPECT_EQ(standin.state().delete_requests.size(), 2u);
}

TEST_F(MessagesTest, FailuresAndMissingServiceAddNothing) {
  standin::Fault non_json;
  non_json.non_json_body = true;
  standin.server().set_fault("/api/get_messages.php", non_json);
  EXPECT_TRUE(check_messages().empty());
  EXPECT_TRUE(fetch_all_messages_from_server().empty());

  // With the fault gone and a fresh message waiting, an empty result below can only come from the
  // missing service.
  standin.server().clear_faults();
  {
    std::lock_guard lock(standin.state().mutex);
    standin.state().messages = {{{"id", 7}, {"message", "x"}}};
  }
  // The calls above already caused requests, so the total is compared with this value and not with
  // zero.
  const auto before = standin.server().requests_total();
  standin.configure(false, true);
  EXPECT_TRUE(check_messages().empty());
  EXPECT_TRUE(open_inbox().empty());
  EXPECT_EQ(standin.server().requests_total(), before) << "no traffic without a service";
}

TEST(MessageText, WebAddressesEndOnlyAtWhiteSpaceAndTheListedCharacters) {
  struct Case {
    const char* text;
    std::vector<std::string> urls;
  } cases[] = {
      {"see https://a.example/x, and http://b.example", {"https://a.example/x,", "http://b.example"}},
      {"<https://c.example/p>\"quoted\"", {"https://c.example/p"}},
      {"twice http://d.example http://d.example", {"http://d.example", "http://d.example"}},
      {"ftp://x.example httpx://y http:// nothing", {}},
      {"پیوند:https://e.example/فیلم|پایان", {"https://e.example/فیلم"}},
      {"https://f.example/a\u00a0next", {"https://f.example/a"}},  // no-break space
      {"https://g.example/b\u2003http://h.example", {"https://g.example/b", "http://h.example"}},  // em space
      {"https://i.example/c\u3000متن", {"https://i.example/c"}},  // ideographic space
      {"https://j.example/d\u202fe\u2028f\u0085g", {"https://j.example/d"}},
      {"https://k.example/\u200c\u0641", {"https://k.example/\u200c\u0641"}},  // ZWNJ is no space
  };
  for (const auto& c : cases) EXPECT_EQ(extract_urls(c.text), c.urls) << c.text;
}

}  // namespace
}  // namespace vidorel::services

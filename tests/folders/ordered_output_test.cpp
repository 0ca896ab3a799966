#include "folders/ordered_output.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace vidorel::folders {
namespace {

// The user's side: what reached it, in order, and from which thread.
struct Recorder : BatchInteraction {
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;
  std::deque<Answer> answers;

  void record(std::string event) {
    events.push_back(std::move(event));
    threads.push_back(std::this_thread::get_id());
  }
  void log(std::string_view line) override { record("log " + std::string(line)); }
  void progress(int value, int maximum) override {
    record("progress " + std::to_string(value) + "/" + std::to_string(maximum));
  }
  Answer ask(std::string_view title, std::string_view text) override {
    record("ask " + std::string(title) + ": " + std::string(text));
    if (answers.empty()) return Answer::yes;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void error(std::string_view title, std::string_view text) override {
    record("error " + std::string(title) + ": " + std::string(text));
  }
};

using Events = std::vector<std::string>;

// Branches that end in any order are passed on in the order they were
// opened, each after what the run said before it, and only ever on the
// run's own thread.
TEST(OrderedOutput, SectionsReachTheUserInTheOrderTheyWereOpenedOnTheRunsThread) {
  Recorder user;
  OrderedOutput output(user);
  output.here().log("first title");
  const auto first = output.branch();
  output.here().log("second title");
  const auto second = output.branch();
  output.here().progress(2, 10);
  EXPECT_EQ(user.events, Events{"log first title"});

  std::thread([&] {
    second->log("second poster");
    second->error("box", "second failed");
    second->close();
  }).join();
  output.pump();
  EXPECT_EQ(user.events, Events{"log first title"}) << "the second branch waits for the first";

  std::thread([&] {
    first->progress(1, 10);
    first->then([&] { user.record("first step"); });
    first->log("first poster");
    first->close();
  }).join();
  output.pump();
  const Events expected{"log first title",          "progress 1/10",    "first step",
                        "log first poster",         "log second title", "log second poster",
                        "error box: second failed", "progress 2/10"};
  EXPECT_EQ(user.events, expected);

  output.finish();
  output.here().log("summary");
  EXPECT_EQ(user.events.back(), "log summary") << "after finish the run's lines pass at once";
  for (const auto& thread : user.threads) EXPECT_EQ(thread, std::this_thread::get_id());
}

// A question on the run's thread comes after every earlier branch's reports
// and carries the user's answer back; a branch cannot ask the user.
TEST(OrderedOutput, QuestionsWaitForEarlierBranchesAndBranchesCannotAsk) {
  Recorder user;
  user.answers = {Answer::no};
  OrderedOutput output(user);
  const auto branch = output.branch();
  EXPECT_EQ(branch->ask("branch", "may I?"), Answer::cancel);

  auto worker = std::async(std::launch::async, [&] {
    branch->log("poster saved");
    branch->close();
  });
  EXPECT_EQ(output.here().ask("duplicate", "keep both?"), Answer::no);
  worker.get();
  EXPECT_EQ(user.events, (Events{"log poster saved", "ask duplicate: keep both?"}));

  output.here().log("after the answer");
  EXPECT_EQ(user.events.back(), "log after the answer");
}

// The user stops the run at a question while fills are still under way:
// the run waits for the fills it started, passes on what they said, and its
// last words come after them.
TEST(OrderedOutput, AStoppedRunStillPassesOnWhatItsOpenBranchesSay) {
  Recorder user;
  user.answers = {Answer::cancel};
  OrderedOutput output(user);
  const auto first = output.branch();
  const auto second = output.branch();
  std::promise<void> release_second;
  auto first_fill = std::async(std::launch::async, [&] {
    first->log("first fill");
    first->close();
  });
  auto second_fill = std::async(std::launch::async, [&] {
    release_second.get_future().wait();
    second->log("second fill");
    second->close();
  });

  // Returns while the second fill is still held.
  output.wait_for_open_branches(1);
  first_fill.get();
  output.pump();
  EXPECT_EQ(user.events, Events{"log first fill"});

  release_second.set_value();
  EXPECT_EQ(output.here().ask("continue?", "third title"), Answer::cancel);
  output.here().log("run stopped");
  output.finish();
  second_fill.get();
  EXPECT_EQ(user.events,
            (Events{"log first fill", "log second fill", "ask continue?: third title", "log run stopped"}));
}

}  // namespace
}  // namespace vidorel::folders

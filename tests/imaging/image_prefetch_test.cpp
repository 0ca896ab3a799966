// The prefetch as a scheduler: which fetch runs when, and whose answer goes
// to which step. The fetches are the steps' own calls, so here they are
// small functions that say when they run and what they answer.
#include "imaging/image_prefetch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace vidorel::imaging {
namespace {

common::HttpResponse answer(long status, std::string body,
                            common::HttpErrorKind kind = common::HttpErrorKind::none) {
  common::HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  response.error_kind = kind;
  if (kind != common::HttpErrorKind::none) response.error = "no answer: " + response.body;
  return response;
}

// Fetches that hold on a gate when the prefetch begins them, and say which
// have begun; one taken on the step's own thread never holds.
class Gate {
 public:
  ImagePrefetch::Fetch fetch(const std::string& body) {
    return [this, body, step_thread = std::this_thread::get_id()] {
      if (std::this_thread::get_id() != step_thread) {
        std::unique_lock lock(mutex_);
        begun_.insert(body);
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
      }
      return answer(200, body);
    };
  }
  std::set<std::string> wait_for_begun(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return begun_.size() >= count; });
    return begun_;
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> begun_;
  bool open_ = false;
};

TEST(ImagePrefetch, BeginsInTheOrderAddedAFewAtATimeAndEachStepTakesItsOwn) {
  Gate gate;
  auto prefetch = std::make_unique<ImagePrefetch>(2);
  const auto key = [](const char* step, const char* name) { return ImagePrefetch::key(step, name); };
  prefetch->add(key("season", "s1.jpg"), gate.fetch("season 1"));
  prefetch->add(key("second", "p2.jpg"), gate.fetch("second"));
  prefetch->add(key("poster", "p1.jpg"), gate.fetch("poster, first"));
  prefetch->add(key("poster", "p1.jpg"), gate.fetch("poster, again"));
  prefetch->add(key("cast", "c1.jpg"), gate.fetch("cast 1"));

  // Two at once, the first two added; the rest wait for them.
  EXPECT_EQ(gate.wait_for_begun(2), (std::set<std::string>{"season 1", "second"}));
  // A step whose fetch has not begun makes it now rather than queue behind.
  const auto cast = prefetch->take(key("cast", "c1.jpg"));
  ASSERT_TRUE(cast);
  EXPECT_EQ(cast->body, "cast 1");
  EXPECT_EQ(gate.wait_for_begun(2).size(), 2u) << "nothing more began meanwhile";

  gate.open();
  struct Take {
    const char* step;
    const char* name;
    const char* body;  // nullptr: nothing left under the key
  };
  for (const auto& take : {Take{"poster", "p1.jpg", "poster, first"}, Take{"second", "p2.jpg", "second"},
                           Take{"poster", "p1.jpg", "poster, again"}, Take{"poster", "p1.jpg", nullptr},
                           Take{"season", "s1.jpg", "season 1"}, Take{"cast", "c1.jpg", nullptr},
                           Take{"thumbnail", "p2.jpg", nullptr}}) {
    SCOPED_TRACE(std::string(take.step) + " " + take.name);
    const auto taken = prefetch->take(key(take.step, take.name));
    if (!take.body) {
      EXPECT_FALSE(taken);
      continue;
    }
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, 200);
    EXPECT_EQ(taken->body, take.body);
  }
  prefetch.reset();
}

// A failure, answered or not, or an exception, reaches the step whose fetch
// it was and no other, whether the pool had begun that fetch or the step
// made it itself.
TEST(ImagePrefetch, AFailedFetchIsTakenByItsOwnStep) {
  for (const bool begun_by_pool : {true, false}) {
    SCOPED_TRACE(begun_by_pool ? "begun by the pool" : "made by the step");
    const std::size_t fetches = 4;
    std::latch begun(begun_by_pool ? fetches : 0);
    std::promise<void> hold;
    auto held = hold.get_future().share();
    const auto step_thread = std::this_thread::get_id();
    // Made by the step: the one runner is held by a fetch added first.
    ImagePrefetch prefetch(begun_by_pool ? fetches : 1);
    if (!begun_by_pool)
      prefetch.add("holder", [held] {
        held.wait();
        return answer(200, "holder");
      });
    const auto add = [&](const std::string& key, std::function<common::HttpResponse()> make) {
      prefetch.add(key, [&, make] {
        EXPECT_EQ(std::this_thread::get_id() == step_thread, !begun_by_pool);
        if (begun_by_pool) begun.count_down();
        return make();
      });
    };
    add("poster a", [] { return answer(503, "busy"); });
    add("second a", [] { return answer(0, "refused", common::HttpErrorKind::refused); });
    add("cast a", []() -> common::HttpResponse { throw std::runtime_error("broken cast address"); });
    add("thumbnail a", [] { return answer(200, "thumb"); });
    begun.wait();

    EXPECT_THROW(
        {
          try {
            prefetch.take("cast a");
          } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "broken cast address");
            throw;
          }
        },
        std::runtime_error);
    const auto thumb = prefetch.take("thumbnail a");
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->status, 200);
    EXPECT_EQ(thumb->body, "thumb");
    const auto refused = prefetch.take("second a");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->answered());
    EXPECT_EQ(refused->body, "refused");
    const auto busy = prefetch.take("poster a");
    ASSERT_TRUE(busy);
    EXPECT_TRUE(busy->answered());
    EXPECT_EQ(busy->status, 503);
    hold.set_value();
  }
}

}  // namespace
}  // namespace vidorel::imaging

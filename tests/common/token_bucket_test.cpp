#include "common/token_bucket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vidorel::common {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

// A clock that moves only when the test says so.
struct FakeClock {
  std::shared_ptr<Time> now = std::make_shared<Time>(Time{} + 1000s);
  TokenBucket::Clock clock() const {
    return [now = now] { return *now; };
  }
  void advance(std::chrono::nanoseconds step) const { *now += step; }
};

TEST(TokenBucket, BurstThenSteadySpacingAndRefillUpToTheStore) {
  struct Step {
    std::chrono::milliseconds advance;  // before the reserve
    std::chrono::milliseconds wait;     // told to the caller
    const char* why;
  };
  // 10 a second, a store of 3.
  const Step steps[] = {
      {0ms, 0ms, "from the store"},
      {0ms, 0ms, "from the store"},
      {0ms, 0ms, "the last in store"},
      {0ms, 100ms, "promised ahead"},
      {0ms, 200ms, "promised after that one"},
      {300ms, 0ms, "the promised ones came due and one more came back"},
      {0ms, 100ms, "empty again"},
      {10s, 0ms, "a long pause fills only the store"},
      {0ms, 0ms, "from the store"},
      {0ms, 0ms, "the last in store"},
      {0ms, 100ms, "empty again"},
  };
  FakeClock fake;
  TokenBucket bucket(10, 3, fake.clock());
  int i = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(i++) + ": " + step.why);
    fake.advance(step.advance);
    EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(bucket.reserve()), step.wait);
  }
}

// Four threads asking at once lose no token: the waits they are told are the
// steady spacing, each once, so no second holds more than store + rate.
TEST(TokenBucket, ParallelCallersAreSpreadOutWithoutLosingTokens) {
  FakeClock fake;
  TokenBucket bucket(32, 4, fake.clock());
  constexpr int THREADS = 4, EACH = 50;
  std::vector<std::vector<std::chrono::nanoseconds>> told(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      for (int n = 0; n < EACH; ++n) told[t].push_back(bucket.reserve());
    });
  for (auto& thread : threads) thread.join();
  std::vector<std::chrono::nanoseconds> waits;
  for (const auto& list : told) waits.insert(waits.end(), list.begin(), list.end());
  std::sort(waits.begin(), waits.end());
  ASSERT_EQ(waits.size(), static_cast<std::size_t>(THREADS * EACH));
  for (std::size_t k = 0; k < waits.size(); ++k) {
    const double expected = k < 4 ? 0.0 : static_cast<double>(k - 3) / 32.0;
    EXPECT_NEAR(std::chrono::duration<double>(waits[k]).count(), expected, 1e-6) << k;
  }
  // Starts one second apart or closer: at most 4 + 32.
  std::size_t most = 0;
  for (std::size_t a = 0, b = 0; a < waits.size(); ++a) {
    while (b < waits.size() && waits[b] - waits[a] < 1s) ++b;
    most = std::max(most, b - a);
  }
  EXPECT_LE(most, 36u);
}

TEST(TokenBucket, AcquireHandsTheWaitToTheSleeper) {
  FakeClock fake;
  std::vector<std::chrono::milliseconds> slept;
  TokenBucket bucket(4, 1, fake.clock(), [&](std::chrono::milliseconds wait) { slept.push_back(wait); });
  bucket.acquire();
  bucket.acquire();
  bucket.acquire();
  EXPECT_EQ(slept, (std::vector<std::chrono::milliseconds>{250ms, 500ms}));
}

}  // namespace
}  // namespace vidorel::common

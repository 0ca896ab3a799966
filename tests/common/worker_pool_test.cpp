/*
 * Exercises WorkerPool by what its callers can observe: waits made inside pool tasks still come to
 * an end on a single thread, exceptions reach the waiter, a queued task can be dropped, and
 * threads start on demand up to a limit. Work goes in through submit, which gives a PoolTask
 * handle for the result, or as a batch through run_all. Tests that need a fixed order hold the
 * workers with promises instead of sleeping, so they do not hang on timing.
 */
#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vidorel::common {
namespace {

// A tree of tasks where every inner task queues its children and waits for
// them, half through their futures and half through run_all; returns the
// leaves it ran.
int nested(WorkerPool& pool, int depth, int fan_out, std::atomic<int>& leaves) {
  if (depth == 0) {
    ++leaves;
    return 1;
  }
  // Even depths wait through handles and odd ones through run_all, so a tree of depth 2 or more
  // nests one kind of wait inside the other.
  if (depth % 2 == 0) {
    std::vector<PoolTask<int>> children;
    for (int i = 0; i < fan_out; ++i)
      children.push_back(pool.submit([&, depth] { return nested(pool, depth - 1, fan_out, leaves); }));
    int sum = 0;
    for (auto& child : children) sum += child.get();
    return sum;
  }
  // Atomic because children may add to it from several workers at once. It can live on the stack
  // since run_all returns only after they have ended.
  std::atomic<int> sum{0};
  std::vector<std::function<void()>> children(
      fan_out, [&, depth] { sum += nested(pool, depth - 1, fan_out, leaves); });
  pool.run_all(children);
  return sum;
}

// Every worker busy waiting for work queued behind it must not stall the tree.
TEST(WorkerPool, NestedWaitsRunToTheEndOnSmallPools) {
  struct Case {
    std::size_t threads;
    int depth, fan_out;
  };
  for (const auto& c : {Case{1, 3, 3}, Case{1, 4, 2}, Case{2, 3, 4}, Case{2, 5, 2}, Case{3, 4, 3}}) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, depth " + std::to_string(c.depth));
    WorkerPool pool(c.threads);
    std::atomic<int> leaves{0};
    // Several trees at once from outside, as a run's fills and lookups are.
    std::vector<PoolTask<int>> trees;
    for (int t = 0; t < 3; ++t)
      trees.push_back(pool.submit([&] { return nested(pool, c.depth, c.fan_out, leaves); }));
    // Fan-out to the power of depth: depth 3 with fan-out 4 gives 64 leaves a tree and 192 over
    // the three.
    int expected = 1;
    for (int d = 0; d < c.depth; ++d) expected *= c.fan_out;
    for (auto& tree : trees) EXPECT_EQ(tree.get(), expected);
    EXPECT_EQ(leaves.load(), 3 * expected);
    EXPECT_LE(pool.started_threads(), c.threads);
  }
}

TEST(WorkerPool, ATasksExceptionReachesItsWaiter) {
  WorkerPool pool(2);
  auto failing = pool.submit([]() -> int { throw std::runtime_error("no answer"); });
  auto fine = pool.submit([] { return std::string("poster"); });
  EXPECT_EQ(fine.get(), "poster");
  try {
    failing.get();
    ADD_FAILURE() << "the exception was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no answer");
  }

  // run_all lets every task end before it rethrows the first failure.
  std::atomic<int> ran{0};
  std::vector<std::function<void()>> tasks;
  for (int i = 0; i < 6; ++i)
    tasks.push_back([&ran, i] {
      // Counted before the throw, so the failing tasks 1 and 4 are part of the 6 as well.
      ++ran;
      if (i == 1 || i == 4) throw std::runtime_error("task " + std::to_string(i));
    });
  try {
    pool.run_all(tasks);
    ADD_FAILURE() << "run_all swallowed the failures";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task 1");
  }
  EXPECT_EQ(ran.load(), 6);
}

TEST(WorkerPool, ADroppedTaskNeverRunsAndOneUnderWayCannotBeDropped) {
  WorkerPool pool(1);
  std::promise<void> started, release;
  auto blocker = pool.submit([&] {
    started.set_value();
    release.get_future().wait();
    return 1;
  });
  // From here the single worker is known to be inside the blocker, so the next two tasks stay
  // queued until release is set.
  started.get_future().wait();
  std::atomic<bool> ran{false};
  auto queued = pool.submit([&] { ran = true; });
  auto kept = pool.submit([] { return 2; });
  EXPECT_FALSE(blocker.drop()) << "under way";
  EXPECT_TRUE(queued.drop());
  // A dropped task counts as ready though it did not run; its get throws instead of waiting for a
  // value that will not come.
  EXPECT_TRUE(queued.ready());
  release.set_value();
  EXPECT_EQ(blocker.get(), 1);
  EXPECT_EQ(kept.get(), 2);
  EXPECT_FALSE(ran.load());
  EXPECT_THROW(queued.get(), std::logic_error);
}

TEST(WorkerPool, ThreadsStartAsWorkComesUpToTheSize) {
  WorkerPool pool(3);
  EXPECT_EQ(pool.started_threads(), 0u) << "no work, no threads";
  std::shared_future<void> release_all;
  std::promise<void> release;
  release_all = release.get_future().share();
  std::atomic<int> running{0};
  std::vector<PoolTask<void>> tasks;
  for (int i = 0; i < 10; ++i)
    tasks.push_back(pool.submit([&, release_all] {
      ++running;
      release_all.wait();
    }));
  // Read before the release, while none of the ten tasks can finish: growth stopped at 3 and the
  // other tasks wait in the queue.
  EXPECT_EQ(pool.started_threads(), 3u);
  release.set_value();
  for (auto& task : tasks) task.get();
  EXPECT_EQ(running.load(), 10);
  EXPECT_EQ(pool.started_threads(), 3u) << "idle workers are reused";
}

TEST(WorkerPool, WorkAfterAShutDownStillRunsAndMoveOnlyValuesComeThrough) {
  WorkerPool pool(2);
  auto before = pool.submit([] { return std::make_unique<int>(7); });
  EXPECT_EQ(*before.get(), 7);
  pool.shut_down();
  EXPECT_EQ(pool.started_threads(), 0u);
  auto after = pool.submit([] { return std::make_unique<int>(8); });
  EXPECT_EQ(*after.get(), 8);
}

TEST(WorkerPool, AHandleGoingOutOfScopeWaitsForItsTask) {
  WorkerPool pool(1);
  std::atomic<int> done{0};
  {
    std::vector<PoolTask<void>> tasks;
    // No get is called. The handles must wait as the vector is destroyed, or the count could be
    // read too early.
    for (int i = 0; i < 5; ++i) tasks.push_back(pool.submit([&] { ++done; }));
  }
  EXPECT_EQ(done.load(), 5);
}

TEST(WorkerPool, TheSharedPoolIsSizedFromTheMachine) {
  const auto size = shared_pool_size();
  EXPECT_GE(size, 4u);
  EXPECT_LE(size, 16u);
  EXPECT_EQ(shared_pool().max_threads(), size);
  EXPECT_EQ(shared_pool().submit([] { return 5; }).get(), 5);
}

}  // namespace
}  // namespace vidorel::common

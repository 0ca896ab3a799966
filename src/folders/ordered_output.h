#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "folders/batch_interaction.h"

namespace vidorel::folders {

// The run's reports to the user in the order a run taking one step at a time
// would make them, while parts of the run work on other threads. Each part
// writes to its own section; a section's reports reach the user once every
// earlier section is done. Only the thread that made the output talks to the
// user, so the interaction needs no locking of its own.
class OrderedOutput {
 public:
  // Where one part of the run reports, with its own steps in turn.
  class Channel : public BatchInteraction {
   public:
    // Runs on the run's thread in order with this channel's reports.
    virtual void then(std::function<void()> step) = 0;
  };
  class Section;

  explicit OrderedOutput(BatchInteraction& user);
  ~OrderedOutput();
  OrderedOutput(const OrderedOutput&) = delete;
  OrderedOutput& operator=(const OrderedOutput&) = delete;

  // What the run's own thread says now; questions wait for every earlier
  // section first, so they come in order too.
  Channel& here() { return here_; }

  // Ends what was said here so far and opens a section for other work
  // after it; what is said here from now on comes after that section.
  std::shared_ptr<Section> branch();

  // Passes on what is ready without waiting (run's thread only).
  void pump();
  // Passes on reports until at most count branched sections are still open.
  void wait_for_open_branches(std::size_t count);
  // Passes on everything said so far; returns once every branched section is
  // closed. What is said here afterwards reaches the user at once.
  void finish();

 private:
  class Here;
  void post(Section& section, std::function<void()> event);
  void close(Section& section);
  bool head_ready() const;
  std::size_t open_branches() const;
  template <typename Done>
  void pump_until(Done done);

  BatchInteraction& user_;
  const std::thread::id owner_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Section>> sections_;  // front: the one passed on now
  std::shared_ptr<Section> current_;               // the run thread's
  std::unique_ptr<Here> here_holder_;
  Channel& here_;
};

// A branch's reports, held until their turn. Questions are not for a branch:
// ask answers cancel.
class OrderedOutput::Section : public Channel {
 public:
  void log(std::string_view line) override;
  void progress(int value, int maximum) override;
  Answer ask(std::string_view title, std::string_view text) override;
  void error(std::string_view title, std::string_view text) override;
  void then(std::function<void()> step) override;
  // Nothing more comes from this section.
  void close();

 private:
  friend class OrderedOutput;
  Section(OrderedOutput& output, bool branch) : output_(output), branch_(branch) {}

  OrderedOutput& output_;
  const bool branch_;
  std::vector<std::function<void()>> events_;  // under the output's lock
  bool closed_ = false;
};

}  // namespace vidorel::folders

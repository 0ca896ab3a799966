/*
 * Holds reports back as closures, one queue per section, and runs them in section order on the
 * thread that built the output. Other threads post or close under mutex_ and signal changed_,
 * leaving the calls to the owner's next pump or wait; the owner pumps at once. The run's own
 * section, current_, stays open at the back of sections_, so the deque is never empty.
 */
#include "folders/ordered_output.h"

#include <algorithm>
#include <string>

namespace vidorel::folders {

class OrderedOutput::Here : public Channel {
 public:
  explicit Here(OrderedOutput& output) : output_(output) {}

  void log(std::string_view line) override {
    // The text is copied because the step may run long after the caller's view is gone.
    then([this, text = std::string(line)] { output_.user_.log(text); });
  }
  void progress(int value, int maximum) override {
    then([this, value, maximum] { output_.user_.progress(value, maximum); });
  }
  Answer ask(std::string_view title, std::string_view text) override {
    // Blocks the run's thread until the earlier sections are closed and drained.
    output_.pump_until([this] { return output_.sections_.front() == output_.current_; });
    output_.pump();
    return output_.user_.ask(title, text);
  }
  void error(std::string_view title, std::string_view text) override {
    then([this, head = std::string(title), body = std::string(text)] { output_.user_.error(head, body); });
  }
  void then(std::function<void()> step) override { output_.post(*output_.current_, std::move(step)); }

 private:
  OrderedOutput& output_;
};

OrderedOutput::OrderedOutput(BatchInteraction& user)
    : user_(user),
      owner_(std::this_thread::get_id()),
      current_(new Section(*this, false)),
      here_holder_(std::make_unique<Here>(*this)),
      here_(*here_holder_) {
  sections_.push_back(current_);
}

OrderedOutput::~OrderedOutput() = default;

std::shared_ptr<OrderedOutput::Section> OrderedOutput::branch() {
  // Plain new, because make_shared cannot reach the private constructor.
  std::shared_ptr<Section> branch(new Section(*this, true));
  {
    std::lock_guard lock(mutex_);
    // Left open, the old section would stay at the front for good and hold back the branch behind
    // it. The deque goes from [a] to [a closed, branch, new current].
    current_->closed_ = true;
    sections_.push_back(branch);
    current_.reset(new Section(*this, false));
    sections_.push_back(current_);
  }
  pump();
  return branch;
}

void OrderedOutput::post(Section& section, std::function<void()> event) {
  {
    std::lock_guard lock(mutex_);
    section.events_.push_back(std::move(event));
  }
  changed_.notify_all();
  if (std::this_thread::get_id() == owner_) pump();
}

void OrderedOutput::close(Section& section) {
  {
    std::lock_guard lock(mutex_);
    section.closed_ = true;
  }
  changed_.notify_all();
  if (std::this_thread::get_id() == owner_) pump();
}

// The caller holds mutex_. A closed head counts even when empty, as pump can drop it and reach the
// next section.
bool OrderedOutput::head_ready() const {
  if (sections_.empty()) return false;
  const auto& head = *sections_.front();
  return !head.events_.empty() || head.closed_;
}

std::size_t OrderedOutput::open_branches() const {
  return static_cast<std::size_t>(std::count_if(sections_.begin(), sections_.end(), [](const auto& section) {
    return section->branch_ && !section->closed_;
  }));
}

void OrderedOutput::pump() {
  for (;;) {
    std::vector<std::function<void()>> ready;
    {
      std::lock_guard lock(mutex_);
      while (!sections_.empty()) {
        auto& head = *sections_.front();
        if (!head.events_.empty()) {
          ready.swap(head.events_);
          break;
        }
        // An open head with nothing queued ends the pass, however much later sections hold.
        if (!head.closed_) break;
        sections_.pop_front();
      }
    }
    if (ready.empty()) return;
    // Outside the lock: a report may take as long as the user does.
    for (auto& event : ready) event();
  }
}

template <typename Done>
void OrderedOutput::pump_until(Done done) {
  for (;;) {
    // Comes before the lock, since pump takes the same non-recursive mutex.
    pump();
    std::unique_lock lock(mutex_);
    if (done()) return;
    changed_.wait(lock, [&] { return done() || head_ready(); });
    if (done() && !head_ready()) return;
  }
}

void OrderedOutput::wait_for_open_branches(std::size_t count) {
  // Counts closed branches, not delivered ones: a branch closed behind an open one no longer
  // counts, though its reports still wait.
  pump_until([&] { return open_branches() <= count; });
}

void OrderedOutput::finish() {
  pump_until([&] { return sections_.front() == current_; });
}

void OrderedOutput::Section::log(std::string_view line) {
  // Captures the user, not the section, so the step does not need the section to live on.
  then([&user = output_.user_, text = std::string(line)] { user.log(text); });
}

void OrderedOutput::Section::progress(int value, int maximum) {
  then([&user = output_.user_, value, maximum] { user.progress(value, maximum); });
}

Answer OrderedOutput::Section::ask(std::string_view, std::string_view) { return Answer::cancel; }

void OrderedOutput::Section::error(std::string_view title, std::string_view text) {
  then([&user = output_.user_, head = std::string(title), body = std::string(text)] {
    user.error(head, body);
  });
}

void OrderedOutput::Section::then(std::function<void()> step) { output_.post(*this, std::move(step)); }

void OrderedOutput::Section::close() { output_.close(*this); }

}  // namespace vidorel::folders

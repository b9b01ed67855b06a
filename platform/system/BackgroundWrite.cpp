#include "platform/system/BackgroundWrite.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

using Job = std::function<void()>;

class Writer {
 public:
  ~Writer() {
    if (Forked()) {
      // The thread stayed with the parent process: its handle is left alone.
      (void)thread_.release();
      return;
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // What was asked for is written before the process ends.
      idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_) thread_->join();
  }

  void Add(Job job) {
    if (Forked()) {
      Run(job);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
      if (!thread_) {
        owner_ = ::getpid();
        thread_ = std::make_unique<std::thread>([this] { Loop(); });
      }
    }
    wake_.notify_one();
  }

  void Wait() {
    if (Forked()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // A job that waits would wait for itself.
    if (thread_ && thread_->get_id() == std::this_thread::get_id()) return;
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  }

  bool Pending() {
    if (Forked()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return !jobs_.empty() || busy_;
  }

 private:
  // A child made by fork() after the thread started has no thread: it writes at once.
  bool Forked() const { return owner_ != 0 && owner_ != ::getpid(); }

  static void Run(Job& job) {
    if (job) job();
  }

  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      lock.unlock();
      Run(job);
      lock.lock();
      busy_ = false;
      if (jobs_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  pid_t owner_ = 0;
  std::unique_ptr<std::thread> thread_;
};

Writer& TheWriter() {
  static Writer w;
  return w;
}

}  // namespace

void RunInBackground(std::function<void()> Job) { TheWriter().Add(std::move(Job)); }

void WaitForBackgroundJobs() { TheWriter().Wait(); }

bool BackgroundJobsPending() { return TheWriter().Pending(); }

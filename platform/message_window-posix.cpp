/*
 * Carries messages from any thread to window procedures that run on the thread that pumps the
 * loop. A post copies the message into one queue shared by all windows of a loop, and
 * ProcessMessages takes the messages out in order and finds the target window by its id. Timers
 * use the same path: a tick that falls due is queued as a message. Only the queue and the window
 * cores are locked; the window map and the timer table are not, so creating and destroying
 * windows, timers and pumping belong to the owner thread.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/message_window.h"
#include "platform/timer_table.h"

// A message queue of our own stands in for the system's window messages. Each window has a
// reference-counted core whose first member is the C handle other threads post through;
// a holder keeps the core alive while it may post, and a post after the window is gone
// is dropped.

namespace platform {
namespace {

struct QueuedMessage {
  // An id instead of a pointer, so a message that outlives its window finds no map entry rather
  // than freed memory.
  uint64_t window = 0;
  uint32_t msg = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  std::vector<uint8_t> payload;  // owned copy of a device-change notification
};

struct Queue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<QueuedMessage> messages;

  void Push(QueuedMessage m) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      messages.push_back(std::move(m));
    }
    // Notified after the lock is released, so the woken thread need not wait for it again.
    arrived.notify_all();
  }
};

// The first reference belongs to the QueueWindow. The mutex guards alive, and the shared queue
// lets a retained core outlive the loop.
struct WindowCore {
  PostableWindow abi;  // first member: the handle points here
  std::atomic<int> refs{1};
  std::mutex mutex;
  bool alive = true;
  std::shared_ptr<Queue> queue;
  uint64_t id = 0;
};

bool PostToCore(WindowCore* core, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  QueuedMessage m;
  m.msg = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  if (msg == kWmDeviceChange && lParam != 0) {
    // The block starts with its own size in four bytes, and the caller must keep that many bytes
    // readable during the call. A 40-byte block is stored as 41 bytes, the last one zero.
    uint32_t size = 0;
    std::memcpy(&size, reinterpret_cast<const void*>(lParam), sizeof size);
    if (size < 8 || size > 65536) return false;  // not a notification block
    m.payload.resize(size);
    std::memcpy(m.payload.data(), reinterpret_cast<const void*>(lParam), size);
    m.payload.push_back(0);  // the device path is always terminated
  }
  // Held until the message is queued, so the window cannot be marked gone between the check and
  // the push. The queue's lock is taken inside this one; taking them the other way round could
  // deadlock.
  std::lock_guard<std::mutex> lock(core->mutex);
  if (!core->alive) return false;
  m.window = core->id;
  core->queue->Push(std::move(m));
  return true;
}

extern "C" int32_t AbiPost(PostableWindow* self, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return PostToCore(reinterpret_cast<WindowCore*>(self), msg, wParam, lParam) ? 1 : 0;
}

extern "C" void AbiRetain(PostableWindow* self) { reinterpret_cast<WindowCore*>(self)->refs.fetch_add(1); }

extern "C" void AbiRelease(PostableWindow* self) {
  auto* core = reinterpret_cast<WindowCore*>(self);
  // fetch_sub returns the count before the subtraction, so 1 means this was the last holder.
  if (core->refs.fetch_sub(1) == 1) delete core;
}

class QueueLoop;

class QueueWindow : public MessageWindow {
 public:
  QueueWindow(QueueLoop& loop, uint64_t id, std::shared_ptr<Queue> queue, WindowProc proc)
      : loop_(loop), proc_(std::move(proc)) {
    core_ = new WindowCore;
    core_->abi.post = &AbiPost;
    core_->abi.retain = &AbiRetain;
    core_->abi.release = &AbiRelease;
    core_->queue = std::move(queue);
    core_->id = id;
  }
  ~QueueWindow() override;
  QueueWindow(const QueueWindow&) = delete;
  QueueWindow& operator=(const QueueWindow&) = delete;

  void* Handle() const override { return &core_->abi; }
  bool Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
    return PostToCore(core_, msg, wParam, lParam);
  }
  // Runs on the caller's thread and bypasses the queue, so it overtakes messages already posted,
  // and lParam is passed on without a copy.
  intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) override { return proc_(msg, wParam, lParam); }
  bool SetTimer(uint32_t id, uint32_t periodMs) override;
  bool KillTimer(uint32_t id) override;

  intptr_t Dispatch(uint32_t msg, uintptr_t wParam, intptr_t lParam) { return proc_(msg, wParam, lParam); }
  uint64_t Id() const { return core_->id; }

 private:
  QueueLoop& loop_;
  WindowProc proc_;
  WindowCore* core_;
};

class QueueLoop : public MessageLoop {
 public:
  explicit QueueLoop(const TickSource& ticks) : queue_(std::make_shared<Queue>()), timers_(ticks) {}

  std::unique_ptr<MessageWindow> NewWindow(WindowProc proc) override {
    auto window = std::make_unique<QueueWindow>(*this, ++lastId_, queue_, std::move(proc));
    windows_[window->Id()] = window.get();
    return window;
  }

  void ProcessMessages() override {
    // Due ticks are queued once per call, behind the messages already waiting. Messages that
    // handlers post meanwhile are still handled in this call, so it returns only when the queue is
    // empty.
    QueueDueTimers();
    for (;;) {
      QueuedMessage m;
      {
        // The lock ends before the dispatch, because a handler may post to this same queue.
        std::lock_guard<std::mutex> lock(queue_->mutex);
        if (queue_->messages.empty()) return;
        m = std::move(queue_->messages.front());
        queue_->messages.pop_front();
      }
      // Looked up anew for each message, since an earlier handler may have destroyed the window.
      auto it = windows_.find(m.window);
      if (it == windows_.end()) continue;  // the window is gone
      // The timer was stopped after this tick was queued.
      if (m.msg == kWmTimer && !timers_.Exists(m.window, static_cast<uint32_t>(m.wParam))) continue;
      // The payload belongs to m, so the pointer is valid only until the handler returns.
      const intptr_t lParam = m.payload.empty() ? m.lParam : reinterpret_cast<intptr_t>(m.payload.data());
      it->second->Dispatch(m.msg, m.wParam, lParam);
    }
  }

  void WaitForMessage(uint32_t timeoutMs) override {
    const uint32_t wait = timers_.TimeToNext(timeoutMs);
    std::unique_lock<std::mutex> lock(queue_->mutex);
    // The predicate returns at once if a message is already waiting and ignores false wake-ups. A
    // timer falling due simply ends the wait; its tick is queued by the next ProcessMessages.
    queue_->arrived.wait_for(lock, std::chrono::milliseconds(wait), [&] { return !queue_->messages.empty(); });
  }

  bool SetTimer(uint64_t window, uint32_t id, uint32_t period) {
    timers_.Set(window, id, period);
    return true;
  }

  bool KillTimer(uint64_t window, uint32_t id) { return timers_.Kill(window, id); }

  void Forget(uint64_t window) {
    windows_.erase(window);
    timers_.Forget(window);
  }

 private:
  void QueueDueTimers() {
    timers_.TakeDue([&](uint64_t window, uint32_t id) {
      QueuedMessage m;
      m.window = window;
      m.msg = kWmTimer;
      m.wParam = id;
      queue_->Push(std::move(m));
    });
  }

  std::shared_ptr<Queue> queue_;
  // Not owned: the caller of NewWindow owns the window, whose destructor removes the entry through
  // Forget.
  std::map<uint64_t, QueueWindow*> windows_;
  TimerTable<uint64_t> timers_;
  // Counts up and is not reset, so a late message cannot reach a newer window under an old id.
  uint64_t lastId_ = 0;
};

QueueWindow::~QueueWindow() {
  loop_.Forget(core_->id);
  {
    // This lock must end before the release below, which may delete the core and the mutex in it.
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->alive = false;
  }
  AbiRelease(&core_->abi);
}

bool QueueWindow::SetTimer(uint32_t id, uint32_t periodMs) { return loop_.SetTimer(core_->id, id, periodMs); }
bool QueueWindow::KillTimer(uint32_t id) { return loop_.KillTimer(core_->id, id); }

}  // namespace

std::unique_ptr<MessageLoop> MakeMessageLoop(const TickSource& ticks) { return std::make_unique<QueueLoop>(ticks); }

}  // namespace platform

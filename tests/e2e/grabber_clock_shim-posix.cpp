// A preloaded library for the end-to-end tests that moves the wall clock of one program
// across midnight at a known moment: until the program's first connect() the clock reads
// KAVREL_SHIM_BEFORE (seconds since 1970), from then on KAVREL_SHIM_AFTER. A run started
// "just before midnight" thus fetches every page after it, whatever the machine's speed.
// Only the wall clock moves; monotonic time (time-outs, pauses) is the machine's own.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> connected{false};

time_t Shifted() {
  const char* text = std::getenv(connected.load() ? "KAVREL_SHIM_AFTER" : "KAVREL_SHIM_BEFORE");
  return text != nullptr ? static_cast<time_t>(std::strtoll(text, nullptr, 10)) : 0;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int connect(int fd, const struct sockaddr* address, socklen_t length) {
  static const auto real = Next<int (*)(int, const struct sockaddr*, socklen_t)>("connect");
  connected.store(true);
  return real(fd, address, length);
}

int clock_gettime(clockid_t id, struct timespec* ts) noexcept {
  static const auto real = Next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
  const int result = real(id, ts);
  if (result == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE)) {
    ts->tv_sec = Shifted();
  }
  return result;
}

int gettimeofday(struct timeval* tv, void* zone) noexcept {
  static const auto real = Next<int (*)(struct timeval*, void*)>("gettimeofday");
  const int result = real(tv, zone);
  if (result == 0) tv->tv_sec = Shifted();
  return result;
}

time_t time(time_t* out) noexcept {
  const time_t now = Shifted();
  if (out != nullptr) *out = now;
  return now;
}

}  // extern "C"

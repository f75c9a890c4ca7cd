// The copy driver's test fixture: the whole program after start (BoxferryMain) with the
// Linux switch rules, a fake file system (PC and receiver files alike), a fake receiver, and consoles,
// a trace and a clock the tests read and set.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "copier/cli/copy_driver.h"
#include "copier/cli/fakes/receiver_port.h"
#include "copier/cli/resume.h"
#include "platform/fakes/console.h"
#include "platform/fakes/file_system.h"
#include "platform/fakes/stop_signal.h"
#include "platform/pc_dir.h"

namespace copier {

inline common::LocalDateTime At(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  common::LocalDateTime t;
  t.year = y; t.month = m; t.day = d; t.hour = hh; t.minute = mm; t.second = ss;
  return t;
}

// The partial file a PC destination grows in.
inline std::string Part(const std::string& dest_path) { return PartialName(dest_path, platform::PcPathSeparators()); }

inline uint32_t Stamp(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  return common::PackFileTime(At(y, m, d, hh, mm, ss));
}

class CopyDriverFixture : public ::testing::Test {
 protected:
  CopyDriverFixture() {
    clock.Set(At(2026, 12, 15, 14, 30));
    pc.SetCurrentDirectory("/cwd");
    disk.ticks = &ticks;
  }

  // A PC file in the fake file system, with its time stamp.
  void PcFile(const std::string& dir, const std::string& name, const std::string& data,
              uint32_t time = Stamp(2026, 12, 1)) {
    pc.files[dir + "/" + name] = data;
    pc.times[dir + "/" + name] = time;
  }
  // A receiver file that the search for `search` lists.
  void ReceiverFile(const std::string& search, const std::string& dir, const std::string& name,
                    const std::string& data, int32_t time = static_cast<int32_t>(Stamp(2026, 12, 1))) {
    config.listings[search].push_back({name, 0, time});
    pc.files[dir + name] = data;
  }

  int Run(const std::vector<std::string>& args) {
    CopyEnvironment env;
    env.console = output != nullptr ? output : &console;
    env.errors = &errors;
    env.libraryFile = "libpvrusb.so";
    env.programFolder = programFolder;
    env.librarySearchPlaces = librarySearchPlaces;
    env.pcFiles = &pc;
    env.ticks = &ticks;
    env.clock = &clock;
    env.stop = stop;
    env.trace = [this](const std::string& line) { trace.push_back(line); };
    env.makeReceiver = [this](TEventHandler& handler) -> std::unique_ptr<ReceiverPort> {
      if (factoryThrows) throw std::bad_alloc();
      return std::make_unique<FakeReceiverPort>(handler, config, disk, pc, ticks);
    };
    SwitchRules rules;
    rules.slashAlwaysSwitch = false;
    rules.dashIsSwitch = true;
    return BoxferryMain(args, rules, env);
  }

  std::vector<std::string> Lines() const { return console.Lines(); }

  platform::FakeConsole console;
  platform::FakeConsole errors;
  platform::FakeFileSystem pc;
  const platform::StopSignal* stop = nullptr;  // the run's stop requests; none when null
  platform::Console* output = nullptr;         // standard output in place of console when set
  platform::FakeTicks ticks{1000};
  platform::FakeClock clock{common::LocalDateTime{}};
  FakeDisk disk;
  FakeReceiverPort::Config config;
  std::vector<std::string> trace;  // the driver's line per copied file
  bool factoryThrows = false;
  // What CopyEnvironment tells about installing the receiver library; empty: nothing.
  std::string programFolder;
  std::string librarySearchPlaces;
};

}  // namespace copier

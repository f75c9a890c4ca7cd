// One copy run behind RunCopy: its state and its steps. The steps live in the files of their
// jobs: copy_driver.cpp (the run, the copy loop, the result lines and causes), file_list.cpp
// (the file list and the destination names), stream_copy.cpp (the kernel and buffer copies),
// assist_copy.cpp (the receiver library's own transfer), partial_file.cpp (resuming and the
// partial file a PC destination grows in) and finish_copy.cpp (the final name, date and
// protection). The receiver's start is receiver_start.cpp, shared with the listing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "copier/cli/command_line.h"
#include "copier/cli/copy_driver.h"
#include "copier/cli/progress.h"
#include "copier/cli/receiver_port.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/io_buffer.h"

namespace copier {

class CopyDriver {
 public:
  CopyDriver(RunSettings& settings, const CopyEnvironment& env)
      : s_(settings),
        env_(env),
        console_(*env.console),
        ticks_(*env.ticks),
        progress_(console_, ticks_, settings.Quiet) {}

  int Run();

 private:
  // copy_driver.cpp: the run and its copy loop.
  bool StartUp();
  bool GetBuffer();
  void EndOpenLine();
  bool CopyLoop();
  bool CopyOneFile(const std::string& name, const std::string& source_path, const std::string& dest_path,
                   bool& aborted);
  void Cause(const std::string& path, const std::string& why);
  void Cause(const std::string& why);
  bool Failed(std::string why);
  void ShowStatusOrEndLine();
  bool StopRequested() const;
  bool Stopped();
  void AddWhatTheDestinationHolds(std::unique_ptr<CopyStream>& dest, const std::string& write_path, int64_t counted,
                                  int64_t file_size);
  bool EndedEarly(int64_t total, int64_t file_size);
  void ReportOrphans();
  void Trace(const std::string& line) const;
  void FreeObjects();

  // file_list.cpp: the files to copy and the names of their destinations.
  bool BuildFileList();
  static std::string NeutralIfEmpty(const std::string& stripped);
  bool IsPcFolder(const std::string& path, const std::string& name) const;
  static std::string PcNameKey(const std::string& path);
  std::string DestKey(const std::string& dest_path) const;
  bool UnsafeName(const std::string& name, bool receiver_side) const;
  static bool ReceiverCanTake(const std::string& name, std::string& why);
  bool SameFile(const std::string& source, const std::string& dest) const;

  // stream_copy.cpp: the copy through two streams.
  static std::string ErrorOf(const CopyStream& stream);
  bool StreamCopy(CopyStream& source, CopyStream& dest, int64_t file_size, int64_t offset, uint32_t start_tick);

  // assist_copy.cpp: the receiver library's own transfer.
  bool AssistCopy(const std::string& source_path, const std::string& dest_path, int64_t offset, int64_t file_size,
                  uint32_t start_tick);

  // partial_file.cpp: resuming (/R) and the partial file of a PC destination.
  // A file a resumed copy may continue, and how it is opened.
  struct ResumeCandidate {
    std::string path;
    uint16_t mode;
  };
  int64_t OpenForResume(CopyStream& source, int64_t file_size, const std::vector<ResumeCandidate>& candidates,
                        const std::string& dest_path, std::unique_ptr<CopyStream>& dest, std::string& write_path,
                        std::string& note);
  uint32_t SourceStamp() const;
  uint32_t DestStamp(const std::string& path) const;
  bool TakenByRun(const std::string& path) const;
  std::vector<std::string> PartialNames(const std::string& dest_path);
  std::string MoveToPartial(const std::string& dest_path);
  bool OpenPartial(CopyStream& source, int64_t file_size, const std::string& dest_path,
                   std::unique_ptr<CopyStream>& dest, std::string& write_path, int64_t& offset, std::string& note,
                   std::string& reason);

  // finish_copy.cpp: the final name, date and protection of a PC destination.
  bool Finish(std::unique_ptr<CopyStream>& dest, const std::string& write_path, const std::string& dest_path,
              int64_t expected);

  RunSettings& s_;
  const CopyEnvironment& env_;
  platform::Console& console_;
  const platform::TickSource& ticks_;
  std::unique_ptr<TEventHandler> handler_;
  std::unique_ptr<ReceiverPort> receiver_;
  int exit_status_ = kExitFailed;  // of a run that ends before the copy loop
  bool matched_files_ = false;     // the source pattern matched files (before the date filter)
  bool device_mode_ = false;
  bool source_receiver_ = false;
  bool dest_receiver_ = false;
  bool status_shown_ = false;
  bool turbo_touched_ = false;
  bool line_open_ = false;
  bool stopped_ = false;  // a stop request ended the run
  bool already_complete_ = false;  // with /R: the current file's destination is whole already
  std::vector<std::string> file_list_;
  std::string source_dir_, dest_dir_, dest_mask_;
  platform::IoBuffer buffer_;
  std::set<std::string> written_;
  std::set<std::string> listed_;    // every name the source listing gave
  std::map<std::string, uint32_t> stamps_;  // the listed names' packed dates and times
  std::set<std::string> partials_;  // every partial file the run made or took (PcNameKey)
  std::mt19937 random_{std::random_device{}()};
  size_t copied_ = 0;
  int64_t moved_ = 0;       // bytes the last copy moved
  uint32_t dest_stamp_ = 0;  // the packed date and time the last write to a receiver file gives it
  std::string method_;      // how the last copy moved them
  std::string failure_;     // why the last copy failed, when it did so without an exception
  std::string current_source_, current_dest_;  // the paths of the copy under way
  ProgressLine progress_;
};

}  // namespace copier

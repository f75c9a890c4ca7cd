#include "copier/cli/command_line.h"

#include <filesystem>
#include <limits>

#include "copier/names/names.h"
#include "platform/native_path.h"
#include "platform/pc_dir.h"

// The maker's web address comes from the build (BOXFERRY_MAKER_ADDRESS in CMake).
#ifndef BOXFERRY_MAKER_ADDRESS
#error "BOXFERRY_MAKER_ADDRESS is set by the build"
#endif

namespace copier {
namespace {

constexpr const char* kMakerAddress = BOXFERRY_MAKER_ADDRESS;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsSwitch(const std::string& arg, const SwitchRules& rules) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return rules.dashIsSwitch;
  if (arg[0] != '/') return false;
  if (rules.slashAlwaysSwitch) return true;
  if (arg.find('/', 1) != std::string::npos) return false;
  return !(rules.pathExists && rules.pathExists(arg));
}

// Sets `target` from the text after the first ":" of the argument; a bad value only marks the
// parameters invalid and leaves the setting as it was.
void Refuse(const std::string& arg, RunSettings& settings) {
  settings.ParamsValid = false;
  if (settings.Refused.empty()) settings.Refused = arg;
}

void TakeValue(const std::string& arg, int32_t& target, RunSettings& settings) {
  int32_t value = 0;
  if (ParseInt32(arg.substr(arg.find(':') + 1), value)) {
    target = value;
  } else {
    Refuse(arg, settings);
  }
}

}  // namespace

bool ParseInt32(const std::string& text, int32_t& value) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) return false;
  int64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  const int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(signed_value);
  return true;
}

SwitchRules PlatformSwitchRules() {
  SwitchRules rules;
  // Where no path starts with "/", a "/" always starts a switch.
  rules.slashAlwaysSwitch = !platform::PathsMayStartWithSlash();
  rules.dashIsSwitch = !rules.slashAlwaysSwitch;
  rules.pathExists = [](const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(platform::NativePath(path), ec);
  };
  return rules;
}

ParseOutcome ParseCommandLine(const std::vector<std::string>& args, const SwitchRules& rules,
                              RunSettings& settings, platform::Console& console) {
  for (const std::string& arg : args) {
    if (!IsSwitch(arg, rules)) {
      if (settings.PositionalCount == 2) {
        Refuse(arg, settings);
      } else {
        // Spelled with "\" from here on, so that a "/" in a name the receiver lists later is a
        // character of that name, never a separator.
        (settings.PositionalCount == 0 ? settings.SourcePath : settings.DestPath) = TypedReceiverPath(arg);
        ++settings.PositionalCount;
      }
      continue;
    }
    // "--name" is the long form of "-name" where "-" starts switches.
    const bool long_form = arg[0] == '-' && arg.size() > 2 && arg[1] == '-';
    const std::string sw = "/" + Windows1252Upper(arg.substr(long_form ? 2 : 1));
    if (sw == "/T" || sw == "/TURBO") {
      settings.TurboRequested = true;
    } else if (sw == "/S" || sw == "/SMART") {
      settings.SmartTurbo = true;
      settings.IdleTime = 1000;
    } else if (StartsWith(sw, "/S:") || StartsWith(sw, "/SMART:")) {
      settings.SmartTurbo = true;
      TakeValue(arg, settings.IdleTime, settings);
    } else if (sw == "/D" || sw == "/DATE") {
      settings.DateFilter = true;
    } else if (StartsWith(sw, "/D:") || StartsWith(sw, "/DATE:")) {
      settings.DateFilter = true;
      TakeValue(arg, settings.DayOffset, settings);
    } else if (sw == "/A" || sw == "/ASSIST") {
      settings.AssistMode = true;
    } else if (sw == "/?" || sw == "/HELP") {
      ShowHelp(console);
      return ParseOutcome::kHelpShown;
    } else if (sw == "/N" || sw == "/NOSTRIP") {
      settings.StripNames = false;
    } else if (sw == "/R" || sw == "/RESUME") {
      settings.Resume = true;
    } else if (sw == "/L" || sw == "/LIST") {
      settings.ListOnly = true;
    } else if (sw == "/Q" || sw == "/QUIET") {
      settings.Quiet = true;
    } else if (StartsWith(sw, "/B:") || StartsWith(sw, "/BUFFER:")) {
      TakeValue(arg, settings.BufferSize, settings);
      if (settings.BufferSize < 1) Refuse(arg, settings);
    } else {
      Refuse(arg, settings);
    }
  }
  // The copy loop needs a positive block size; smaller values are refused like bad ones.
  if (settings.BufferSize < 1) settings.ParamsValid = false;
  return ParseOutcome::kRun;
}

std::vector<std::string> HelpLines() {
  return {
      "BOXFERRY Source Destination [/A] [B | B:Size] [/D | /D:Days] [/N]",
      "                          [/S | /S:Idle] [/T] [/?]",
      "",
      "Parameters:",
      "-----------",
      "Source      Required. Specifies the location from which you want to copy a file.",
      "            Source can consist of a drive letter and colon, a folder name, a",
      "            file name, or a combination of these. If you want to access the",
      "            harddrive of your PVR receiver use the hash # character for",
      "            the drive letter.",
      "",
      "Destination Specifies the location to which you want to copy a file.",
      "            Destination can consist of a drive letter and colon, a folder name,",
      "            a file name, or a combination of these. If you want to access the",
      "            harddrive of your PVR receiver use the hash # character for the",
      "            drive letter.",
      "",
      "/A          Copies the file(s) the way the maker's tool does. This option only take",
      "            effect, if files are copied from or to your receivers harddrive.",
      "",
      "/B:Size     This option allows you to set the buffer size in bytes used by the",
      "            copy process. It is ignored when the option /A is set. Change the",
      "            size if the copy process should use smaller or larger blocks.",
      "            If you don't use the /A and /B:Size option a default size of",
      "            2097152 bytes is used.",
      "",
      "/D or       Copies source files created on or after the current date only.",
      "/D:Days     With the optional flag [Days] you can set the amount of days",
      "            the current date is scaled up or down. Setting [Days] to a",
      "            negativ value will scale down the current date, a positiv",
      "            value will increase the current date.",
      "            eg.: Setting [Days] to -1 (/D:-1) will copy only files which",
      "            were created after yesterday.",
      "",
      "/N          Suppresses stripping of invalid characters from the destination",
      "            file name.",
      "",
      "/S or       Enables the smart turbo mode for the copy process. This option",
      "/S:Idle     only take effect, if files are copied from or to your receivers",
      "            harddrive. It is ignored when the option /A is set. When the /S",
      "            parameter is set the turbo mode of the receiver is switched on for",
      "            each block copied. The block size used equals to the buffer size",
      "            given by the parameter /B. After a block is copied the copy",
      "            process will turn the turbo mode off and wait [Idle] milliseconds.",
      "            After this idle time the turbo mode is turned on and the next block",
      "            will be copied. The default value of the idle time is 1000 ms. The",
      "            smart turbo mode gives you the chance to use your remote control",
      "            when files are copied.",
      "",
      "/T          Enables the turbo mode of the receiver. This option only take",
      "            effect, if files are copied from or to your receivers harddrive.",
      "",
      "/?          Displays help at the command prompt.",
      "",
      "",
      "Installation:",
      "-------------",
      "Just put the EXE - File (boxferry.exe) in a directory of your choice. You have to",
      "start BOXFERRY from the command line. Only PVR Systems can be accessed which are",
      "supported by the maker's file management tool. You will need the pvrusb.dll",
      "which comes with that tool. Please download the tool from the maker's site",
      std::string("(") + kMakerAddress + ") and copy the file pvrusb.dll to a",
      "directory where BoxFerry has access to it (e.g. to your system directory).",
      "",
      "Usage:",
      "------",
      "If you want to access the harddrive of your PVR receiver use the hash #",
      "character for the drive letter. If either source or destination points to your",
      "receivers harddrive the path and file name is case sensitiv.",
      "Quote the path name if a blank is within the name.",
      "",
      "eg.: boxferry \"#:\\DataFiles\\My File.rec\" \"C:\\Test\\My File.rec\"",
      "",
      "BoxFerry supports the use of wildcards \"*\" and \"?\" either in the source or",
      "destination path.",
      "",
      "eg.: boxferry #:\\DataFiles\\*.* C:\\test\\*.*",
      "",
      "Examples:",
      "---------",
      "C:\\> boxferry C:\\test\\test.txt D:\\test\\test.txt",
      "This will copy the file C:\\test\\test.txt to D:\\test\\test.txt on your PC.",
      "",
      "C:\\> boxferry #:\\DataFiles\\Test.rec C:\\test\\Test.rec /A",
      "This will copy the file #:\\DataFiles\\Test.rec from your receiver to your",
      "PC C:\\test\\Test.rec using assist mode.",
      "",
      "C:\\> boxferry C:\\test\\Test.rec #:\\DataFiles\\Test.rec /T /B:3145728",
      "This will copy the file C:\\test\\Test.rec from your PC to your receiver",
      "#:\\DataFiles\\Test.rec using turbo mode and a buffer of 3145728 bytes",
      "",
      "C:\\> boxferry #:\\DataFiles\\*.* C:\\test\\*.*",
      "This will copy the files listed in #:\\DataFiles to your PC directory C:\\test.",
      "",
      "C:\\> boxferry #:\\DataFiles\\Test.rec C:\\test\\Test.rec /S:2000",
      "This will copy the file #:\\DataFiles\\Test.rec from your receiver to your PC",
      "C:\\test\\Test.rec using smart turbo mode with an idle time of 2000 milliseconds.",
      "",
      "C:\\> boxferry #:\\DataFiles\\*.* C:\\test\\*.* /D:-1",
      "This will copy only the files created after yesterday 00:00am listed in",
      "#:\\DataFiles to your PC directory C:\\test.",
      "",
      "More switches:",
      "--------------",
      "/R          Resumes copies that stopped halfway: a destination that is shorter",
      "            than the source and whose last block matches it is continued, one",
      "            that already holds the whole file is left alone (\"already",
      "            complete\"), any other is copied anew.",
      "",
      "/L          Lists the files and folders matching Source (date, time, size and",
      "            name, then a total) instead of copying; /D applies as for a copy.",
      "",
      "/Q          No progress line while a file is copied.",
      "",
      "On Linux \"-\" starts a switch as well as \"/\" (-r, -b:4096), and every switch",
      "has a long form: --assist, --buffer:Size, --date[:Days], --nostrip,",
      "--smart[:Idle], --turbo, --resume, --quiet, --list, --help.",
      "",
      "Ctrl+C, a termination request or closing the console ends the copy after",
      "the block in progress; the partial file stays for /R.",
      "",
      "Exit status:",
      "------------",
      "0    every matched file was copied (or none was left by /D), or help was shown",
      "1    a copy failed, a file was skipped, or a source or folder is missing",
      "2    the command line could not be used",
      "3    the receiver library could not be loaded",
      "130  the copy was stopped (Ctrl+C, SIGTERM, the console closed)",
      "",
      "Examples on Linux (quote paths that start with \"#\" and paths with",
      "wildcards, since a shell takes \"#\" for a comment and expands wildcards):",
      "",
      "$ boxferry '#:\\DataFiles\\*.rec' ~/recordings/",
      "This will copy every recording in #:\\DataFiles to ~/recordings.",
      "",
      "$ boxferry '#:\\DataFiles\\*.rec' ~/recordings/ /R",
      "This will continue the copies that stopped halfway and skip complete ones.",
      "",
      "$ boxferry '#:\\DataFiles\\*.rec' /L /D:-1",
      "This will list the recordings made since yesterday 00:00.",
      "",
      "$ boxferry ~/clips/clip.rec '#:\\DataFiles\\' --turbo",
      "This will copy ~/clips/clip.rec to your receiver using turbo mode.",
  };
}

void ShowHelp(platform::Console& console) {
  for (const std::string& line : HelpLines()) console.Print(line);
}

}  // namespace copier

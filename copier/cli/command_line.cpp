#include "copier/cli/command_line.h"

#include <limits>

#include "copier/cli/messages.h"
#include "copier/names/names.h"
#include "platform/pc_dir.h"

namespace copier {
namespace {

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

SwitchRules PlatformSwitchRules(platform::FileSystem& files) {
  SwitchRules rules;
  // Where no path starts with "/", a "/" always starts a switch.
  rules.slashAlwaysSwitch = !platform::PathsMayStartWithSlash();
  rules.dashIsSwitch = !rules.slashAlwaysSwitch;
  rules.pathExists = [&files](const std::string& path) { return files.Stat(path).exists; };
  return rules;
}

ParseOutcome ParseCommandLine(const std::vector<std::string>& args, const SwitchRules& rules,
                              RunSettings& settings, platform::Console& console) {
  bool switches_ended = false;
  for (const std::string& arg : args) {
    // "--" ends the switches: what follows is a path, also when it starts with "-".
    if (!switches_ended && rules.dashIsSwitch && arg == "--") {
      switches_ended = true;
      continue;
    }
    if (switches_ended || !IsSwitch(arg, rules)) {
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
    // "--name" is the long form of "-name" where "-" starts switches, and takes its value
    // after "=" as well as after ":" (--buffer=4096).
    const bool long_form = arg[0] == '-' && arg.size() > 2 && arg[1] == '-';
    std::string taken = arg;
    if (const size_t equals = taken.find('='); long_form && equals != std::string::npos &&
                                               taken.find(':') == std::string::npos) {
      taken[equals] = ':';
    }
    const std::string sw = "/" + Windows1252Upper(taken.substr(long_form ? 2 : 1));
    if (sw == "/T" || sw == "/TURBO") {
      settings.TurboRequested = true;
    } else if (sw == "/S" || sw == "/SMART") {
      settings.SmartTurbo = true;
      settings.IdleTime = 1000;
    } else if (StartsWith(sw, "/S:") || StartsWith(sw, "/SMART:")) {
      settings.SmartTurbo = true;
      TakeValue(taken, settings.IdleTime, settings);
    } else if (sw == "/D" || sw == "/DATE") {
      settings.DateFilter = true;
    } else if (StartsWith(sw, "/D:") || StartsWith(sw, "/DATE:")) {
      settings.DateFilter = true;
      TakeValue(taken, settings.DayOffset, settings);
    } else if (sw == "/A" || sw == "/ASSIST") {
      settings.AssistMode = true;
    } else if (sw == "/?" || sw == "/HELP" || (arg == "-h" && rules.dashIsSwitch)) {
      ShowHelp(console);
      return ParseOutcome::kHelpShown;
    } else if (long_form && sw == "/VERSION") {
      console.Print(VersionLine());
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
      TakeValue(taken, settings.BufferSize, settings);
      if (settings.BufferSize < 1) Refuse(arg, settings);
    } else {
      Refuse(arg, settings);
    }
  }
  // The copy loop needs a positive block size; smaller values are refused like bad ones.
  if (settings.BufferSize < 1) settings.ParamsValid = false;
  return ParseOutcome::kRun;
}

}  // namespace copier

// The command line on arbitrary arguments (NUL-separated): no crash, and accepted settings
// are usable by the copy loop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "copier/cli/command_line.h"
#include "copier/cli/messages.h"
#include "platform/fakes/console.h"

// Splits the input into arguments, parses them against a recording console, and traps when
// outcome, printed text and settings disagree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  // No NUL ends the last argument; empty input still yields one empty argument.
  args.push_back(current);

  copier::SwitchRules rules;
  // The length's parity picks the rules: 4 bytes make slash a switch, 5 bytes dash.
  rules.slashAlwaysSwitch = size % 2 == 0;
  rules.dashIsSwitch = !rules.slashAlwaysSwitch;
  copier::RunSettings settings;
  platform::FakeConsole console;
  const auto outcome = copier::ParseCommandLine(args, rules, settings, console);
  if (outcome == copier::ParseOutcome::kHelpShown) {
    if (console.Lines() != copier::HelpLines()) __builtin_trap();
    return 0;
  }
  // Any outcome but help must print nothing, even for rejected arguments.
  if (!console.Output().empty()) __builtin_trap();
  if (settings.PositionalCount > 2) __builtin_trap();
  // Rejected settings may hold any buffer size.
  if (settings.ParamsValid && settings.BufferSize < 1) __builtin_trap();
  return 0;
}

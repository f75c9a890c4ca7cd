/*
 * Turns the program name and command line into a GrabberOptions, applies its day options to a day
 * range and supplies the help text. ParseGrabberOptions walks the arguments once: flags are
 * handled in place, while options with a value are looked up in kValueOptions and checked and
 * stored by TakeValue. Grabber mode comes from the program name or from an option that implies it,
 * and no later argument switches it off again. ApplyDayOptions is a separate step that needs the
 * range from the settings already filled in, since it reads the old end of that range before
 * replacing it.
 */
#include "grabber/run/grabber_options.h"

#include <algorithm>
#include <charconv>

namespace grabber {

namespace {

// Options that take a value, and the field each fills.
enum class ValueOption { kIni, kDays, kOffset, kOutput };

struct OptionName {
  const char* name;
  ValueOption option;
  bool grabberOption;  // using it starts grabber mode
};

// Several names may share one ValueOption, as the three spellings of the settings file do; only
// --config-file among them starts grabber mode. A new ValueOption also needs a case in TakeValue,
// or the parse fails there without an error text.
constexpr OptionName kValueOptions[] = {
    {"--ini", ValueOption::kIni, false},        {"-c", ValueOption::kIni, false},
    {"--config-file", ValueOption::kIni, true}, {"--days", ValueOption::kDays, true},
    {"--offset", ValueOption::kOffset, true},   {"--output", ValueOption::kOutput, true},
};

// Accepts a number only when it fills the whole text: "12x", " 5", an empty text and a number too
// large for int all give nothing.
std::optional<int> WholeNumber(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes a minus sign but no plus sign, so a leading plus is skipped here: "+3" gives
  // 3.
  const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

// Checks one value and stores it in the field of its option. On a refusal it sets error and leaves
// that field as it was; when an option is repeated, the last value stays.
bool TakeValue(ValueOption option, const std::string& name, const std::string& value, GrabberOptions& o,
               std::string& error) {
  switch (option) {
    case ValueOption::kIni:
    case ValueOption::kOutput:
      // Two options share this check, so the message uses the name as typed, for example -c.
      if (value.empty()) {
        error = "option " + name + " needs a file name";
        return false;
      }
      (option == ValueOption::kIni ? o.iniPath : o.output) = value;
      return true;
    case ValueOption::kDays: {
      const auto n = WholeNumber(value);
      // Zero days is refused, so a given day count always describes at least one day.
      if (!n || *n < 1 || *n > kMaxGrabberDays) {
        error = "option --days needs a whole number from 1 to " + std::to_string(kMaxGrabberDays);
        return false;
      }
      o.days = *n;
      return true;
    }
    case ValueOption::kOffset: {
      const auto n = WholeNumber(value);
      // The offset may be negative, for days before today, and 0 is valid.
      if (!n || *n < -kMaxGrabberDays || *n > kMaxGrabberDays) {
        error = "option --offset needs a whole number from -" + std::to_string(kMaxGrabberDays) + " to " +
                std::to_string(kMaxGrabberDays);
        return false;
      }
      o.offset = *n;
      return true;
    }
  }
  return false;
}

}  // namespace

// Only the part after the last slash or backslash counts, and it must begin with the prefix:
// "/usr/bin/tv_grab_nl_kavrel" matches, "/opt/tv_grab_x/kavreltoxml" does not. The comparison is
// case-sensitive.
bool IsGrabberName(const std::string& argv0) {
  const size_t slash = argv0.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
  return name.rfind("tv_grab_", 0) == 0;
}

// Returns false with a message at the first argument it cannot use; o then holds what was read up
// to that point and should not be used for a run.
bool ParseGrabberOptions(const std::string& argv0, const std::vector<std::string>& args, GrabberOptions& o,
                         std::string& error) {
  // Starting afresh keeps options of an earlier parse out of this one.
  o = GrabberOptions{};
  o.grabberMode = IsGrabberName(argv0);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--list-channels" || a == "--description" || a == "--capabilities" || a == "--version" ||
        a == "--help" || a == "-h") {
      // The first of these wins; the rest of the line is still checked.
      if (o.action == GrabberAction::kRun) {
        o.action = a == "--list-channels"  ? GrabberAction::kListChannels
                   : a == "--description"  ? GrabberAction::kDescription
                   : a == "--capabilities" ? GrabberAction::kCapabilities
                   : a == "--version"      ? GrabberAction::kVersion
                                           : GrabberAction::kHelp;
      }
      o.grabberMode = true;
      continue;
    }
    if (a == "--quiet" || a == "--notify") {
      (a == "--quiet" ? o.quiet : o.notify) = true;
      o.grabberMode = true;
      continue;
    }
    bool known = false;
    for (const OptionName& opt : kValueOptions) {
      const std::string name = opt.name;
      std::string value;
      if (a == name) {
        if (i + 1 >= args.size()) {
          error = "option " + name + " needs a value";
          return false;
        }
        // The next argument is taken whatever it looks like, which lets "--offset -1" work; it
        // also means "--ini --quiet" reads --quiet as the file name. Advancing i keeps the value
        // from being parsed as an option itself.
        value = args[++i];
      } else if (name.size() > 2 && a.rfind(name + "=", 0) == 0) {
        // Only long names have this form: the length test in the condition leaves "-c=x" an
        // unknown argument. "--days=3" gives "3", and "--ini=" gives an empty value, which
        // TakeValue refuses.
        value = a.substr(name.size() + 1);
      } else {
        continue;
      }
      if (!TakeValue(opt.option, name, value, o, error)) return false;
      // --ini and -c leave the mode as it is, so an unattended run can still name its settings
      // file.
      o.grabberMode = o.grabberMode || opt.grabberOption;
      known = true;
      break;
    }
    if (!known) {
      error = "unknown argument '" + a + "' (see kavreltoxml --help)";
      return false;
    }
  }
  return true;
}

// On entry comming is the last day of the settings' range, counted from today; the old value of
// previous is not used. With comming 7 and no options the result is 0 and 7. With --offset 20
// alone the count would be -12, so it becomes 1 and the range is day 20 only: previous -20,
// comming 20.
void ApplyDayOptions(const GrabberOptions& o, int& previous, int& comming) {
  // A media centre asks for the guide from today on: yesterday is never fetched.
  const int first = o.offset.value_or(0);
  // Without --days: up to the last day the settings ask for, and at least one day.
  const int count = o.days ? *o.days : std::max(1, comming - first + 1);
  // The run's range is -previous .. comming around today.
  previous = -first;
  // The first day counts too, hence the minus one: --offset 2 --days 3 ends at day 4.
  comming = first + count - 1;
}

// The 366 in this text is written out, while the parser checks against kMaxGrabberDays, so the two
// must be changed together. The same holds for option names and kValueOptions.
std::string GrabberHelpText(const std::string& version) {
  return "Usage: kavreltoxml [OPTION]...\n"
         "       tv_grab_nl_kavrel [OPTION]...\n"
         "\n"
         "kavreltoxml " + version + ": grabs the TV guide of Dutch channels from the Kavrel guide\n"
         "website and writes it as XMLTV.\n"
         "\n"
         "Without options it runs unattended, as its settings file says: it waits five seconds,\n"
         "takes every day of the range from its day file or from the guide website, writes the\n"
         "day files and the total file, appends to its run log and ends.\n"
         "\n"
         "Called as tv_grab_nl_kavrel, or with any option but --ini and -c, it is an XMLTV grabber:\n"
         "no start delay, the guide on standard output (or in the --output file) whenever it holds\n"
         "programmes, no UpdateEPG message unless --notify is given. Progress: a status line on a\n"
         "terminal; off a terminal a line when a channel's day is done (unless --quiet).\n"
         "Day files and the run log are kept as the settings say; they make the next run fast.\n"
         "\n"
         "Options:\n"
         "  --ini FILE, -c FILE, --config-file FILE\n"
         "      Read the settings from FILE. Its folder takes the place of the program folder.\n"
         "  --days N\n"
         "      Grab N days (1 to 366), starting today or at --offset.\n"
         "  --offset N\n"
         "      Start N days from today (0 is today, 1 tomorrow, -1 yesterday).\n"
         "  --output FILE\n"
         "      Write the guide (UTF-8) to FILE instead of standard output: a file safely through\n"
         "      a neighbour file and a rename (a symbolic link's target likewise), a FIFO or device\n"
         "      straight into it, a Unix socket (tvheadend's xmltv.sock) by connecting to it.\n"
         "      A name ending in .gz gives a gzip-compressed file.\n"
         "  --quiet\n"
         "      No progress on the error stream; errors and warnings only.\n"
         "  --notify\n"
         "      Send the UpdateEPG message named by UpdateEPGMessageForm in grabber mode too.\n"
         "  --list-channels\n"
         "      Print the channels of the settings file as XMLTV <channel> elements and end.\n"
         "  --description\n"
         "      Print the country and source of the guide and end.\n"
         "  --capabilities\n"
         "      Print the grabber capabilities, one a line, and end.\n"
         "  --version\n"
         "      Print the version and end.\n"
         "  --help, -h\n"
         "      Print this text and end.\n"
         "\n"
         "Files:\n"
         "  The settings file is FILE of --ini; else kavreltoxml.INI beside the program; else\n"
         "  $XDG_CONFIG_HOME/kavreltoxml/kavreltoxml.INI (by default ~/.config/kavreltoxml/).\n"
         "  A settings file NAME.INI there keeps only settings there: the run log NAME.log, the\n"
         "  run lock and the temporary total file go to $XDG_STATE_HOME/kavreltoxml/\n"
         "  (~/.local/state), the day files NAME.INI-Kavrel_yyyymmdd.xml to\n"
         "  $XDG_CACHE_HOME/kavreltoxml/ (~/.cache), the total file NAME.xml to\n"
         "  $XDG_DATA_HOME/kavreltoxml/ (~/.local/share), unless the settings name other places.\n"
         "  Another settings file not beside the program stands for the program folder: log,\n"
         "  temporary total file, day files and [CURRENTDIR] are there, the run lock is its name\n"
         "  + .lock; when that folder cannot be written, log, lock and temporary file go to\n"
         "  $XDG_STATE_HOME/kavreltoxml/. Without any settings file the program names the places\n"
         "  it looked and ends (status 2). A TotalEpgFileName ending in .gz is written\n"
         "  gzip-compressed. ~/ at the start of a path in the settings is the home folder.\n"
         "  See man kavreltoxml.\n"
         "  One run at a time per settings file: a second run waits for the first.\n"
         "\n"
         "Environment:\n"
         "  KAVREL_PAUSE_SCALE\n"
         "      A factor for every pause of the program (default 1; 0: no pauses).\n"
         "\n"
         "Exit status:\n"
         "  0   the guide was written (unattended: a new total file is in place)\n"
         "  1   no new guide, or, in grabber mode, days for which the guide has no programmes\n"
         "  2   unusable settings or command line, or an error that ended the run\n";
}

}  // namespace grabber

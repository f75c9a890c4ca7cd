/*
 * Words what boxferry tells its user and hands it to a console passed in by the caller. The
 * wording is built by functions that return strings, and thin printing functions pass it on, so a
 * test can check the text without a console. Causes and syntax errors go to an error console that
 * may be absent, whereas the help needs a real one. Nothing is kept between calls, so they can
 * come in any order.
 */
#include "copier/cli/messages.h"

#include "copier/names/names.h"

// The maker's web address comes from the build (BOXFERRY_MAKER_ADDRESS in CMake).
#ifndef BOXFERRY_MAKER_ADDRESS
#error "BOXFERRY_MAKER_ADDRESS is set by the build"
#endif

// The version comes from the build (the project's version in CMake).
#ifndef BOXFERRY_VERSION
#error "BOXFERRY_VERSION is set by the build"
#endif

namespace copier {
namespace {

// The macro has to expand to quoted text, since it initializes a character pointer at compile
// time. The help text is its one user here.
constexpr const char* kMakerAddress = BOXFERRY_MAKER_ADDRESS;

}  // namespace

// The first operand is made a std::string because two character pointers cannot be added.
// BOXFERRY_VERSION therefore has to be quoted text too.
std::string VersionLine() { return std::string("boxferry ") + BOXFERRY_VERSION; }

// The prefix is a string_view, which has no + with a std::string in the common standards, so it is
// copied into a string first. The text is not checked here: an empty cause would give the bare
// prefix, and leaving such a line out is up to PrintCause.
std::string CauseLine(const std::string& why) { return std::string(kMessagePrefix) + why; }

void PrintCause(platform::Console* errors, const std::string& why) {
  // Null is tested first, so callers can pass on an optional error console without a check of
  // their own. An empty cause means there is nothing to explain, and no line is started for it.
  if (errors != nullptr && !why.empty()) errors->Print(CauseLine(why));
}

// Puts the path in front of the cause and leaves the null test and the prefix to the two-argument
// form.
void PrintCause(platform::Console* errors, const std::string& path, const std::string& why) {
  // The joined text holds at least ": ", so the empty-cause test of the other form never applies
  // here: a caller with a path and no cause still gets a line. Shown keeps a control character in
  // a file name from reaching the terminal, so byte 1B in a name is printed as the four characters
  // \x1B.
  PrintCause(errors, Shown(path) + ": " + why);
}

// Prints three lines in a fixed order: what was wrong, the usage, then a hint on quoting. Only the
// first carries the "boxferry: " prefix; the other two are printed bare.
void ExplainSyntaxError(platform::Console* errors, const std::string& refused) {
  // The lines below call Print directly instead of going through PrintCause, so the null test has
  // to be made here.
  if (errors == nullptr) return;
  // An empty string stands for a missing Source, so the two cases need no separate flag. A caller
  // that passes on an argument which is itself empty gets the "no Source" wording as well.
  if (!refused.empty()) {
    // The argument is whatever the user typed, so it is escaped like a path before it is quoted.
    // For "/X" the line reads: boxferry: cannot use the argument "/X".
    errors->Print(CauseLine("cannot use the argument \"" + Shown(refused) + "\"."));
  } else {
    errors->Print(CauseLine("no Source given."));
  }
  errors->Print(kUsageLine);
  // A shell takes an unquoted word starting with "#" as the start of a comment, so the program
  // would receive neither that path nor what follows it, and could only report a missing Source.
  // The two adjacent literals form one printed line, and each doubled backslash prints as one.
  errors->Print("In a shell, quote paths that start with \"#\" and paths with wildcards: "
                "boxferry '#:\\DataFiles\\*.rec' recordings/");
}

// A line that begins with "/" counts as the paragraph of a switch: the unit test reads it up to
// the first space and compares the set with kUsageLine. "/D or" yields /D and "/D:Days" yields
// /D:Days, which is why both start their own line. Wrapped prose must therefore not begin with
// "/", and a new switch belongs in both texts and in the test's count of 12. The long forms and
// the "-" forms are not compared.
std::vector<std::string> HelpLines() {
  // Each comma ends a printed line; without one, two neighbouring literals would silently become a
  // single line. The line with the maker's address is a std::string expression because it is
  // joined at run time, but it is still one element. Sizes, idle times and exit statuses are plain
  // text here, so changing a default elsewhere does not change what the help says.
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
      "            than the source and whose sampled blocks match it is continued, one",
      "            that already holds the whole file with the source's date is left",
      "            alone (\"already complete\"), any other is copied anew.",
      "",
      "/L          Lists the files and folders matching Source (date, time, size and",
      "            name, then a total) instead of copying; /D applies as for a copy.",
      "",
      "/Q          No progress line while a file is copied.",
      "",
      "On Linux \"-\" starts a switch as well as \"/\" (-r, -b:4096), and every switch",
      "has a long form: --assist, --buffer:Size, --date[:Days], --nostrip,",
      "--smart[:Idle], --turbo, --resume, --quiet, --list, --help. A long form",
      "takes its value after \"=\" too: --buffer=4096. -h is --help, --version",
      "shows the version, and -- ends the switches (a path after it may start",
      "with \"-\").",
      "",
      "On Linux the receiver library is libpvrusb.so: BoxFerry looks for it beside",
      "the program first, then on the library path (LD_LIBRARY_PATH and the folders",
      "of ldconfig, such as /usr/lib).",
      "",
      "Ctrl+C, a termination request, closing the console or a closed output pipe",
      "ends the copy after the block in progress; the partial file stays for /R.",
      "",
      "Exit status:",
      "------------",
      "0    every matched file was copied (or none was left by /D), or help was shown",
      "1    a copy failed, a file was skipped, or a source or folder is missing",
      "2    the command line could not be used",
      "3    the receiver library could not be loaded",
      "130  the copy was stopped (Ctrl+C, SIGTERM, SIGHUP, a closed pipe)",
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

// Takes a reference, unlike the error functions, so the caller must have a console.
void ShowHelp(platform::Console& console) {
  // The vector is a temporary that the loop keeps alive until its last line is printed. Each
  // element goes out with its own Print call, the empty ones that separate the sections included.
  for (const std::string& line : HelpLines()) console.Print(line);
}

}  // namespace copier

// Facts about the running process: where its program file lies, the working directory it was
// started in, and its environment. A program derives the names of its own files from these,
// so its tests can hand in made-up values instead.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Full path of the running program file (on Linux read from /proc/self/exe).
// Empty when the system cannot tell.
std::string ProgramPath();

// The current working directory, without a trailing separator (except for the root "/").
std::string CurrentDirectory();

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

// True when the standard error stream is a terminal (a console window on Windows).
bool ErrorStreamIsTerminal();

// Standard output takes bytes as they are (no line-end conversion on Windows).
void SetStandardOutputBinary();

// True where programs keep a user's settings and state in the XDG base folders
// ($XDG_CONFIG_HOME, $XDG_STATE_HOME): Linux, not Windows.
bool UsesXdgFolders();

// The user's home folder: $HOME when it is set and not empty, else the home folder the
// password database gives the process's user (Linux), so a service started without HOME
// still finds its user's folders. Empty when neither tells (and on Windows).
std::string UserHomeFolder();

}  // namespace platform

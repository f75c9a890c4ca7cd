/*
 * Answers the same questions about the process through the Windows API and the C runtime. Names
 * come from the ANSI calls, whose returned counts tell whether the buffer was large enough; a
 * failed path lookup gives an empty string.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {

std::string ProgramPath() {
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    // A cut-off name fills the buffer and returns its full size, so only a smaller count is a
    // complete path.
    if (n < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

std::string CurrentDirectory() {
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return std::string();
  std::vector<char> buf(needed + 1);
  const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
  if (n == 0 || n >= buf.size()) return std::string();
  std::string dir(buf.data(), n);
  // A root keeps its separator ("C:\"); any other folder loses it.
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const DWORD needed = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::vector<char> buf(needed);
  const DWORD n = GetEnvironmentVariableA(name.c_str(), buf.data(), needed);
  // The first count includes the terminating zero and the second does not: "1.5" needs 4 and then
  // returns 3. A count that is not smaller means the value grew between the two calls.
  if (n >= needed) return std::nullopt;
  return std::string(buf.data(), n);
}

bool ErrorStreamIsTerminal() {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so a stream redirected to a file or pipe
  // gives false.
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void SetStandardOutputBinary() { _setmode(_fileno(stdout), _O_BINARY); }

bool UsesXdgFolders() { return false; }

std::string UserHomeFolder() { return {}; }

}  // namespace platform

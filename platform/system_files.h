// The system's side of platform::FileSystem where POSIX and Windows differ, written once per
// system (system_files-posix.cpp, system_files-win32.cpp). Only the system's FileSystem
// (file_system.cpp) calls these; everything else takes the interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"

namespace platform::system_files {

Status Rename(const std::string& from, const std::string& to);
Status RenameNoReplace(const std::string& from, const std::string& to);
bool NameTaken(const std::string& path);
Status MayWrite(const std::string& path);
Status SetFileTime(const std::string& path, uint32_t packed);
Status KeepProtection(const std::string& from, const std::string& to);
// The entries of the search "dir<sep>pattern" that the mask attr lets through, sorted: kFindOk
// (entries may then be empty), or the failure code.
int Search(const std::string& path, uint32_t attr, std::vector<PcSearchRec>& entries);
std::string CurrentDirectory();
bool SameFile(const std::string& a, const std::string& b);

}  // namespace platform::system_files

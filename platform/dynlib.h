// Loading a shared library by name at run time and looking up its symbols.
#pragma once

#include <memory>
#include <string>

namespace platform {

class DynamicLibrary {
 public:
  virtual ~DynamicLibrary() = default;
  // The address of an exported symbol, or nullptr when the library lacks it.
  virtual void* Symbol(const char* name) const = 0;
};

// The file name of a library on this system: "libNAME.so" on Linux, "NAME.DLL" on Windows.
std::string SharedLibraryFileName(const std::string& baseName);

// Where a library is put so that LoadDynamicLibrary finds it by its bare name, besides the
// program's folder, in the system's own terms, for a message that says what to install where.
std::string SharedLibrarySearchPlaces();

// The folder of the running program, with no final separator.
std::string ProgramDirectory();

// Loads a library. A bare file name is looked for beside the program first and then on the
// system's usual search path; a name with a folder part is loaded from there only.
// Returns nullptr when the library cannot be loaded.
std::unique_ptr<DynamicLibrary> LoadDynamicLibrary(const std::string& fileName);
// Why the last LoadDynamicLibrary on this thread failed, in the loader's own words (for a file
// that exists but cannot be loaded, that file's reason); empty after a success.
std::string LastDynamicLibraryError();

}  // namespace platform

/*
 * Puts the home folder in place of a leading "~" in three path settings; it works on the text
 * alone and does not ask the file system.
 */
#include "grabber/run/home_path.h"

namespace grabber {

std::string ExpandHome(const std::string& path, const std::string& home) {
  if (home.empty() || path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return path;
  // The rest of the path brings its own slash, so "/home/ann/" and "~/x" give "/home/ann/x".
  std::string folder = home;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + path.substr(1);
}

void ExpandHomeInSettings(Instellingen& settings, const std::string& home) {
  settings.SingleDayFilePath = ExpandHome(settings.SingleDayFilePath, home);
  settings.TotalEpgFileName = ExpandHome(settings.TotalEpgFileName, home);
  settings.KijkwijzerPath = ExpandHome(settings.KijkwijzerPath, home);
}

}  // namespace grabber

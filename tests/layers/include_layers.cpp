/*
 * Reads a table of which folder may include which, looks for cycles in it, and holds the quoted
 * includes of a source tree against it. ParseLayers turns the table's text into Layers, which
 * FindCycle and CheckTree only read. CheckTree asks Broken about each include it matches, and an
 * empty answer means allowed. Broken judges by path names alone, so an included file need not
 * exist.
 */
#include "tests/layers/include_layers.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace layers {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  for (const auto& part : fs::path(path)) parts.push_back(part.string());
  return parts;
}

// The slash must match too: copier/client/x.h is not under copier/cli, since its character at
// index 10 is 'e'. The size test keeps that index inside the path.
bool Under(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Fakes and helpers for tests, which only test code includes.
bool IsTestSupport(const std::string& path) {
  const std::vector<std::string> parts = Components(path);
  if (!parts.empty() && parts[0] == "testsite") return true;
  return std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p == "fakes" || p == "testing"; });
}

bool IsTestCode(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const auto endsWith = [&name](const std::string& tail) {
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  // Test support is itself test code, so one fake may include another.
  if (endsWith("_test.cpp") || endsWith("_fixture.h") || IsTestSupport(path)) return true;
  const std::vector<std::string> parts = Components(path);
  if (!parts.empty() && parts[0] == "tests") return true;
  return std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p == "fuzz" || p == "tools"; });
}

// The deepest folder of the table that holds the file, or empty.
std::string Owner(const std::string& file, const Layers& layers) {
  std::string best;
  for (const auto& [folder, allowed] : layers.arrows) {
    // Folders that hold the same file are prefixes of one another, so the longest is the deepest.
    if (Under(file, folder) && folder.size() > best.size()) best = folder;
  }
  return best;
}

std::string Joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
  return text.empty() ? "nothing of ours" : text;
}

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".c" || ext == ".cc";
}

// Why an include breaks the table, or empty when it does not.
std::string Broken(const std::string& file, const std::string& included, const Layers& layers) {
  const std::string owner = Owner(file, layers);
  if (owner.empty()) return "the folder of " + file + " has no row in the table";
  const bool testCode = IsTestCode(file);
  // Settled before the arrows: test code may include test support without an arrow to its folder.
  // For other includes test code is bound by the arrows too.
  if (IsTestSupport(included)) {
    return testCode ? std::string() : "test support is for test code only";
  }
  const std::string target = Owner(included, layers);
  if (target == owner) return {};
  const std::set<std::string>& allowed = layers.arrows.at(owner);
  // An included path that no row covers has an empty target and can pass only through an
  // exception, which must name the file as the include spells it.
  if (!target.empty() && allowed.count(target) != 0) return {};
  const auto except = layers.exceptions.find(owner);
  if (except != layers.exceptions.end() && except->second.count(included) != 0) return {};
  return owner + "/ may include " + Joined(allowed);
}

}  // namespace

Layers ParseLayers(const std::string& text, const std::string& tableName, std::vector<std::string>& errors) {
  Layers layers;
  std::istringstream in(text);
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (Words(line).empty()) continue;
    const size_t colon = line.find(':');
    std::vector<std::string> head = Words(line.substr(0, colon == std::string::npos ? 0 : colon));
    const bool except = !head.empty() && head[0] == "except";
    if (except) head.erase(head.begin());
    // One word must be left before the colon once a leading "except" is taken off: "except c:
    // a/x.h" leaves c, while "x y: a" leaves two words and is refused.
    if (colon == std::string::npos || head.size() != 1) {
      errors.push_back(tableName + ":" + std::to_string(lineNumber) + ": not FOLDER: FOLDERS");
      continue;
    }
    const std::string& folder = head[0];
    // Indexing creates the row even when nothing follows the colon, so a folder that may include
    // nothing still has one. Repeated rows of a folder merge.
    std::set<std::string>& into = except ? layers.exceptions[folder] : layers.arrows[folder];
    for (const std::string& w : Words(line.substr(colon + 1))) into.insert(w);
  }
  // Checked only after the last line, so rows may come in any order.
  for (const auto& [folder, allowed] : layers.arrows) {
    for (const std::string& to : allowed) {
      if (layers.arrows.count(to) == 0) errors.push_back(tableName + ": " + folder + " points to " + to + ", which has no row");
    }
  }
  for (const auto& [folder, files] : layers.exceptions) {
    if (layers.arrows.count(folder) == 0) errors.push_back(tableName + ": the exception of " + folder + " has no row");
  }
  return layers;
}

// Walks the arrows depth first: meeting a folder still on the path closes a cycle, and a folder
// already done is not walked again. The first cycle found ends the search.
std::string FindCycle(const Layers& layers) {
  std::map<std::string, int> state;  // 1: on the path being walked, 2: done
  std::vector<std::string> path;
  std::string cycle;
  std::function<bool(const std::string&)> walk = [&](const std::string& folder) {
    state[folder] = 1;
    path.push_back(folder);
    const auto row = layers.arrows.find(folder);
    if (row != layers.arrows.end()) {
      for (const std::string& to : row->second) {
        if (state[to] == 1) {
          // Starts at the repeated folder and leaves out what led to it: with the path a, b, c and
          // an arrow from c to b, the text is "b -> c -> b".
          for (auto it = std::find(path.begin(), path.end(), to); it != path.end(); ++it) cycle += *it + " -> ";
          cycle += to;
          return true;
        }
        if (state[to] == 0 && walk(to)) return true;
      }
    }
    path.pop_back();
    state[folder] = 2;
    return false;
  };
  for (const auto& [folder, allowed] : layers.arrows) {
    if (state[folder] == 0 && walk(folder)) return cycle;
  }
  return {};
}

std::vector<std::string> CheckTree(const fs::path& root, const Layers& layers) {
  // The backslash before the last quote is for the literal: a parenthesis directly followed by a
  // quote would end the raw string there. Includes in angle brackets do not match.
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> found;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == "build" || name == "node_modules" || name.rfind('.', 0) == 0)) {
      // Without this the iterator would still go down into the folder, as continue skips only the
      // entry itself.
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && IsSource(it->path())) files.push_back(it->path());
  }
  // Directory order is unspecified; sorting keeps the order of the report stable.
  std::sort(files.begin(), files.end());
  for (const fs::path& path : files) {
    const std::string file = fs::relative(path, root).generic_string();
    std::ifstream in(path);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
      ++lineNumber;
      std::smatch m;
      if (!std::regex_search(line, m, kInclude)) continue;
      const std::string included = m[1].str();
      const std::string why = Broken(file, included, layers);
      if (!why.empty()) found.push_back(file + ":" + std::to_string(lineNumber) + ": includes " + included + ": " + why);
    }
  }
  return found;
}

}  // namespace layers

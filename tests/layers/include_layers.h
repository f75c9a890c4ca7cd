// The folder arrows of the code (docs/layers) and the check of every #include "..." of a
// tree against them.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace layers {

struct Layers {
  // The folders each folder may include, by folder ("copier/cli").
  std::map<std::string, std::set<std::string>> arrows;
  // The files each folder may include although the arrows forbid it.
  std::map<std::string, std::set<std::string>> exceptions;
};

// Reads the table; a line it cannot read is an error in `errors` ("docs/layers:12: ...").
Layers ParseLayers(const std::string& text, const std::string& tableName, std::vector<std::string>& errors);

// A cycle of arrows ("a -> b -> a"), or empty when the arrows point only down.
std::string FindCycle(const Layers& layers);

// Every #include "..." of the C and C++ files below root that breaks the table, one line
// each: "FILE:LINE: includes INCLUDED: RULE". Files in folders the table does not name are
// reported too. The folders build, node_modules and those starting with "." are skipped.
std::vector<std::string> CheckTree(const std::filesystem::path& root, const Layers& layers);

}  // namespace layers

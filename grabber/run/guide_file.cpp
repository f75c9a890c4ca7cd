#include "grabber/run/guide_file.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace kavrel {

namespace {

constexpr std::streamsize kChunk = 1 << 16;

bool GzipCopy(std::ifstream& in, const std::string& destination) {
  gzFile out = gzopen(destination.c_str(), "wb9");
  if (out == nullptr) return false;
  std::vector<char> buffer(static_cast<size_t>(kChunk));
  bool ok = true;
  while (ok && in) {
    in.read(buffer.data(), kChunk);
    const auto n = static_cast<unsigned>(in.gcount());
    if (n > 0 && gzwrite(out, buffer.data(), n) != static_cast<int>(n)) ok = false;
  }
  if (in.bad()) ok = false;
  if (gzclose(out) != Z_OK) ok = false;
  return ok;
}

bool PlainCopy(std::ifstream& in, const std::string& destination) {
  std::ofstream out(destination, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << in.rdbuf();
  if (in.bad()) return false;
  out.close();
  return !out.fail();
}

}  // namespace

bool IsGzipName(const std::string& name) {
  return name.size() >= 3 && name[name.size() - 3] == '.' && (name[name.size() - 2] | 0x20) == 'g' &&
         (name[name.size() - 1] | 0x20) == 'z';
}

bool CopyGuideFile(const std::string& source, const std::string& destination, bool compress) {
  std::ifstream in(source, std::ios::binary);
  bool ok = static_cast<bool>(in);
  if (ok) ok = compress ? GzipCopy(in, destination) : PlainCopy(in, destination);
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(destination, ec);
  }
  return ok;
}

}  // namespace kavrel

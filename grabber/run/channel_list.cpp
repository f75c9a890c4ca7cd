#include "grabber/run/channel_list.h"

#include "grabber/grab/xmltv_writer.h"
#include "grabber/messages.h"
#include "grabber/run/settings.h"
#include "grabber/run/settings_text.h"
#include "grabber/run/xmltv_utf8.h"

namespace grabber {

std::string ChannelListDocument(const KavrelState& state) {
  LineList lines;
  XmltvHead(state, lines);
  for (int64_t k = 1; k <= state.AantalStations; ++k) XmltvChannel(state, k, lines);
  XmltvClosingLine(lines);
  std::string document;
  for (const std::string& line : lines) document += line + "\r\n";
  return XmltvDocumentInUtf8(document);
}

int ListChannels(platform::FileSystem& disk, const ProgramFiles& files, std::ostream& out, std::ostream& errors) {
  KavrelState state;
  state.StartDir = files.startDir;
  state.ProgramDir = files.programDir;
  state.BaseURL = kDefaultBaseURL;
  state.DomainSuffix = GuideDomainSuffix(kDefaultBaseURL);
  try {
    LeesIni(state, ReadSettingsFile(disk, files.iniPath), files.iniPath, files.defaults);
  } catch (const std::exception& e) {
    ErrorLine(errors, "settings file " + files.iniPath + ": " + e.what());
    return kExitFailed;
  }
  out << ChannelListDocument(state);
  out.flush();
  return out ? kExitInstalled : kExitFailed;
}

}  // namespace grabber

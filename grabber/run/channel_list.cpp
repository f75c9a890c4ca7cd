/*
 * Writes the configured channels as an XMLTV document in UTF-8. ListChannels fills a state from
 * the settings file, and ChannelListDocument turns its stations into the text.
 */
#include "grabber/run/channel_list.h"

#include "grabber/grab/xmltv_writer.h"
#include "grabber/messages.h"
#include "grabber/run/settings.h"
#include "grabber/run/settings_text.h"
#include "grabber/run/xmltv_utf8.h"

namespace grabber {

std::string ChannelListDocument(const KavrelState& state) {
  GuideDay channels;
  // Stations are numbered from 1, so the last one is AantalStations itself.
  for (int64_t k = 1; k <= state.AantalStations; ++k) channels.channels.push_back(ChannelOf(state, k));
  return XmltvDocumentInUtf8(DayText(state.Instellingen, channels));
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
    // Nothing has gone to out yet, so a failed read leaves no partial document.
    ErrorLine(errors, "settings file " + files.iniPath + ": " + e.what());
    return kExitFailed;
  }
  out << ChannelListDocument(state);
  // Flushing before the test lets a failed write of buffered text show in the exit code.
  out.flush();
  return out ? kExitInstalled : kExitFailed;
}

}  // namespace grabber

// The grabber's settings: LeesIni fills the settings record and the channel table from the
// settings file, LoadIdhttp turns the proxy and time-out settings into HTTP client options.
//
// File names on Linux use "/" as separator. The placeholder "[CURRENTDIR]\" (or
// "[CURRENTDIR]/") in SingleDayFilePath and TotalEpgFileName stands for ProgramDir, the folder
// of the program file (or of the settings file named with --ini).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "grabber/kavrel_state.h"
#include "grabber/run/profile_file.h"
#include "platform/http_client.h"

namespace grabber {

// The guide's root address used when the settings name none.
inline constexpr const char* kDefaultBaseURL = "http://www.tvguide.example/";

// A settings file that cannot be used: a Proxy without a whole-number port, more than 70
// channels, a BaseURL that does not end with "/", a number outside its range (day counts
// 0..28, retries 0..100, minimum programmes 0..1000, ReadTimeout 0..3600000 ms), a
// SubtitleFieldName that is no XML element name, an &Alternative that is no XML text, or a
// Timezone value ParseTimezone does not take.
// The run is never started.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the day files and the total file go when the settings name no place for them; an
// empty field keeps the usual default (DefaultDayFilePrefix, StartDir + "Kavrel.xml").
struct DefaultPlaces {
  std::string dayFilePrefix;
  std::string totalFile;
};

// Reads the settings file into state.Instellingen and the channel table. Needs StartDir,
// ProgramDir and BaseURL (the built-in address) set; a BaseURL key replaces BaseURL and
// DomainSuffix. settingsPath names the settings file: without SingleDayFilePath its day files
// get the prefix DefaultDayFilePrefix, or that of places. Throws SettingsError.
void LeesIni(KavrelState& state, const ProfileFile& ini, const std::string& settingsPath = "",
             const DefaultPlaces& places = {});

// The day files' prefix when SingleDayFilePath is not set: ProgramDir followed by the settings
// file's name and "-" (kavreltoxml.INI-Kavrel_20261216.xml), so settings files in one folder
// never share day files. ProgramDir alone when no settings file is named.
std::string DefaultDayFilePrefix(const std::string& programDir, const std::string& settingsPath);

// A Timezone value: "auto" in any letter case or empty (automatic set, zone " " + the value),
// "+9999" or "[NONE]" in any letter case (no offset: zone empty), or an offset "+HHMM" /
// "-HHMM" with hours 00..14 and minutes 00..59 (zone " " + the offset). Blanks around the
// value do not count. False for anything else.
bool ParseTimezone(const std::string& value, std::string& zone, bool& automatic);

// A name an XML element may have (ASCII letters, "_", then also digits, "-" and ".").
bool IsXmlName(const std::string& name);

// Splits a text at "," by the delimited-text rules of the settings: leading blanks and
// control characters are skipped, an entry ends at a comma, blank or control character, an
// entry starting with a double quote runs to the matching quote, and an empty entry stands
// between two commas or after a trailing comma.
std::vector<std::string> SplitDelimitedText(const std::string& text);

// The guide's domain for channel ids (UseXMLTVIds): "." + the host of the address without a
// leading "www.", so "http://www.tvguide.example/" gives ".tvguide.example".
std::string GuideDomainSuffix(const std::string& baseUrl);

// The HTTP client options of one page pass: proxy (with basic authentication unless the user
// name contains "[NONE]"), the server port of BaseURL (80 when it names none) and the read
// time-out.
platform::HttpClientOptions LoadIdhttp(const KavrelState& state);

// The port an http(s) address names, or the default of its scheme (80 for http, 443 for https).
int PortOfUrl(const std::string& url);

}  // namespace grabber

/*
 * Turns a settings file into the run's state, and that state into the options of the HTTP client.
 * LeesIni reads key by key with a default for each, and throws SettingsError at the first value it
 * refuses; fields are stored along the way, so after a throw the state is partly new. ProgramDir
 * and StartDir must be set before it, as default paths are built from them. LoadIdhttp belongs
 * after LeesIni, because it takes the proxy, time-out and certificate values stored there.
 */
#include "grabber/run/settings.h"

#include "common/windows1252.h"
#include "grabber/grab/xmltv_writer.h"
#include "grabber/parse/string_rules.h"
#include "platform/pc_dir.h"

namespace grabber {
namespace {

constexpr const char* kSetup = "SETUP";
constexpr const char* kDetails = "PROGRAM_DETAILS";
constexpr const char* kChannels = "CHANNEL_ID";
constexpr const char* kCompat = "OLD_RURORE_ZIZOVAR_COMPATIBILITY";
// Stations are stored from index 1, so slot 70 of StationLijst is the last one used.
constexpr int kMaxStations = 70;

// Codes 1 to 32 count as blank, so a tab or line end separates entries just as a space does.
bool IsBlankOrControl(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= ' ';
}

// "[CURRENTDIR]\" and "[CURRENTDIR]/" stand for the program's folder.
std::string ReplaceCurrentDir(const std::string& value, const std::string& programDir) {
  // The separator after the marker is replaced with it, so programDir must end in its own: with
  // "C:\tv\", "[CURRENTDIR]\days" becomes "C:\tv\days".
  std::string out = value;
  if (Contains(out, "[CURRENTDIR]\\")) out = ReplaceAll(out, "[CURRENTDIR]\\", programDir);
  if (Contains(out, "[CURRENTDIR]/")) out = ReplaceAll(out, "[CURRENTDIR]/", programDir);
  return out;
}

// Day counts reach a few weeks, the guide's own range; counts and minimums have a bound far
// above any real use, so no threshold can overflow or walk thousands of days.
constexpr int kMaxDays = 28;
// Also the upper bound of VerhoudingGetalConnects.
constexpr int kMaxRetries = 100;
constexpr int kMaxProgsPerChannelPerDay = 1000;
// LoadIdhttp multiplies the time-out by three; 10800000 still fits an int.
constexpr int kMaxReadTimeout = 3600000;  // one hour, in milliseconds
constexpr int kNoReadTimeoutTotalMs = 600000;
// The largest offset from UTC any place keeps.
constexpr int kMaxZoneHours = 14;

// An integer setting that must lie in lo..hi; a value outside is a settings error.
int ReadInRange(const ProfileFile& ini, const char* section, const char* key, int def, int lo, int hi) {
  // The default passes the same test, so it must lie within lo..hi too.
  const int value = ini.ReadInteger(section, key, def);
  if (value < lo || value > hi) {
    throw SettingsError(std::string(key) + "=" + std::to_string(value) + " is outside the range " + std::to_string(lo) +
                        ".." + std::to_string(hi));
  }
  return value;
}

// ASCII letters and "_" alone: a colon or an accented letter makes IsXmlName refuse the name.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A text that may stand in an XML document as it is: no "<" or ">", and every "&" starts
// one of the five predefined references or a numeric one.
bool IsReadyXmlText(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<' || text[i] == '>') return false;
    if (text[i] != '&') continue;
    // For "&#38;" the name is "#38" and the digits are "38". An "&" with no ";" anywhere after it
    // is refused at once.
    const size_t end = text.find(';', i);
    if (end == std::string::npos) return false;
    const std::string name = text.substr(i + 1, end - i - 1);
    bool ok = name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
    if (!ok && name.size() >= 2 && name[0] == '#') {
      // XML knows the hexadecimal mark in lower case only, so "&#X26;" fails: its "X26" is tested
      // as decimal digits.
      const bool hex = name[1] == 'x';
      const std::string digits = name.substr(hex ? 2 : 1);
      ok = !digits.empty() && digits.size() <= 6 &&
           digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos;
    }
    if (!ok) return false;
    // Continues after the ";", so the reference just checked is not scanned again.
    i = end;
  }
  return true;
}

}  // namespace

bool IsXmlName(const std::string& name) {
  if (name.empty() || !IsNameStart(name[0])) return false;
  for (const char c : name) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

// Splits at commas and blanks; an entry in double quotes may contain both. For example, 1,"a
// ""b""" 3 gives three entries: 1, then a "b", then 3. Blanks around a comma belong to the
// separator, and an empty text gives no entries.
std::vector<std::string> SplitDelimitedText(const std::string& text) {
  std::vector<std::string> entries;
  size_t p = 0;
  const size_t n = text.size();
  while (p < n && IsBlankOrControl(text[p])) ++p;
  while (p < n) {
    std::string entry;
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          // A doubled quote inside quotes stands for one quote and does not end the entry.
          if (p + 1 < n && text[p + 1] == '"') {
            entry += '"';
            p += 2;
            continue;
          }
          // Steps over the closing quote. Where it is missing, the entry runs to the end of the
          // text.
          ++p;
          break;
        }
        entry += text[p++];
      }
    } else {
      const size_t start = p;
      while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') ++p;
      // Empty when the entry starts at a comma, so "1,,2" gives 1, an empty entry and 2.
      entry = text.substr(start, p - start);
    }
    entries.push_back(entry);
    while (p < n && IsBlankOrControl(text[p])) ++p;
    if (p < n && text[p] == ',') {
      // A comma as the last character is followed by an empty entry, which the outer loop would
      // not reach: "1," gives two entries.
      if (p + 1 == n) entries.emplace_back();
      do {
        ++p;
      } while (p < n && IsBlankOrControl(text[p]));
    }
  }
  return entries;
}

// Puts the settings file's name, extension included, into the prefix: "a.ini" gives "a.ini-" after
// the program folder. Settings files with different names so keep their day files apart by
// default. A path that ends in a separator has no name and gives the folder alone.
std::string DefaultDayFilePrefix(const std::string& programDir, const std::string& settingsPath) {
  const size_t slash = settingsPath.find_last_of(platform::PcPathSeparators());
  const std::string name = slash == std::string::npos ? settingsPath : settingsPath.substr(slash + 1);
  return name.empty() ? programDir : programDir + name + "-";
}

// Returns false for a value it does not know, leaving zone as it was but automatic already set to
// false. An accepted offset gets a leading blank: "+0130" becomes " +0130", while "+1500" and
// "+0160" are refused.
bool ParseTimezone(const std::string& value, std::string& zone, bool& automatic) {
  const size_t first = value.find_first_not_of(" \t");
  const std::string trimmed =
      first == std::string::npos ? "" : value.substr(first, value.find_last_not_of(" \t") + 1 - first);
  const std::string upper = common::Windows1252Upper(trimmed);
  // A missing or empty value would leave stamps without an offset, which readers take as UTC.
  automatic = trimmed.empty() || upper == "AUTO";
  if (automatic) {
    // Here zone is no usable offset but the typed text after a blank, such as " auto"; callers
    // must look at automatic first.
    zone = " " + trimmed;
    return true;
  }
  // Both spellings ask for no offset: zone becomes empty while automatic stays false, which tells
  // this case from a missing value.
  if (trimmed == "+9999" || upper == "[NONE]") {
    zone.clear();
    return true;
  }
  const auto digit = [&](size_t at) { return trimmed[at] >= '0' && trimmed[at] <= '9'; };
  // The length is tested first, so the digit checks cannot index past the end of a shorter text.
  if (trimmed.size() != 5 || (trimmed[0] != '+' && trimmed[0] != '-') || !digit(1) || !digit(2) || !digit(3) ||
      !digit(4)) {
    return false;
  }
  const int hours = (trimmed[1] - '0') * 10 + (trimmed[2] - '0');
  const int minutes = (trimmed[3] - '0') * 10 + (trimmed[4] - '0');
  if (hours > kMaxZoneHours || minutes > 59) return false;
  zone = " " + trimmed;
  return true;
}

void LeesIni(KavrelState& state, const ProfileFile& ini, const std::string& settingsPath,
             const DefaultPlaces& places) {
  Instellingen& s = state.Instellingen;
  s.Download_Previous_Number_of_days = ReadInRange(ini, "Setup", "Download_Previous_Number_of_days", 1, 0, kMaxDays);
  s.Download_Comming_Number_of_days = ReadInRange(ini, "Setup", "Download_Comming_Number_of_days", 7, 0, kMaxDays);

  s.ReDownload_Days = ini.ReadString("Setup", "ReDownload_Days", "");
  s.ReDownloadDagen = SplitDelimitedText(s.ReDownload_Days);

  // Places given by the caller come before the built-in defaults, and a value in the settings file
  // comes before both. The marker for the program folder is replaced in whichever one is used.
  const std::string defaultDays =
      places.dayFilePrefix.empty() ? DefaultDayFilePrefix(state.ProgramDir, settingsPath) : places.dayFilePrefix;
  s.SingleDayFilePath = ReplaceCurrentDir(ini.ReadString(kSetup, "SingleDayFilePath", defaultDays), state.ProgramDir);
  // The default total file lies in the start folder, joined with the platform's separator.
  const std::string defaultTotal =
      places.totalFile.empty() ? state.StartDir + platform::PcPathSeparator() + "Kavrel.xml" : places.totalFile;
  s.TotalEpgFileName = ReplaceCurrentDir(ini.ReadString(kSetup, "TotalEpgFileName", defaultTotal), state.ProgramDir);

  s.FastMode = ini.ReadBool(kSetup, "FastMode", true);
  s.LogConnect = ini.ReadBool(kSetup, "LogConnect", false);
  s.LogFailConnect = ini.ReadBool(kSetup, "LogFailConnect", true);
  s.OverWriteFileAfterComplete = ini.ReadBool(kSetup, "OverWriteFileAfterComplete", true);
  s.RetriesOnFailedConnection = ReadInRange(ini, kSetup, "RetriesOnFailedConnection", 3, 0, kMaxRetries);
  s.RetriesOnEmptyPage = ReadInRange(ini, kSetup, "RetriesOnEmptyPage", 1, 0, kMaxRetries);
  s.UseStrictCharacters = ini.ReadBool(kSetup, "UseStrictCharacters", true);
  s.UseIntelligentTimeAnalyses = ini.ReadBool(kSetup, "UseIntelligentTimeAnalyses", true);
  s.IgnoreIncorrectTimedPrograms = ini.ReadBool(kSetup, "IgnoreIncorrectTimedPrograms", true);

  const std::string zone = ini.ReadString(kSetup, "Timezone", "");
  if (!ParseTimezone(zone, s.Timezone, s.TimezoneAuto)) {
    throw SettingsError("'" + zone + "' is no valid Timezone value (auto, +HHMM or -HHMM, +9999 or [NONE])");
  }

  // Compared in upper case, so the spelling of the value is free; the error message reads the key
  // again to show it as typed. An empty value means UTF-8.
  const std::string encoding = common::Windows1252Upper(ini.ReadString(kSetup, "GuideEncoding", ""));
  if (encoding != "" && encoding != "UTF-8" && encoding != "WINDOWS-1252") {
    throw SettingsError("'" + ini.ReadString(kSetup, "GuideEncoding", "") +
                        "' is no valid GuideEncoding value (UTF-8 or Windows-1252)");
  }
  s.Windows1252Files = encoding == "WINDOWS-1252";

  s.SaveDayFiles = ini.ReadBool(kSetup, "SaveDayFiles", true);
  s.ReusePreviousFiles = ini.ReadBool(kSetup, "ReusePreviousFiles", true);
  s.AppendToOneFile = ini.ReadBool(kSetup, "AppendToOneFile", true);

  std::string proxy = ini.ReadString(kSetup, "Proxy", "0.0.0.0:0");
  if (Contains(proxy, "[NONE]")) proxy = "0.0.0.0:0";
  std::string host, port;
  SplitString(state.KeepDoubleSlash, proxy, ":", host, port);
  const auto portNumber = ParseInteger(port);
  if (!portNumber) {
    throw SettingsError("'" + port + "' is not a valid integer value (Proxy setting)");
  }
  if (*portNumber < 0 || *portNumber > 65535) {
    throw SettingsError("proxy port " + std::to_string(*portNumber) + " is outside the range 0..65535 (Proxy setting)");
  }
  s.ProxyHost = host;
  s.ProxyPort = *portNumber;

  s.ProxyPassword = ini.ReadString(kSetup, "ProxyPassword", "[NONE]");
  s.ProxyUsername = ini.ReadString(kSetup, "ProxyUsername", "[NONE]");
  s.KijkwijzerPath = ini.ReadString(kSetup, "KijkwijzerPath", "[URL]");
  s.UpdateEPGMessageForm = ini.ReadString(kSetup, "UpdateEPGMessageForm", "");
  s.UseXMLTVIds = ini.ReadBool(kSetup, "UseXMLTVIds", false);

  s.Episode = ini.ReadBool(kDetails, "Episode", false);
  s.Category = ini.ReadBool(kDetails, "Category", false);
  s.Description = ini.ReadBool(kDetails, "Description", false);
  s.Kijkwijzer = ini.ReadBool(kDetails, "Kijkwijzer", false);
  s.Website = ini.ReadBool(kDetails, "Website", false);
  s.Omroep = ini.ReadBool(kDetails, "Omroep", false);
  s.Presentatie = ini.ReadBool(kDetails, "Presentatie", false);
  s.Kenmerken = ini.ReadBool(kDetails, "Kenmerken", false);
  s.OnderTitel = ini.ReadBool(kDetails, "OnderTitel", false);
  s.AspectRatio = ini.ReadBool(kDetails, "AspectRatio", false);
  s.Credits = ini.ReadBool(kDetails, "Credits", false);

  s.VerhoudingGetalConnects = ReadInRange(ini, kSetup, "VerhoudingGetalConnects", 2, 0, kMaxRetries);
  s.MinimumProgsPerChannelPerDay =
      ReadInRange(ini, kSetup, "MinimumProgsPerChannelPerDay", 12, 0, kMaxProgsPerChannelPerDay);

  // These four switches alone decide it; Credits or Website switched on without one of them leaves
  // it false.
  s.DetailsWanted = s.Episode || s.Category || s.Description || s.Kijkwijzer;

  const auto channels = ini.SectionValues(kChannels);
  int count = 0;
  for (const auto& [name, value] : channels) {
    if (count >= kMaxStations) {
      throw SettingsError("more than 70 channels in section CHANNEL_ID");
    }
    ++count;
    StationLijstTp& slot = state.StationLijst[count];
    std::string naam, id;
    // Key and value are joined again so that SplitString decides how the whole line is divided.
    SplitString(state.KeepDoubleSlash, name + "=" + value, "=", naam, id);
    slot.StationNaam = naam;
    slot.StationID = id;
    // A page loaded for the station that had this slot before must not be taken for the new one's.
    slot.EerstePagina.clear();
    slot.EerstePaginaGeladen = false;
  }
  // Set after the whole list is stored. Valid stations are 1..AantalStations; slots above that are
  // not cleared.
  state.AantalStations = count;
  // One station on two lines would give every programme twice under one channel id (the id is
  // made from the key).
  for (int a = 1; a <= count; ++a) {
    // Starting at a + 1 compares each pair once and no station with itself, at most 2415 pairs for
    // 70 stations. The keys must differ; names may repeat.
    for (int b = a + 1; b <= count; ++b) {
      const StationLijstTp& one = state.StationLijst[a];
      const StationLijstTp& other = state.StationLijst[b];
      if (one.StationID == other.StationID) {
        throw SettingsError("the channel lines \"" + one.StationNaam + "=" + one.StationID + "\" and \"" +
                            other.StationNaam + "=" + other.StationID + "\" in section CHANNEL_ID have the same " +
                            "station key and channel id " + one.StationID);
      }
    }
  }

  s.SubtitleFieldName = ini.ReadString(kCompat, "SubtitleFieldName", "sub-title");
  s.Alternative = ini.ReadString(kCompat, "&Alternative", "&amp;");
  // An empty or blank text would pass IsReadyXmlText below, so it is put back to the default
  // first.
  if (s.Alternative.empty() || s.Alternative == " " || s.Alternative == "  ") s.Alternative = "&amp;";
  // Both go into the documents as they stand: an element name and text ready for XML.
  if (!IsXmlName(s.SubtitleFieldName)) {
    throw SettingsError("SubtitleFieldName '" + s.SubtitleFieldName + "' is not an XML element name");
  }
  if (!IsReadyXmlText(s.Alternative)) {
    throw SettingsError("&Alternative '" + s.Alternative +
                        "' is not XML text (no \"<\" or \">\", and \"&\" only as in &amp; or &#38;)");
  }

  // The guide's root address and the read time-out.
  const std::string baseUrl = ini.ReadString(kSetup, "BaseURL", "");
  // Without the key, both addresses and the domain suffix keep what the state already held. With
  // it, all three are set together, since the suffix is derived from the address.
  if (!baseUrl.empty()) {
    if (baseUrl.back() != '/') {
      throw SettingsError("BaseURL '" + baseUrl + "' must end with \"/\"");
    }
    s.BaseURL = baseUrl;
    state.BaseURL = baseUrl;
    state.DomainSuffix = GuideDomainSuffix(baseUrl);
  }
  // Zero is accepted and means no read time-out; LoadIdhttp then bounds the whole request by a
  // fixed total.
  s.ReadTimeout = ReadInRange(ini, kSetup, "ReadTimeout", 120000, 0, kMaxReadTimeout);
  s.CaCertificateFile = ini.ReadString(kSetup, "CaCertificateFile", "");
}

std::string GuideDomainSuffix(const std::string& baseUrl) {
  std::string suffix = DomainSuffixOf(baseUrl);
  if (common::Windows1252Upper(suffix.substr(0, 5)) == ".WWW.") suffix.erase(0, 4);
  return suffix;
}

int PortOfUrl(const std::string& url) {
  const size_t scheme = url.find("://");
  const bool https = scheme != std::string::npos && common::Windows1252Upper(url.substr(0, scheme)) == "HTTPS";
  const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = url.size();
  std::string hostPort = url.substr(hostStart, hostEnd - hostStart);
  const size_t at = hostPort.rfind('@');
  if (at != std::string::npos) hostPort = hostPort.substr(at + 1);
  const size_t bracket = hostPort.rfind(']');
  const size_t colon = hostPort.rfind(':');
  // A colon before the closing bracket belongs to an IPv6 address: "[::1]" has no port.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    const std::string digits = hostPort.substr(colon + 1);
    // At most five digits keep stoi within int; 99999 gets this far and is then turned down by the
    // range test.
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 5) {
      const int port = std::stoi(digits);
      if (port > 0 && port <= 65535) return port;
    }
  }
  // An address without a scheme counts as plain HTTP here.
  return https ? 443 : 80;
}

platform::HttpClientOptions LoadIdhttp(const KavrelState& state) {
  const Instellingen& s = state.Instellingen;
  platform::HttpClientOptions o;
  // The request headers of the guide's pages.
  o.userAgent = "Mozilla/3.0 (compatible; Indy Library)";
  o.accept = "text/html, */*";
  o.contentType = "text/html";
  // The user name alone switches proxy authentication on; a password without one is not passed on.
  if (!Contains(s.ProxyUsername, "[NONE]")) {
    o.proxyBasicAuth = true;
    o.proxyPassword = s.ProxyPassword;
    o.proxyUsername = s.ProxyUsername;
  }
  if (s.ProxyHost != "0.0.0.0") o.proxyHost = s.ProxyHost;
  if (s.ProxyPort != 0) o.proxyPort = s.ProxyPort;
  // Taken from the state and not from the settings, because a run without a BaseURL key still has
  // its address there.
  o.serverPort = PortOfUrl(state.BaseURL);
  // The default of 120000 gives a total of 360000 ms. LeesIni lets no negative value through; the
  // test covers a state filled in another way.
  o.readTimeoutMs = s.ReadTimeout < 0 ? 0 : s.ReadTimeout;
  // A site that sends a byte now and then never trips the read time-out; the whole request
  // gets three read time-outs (ten minutes without one).
  o.totalTimeoutMs = o.readTimeoutMs > 0 ? 3 * o.readTimeoutMs : kNoReadTimeoutTotalMs;
  o.caFile = s.CaCertificateFile;
  return o;
}

}  // namespace grabber

/*
 * Checks how settings text becomes the settings record and the channel table, and how the proxy
 * and time-out settings become HTTP client options. Most tests pass a short text to Read, which
 * loads it with LeesIni into a state prepared by FreshState, and then compare single fields. Tests
 * that expect a SettingsError, or that pass default places, mostly call LeesIni themselves. The
 * parsing helpers for time zones, delimited text, addresses and ports are also called directly
 * with tables of inputs. The settings are given as text in memory, so no settings file is needed.
 */
#include "grabber/run/settings.h"

#include <gtest/gtest.h>

#include "platform/pc_dir.h"

namespace grabber {
namespace {

// The default total file: the start folder and "Kavrel.xml", joined by this system's separator.
const std::string kDefaultTotal =
    std::string("/home/user") + platform::PcPathSeparator() + "Kavrel.xml";

// Sets the three fields LeesIni needs before it runs. ProgramDir ends with "/" because other names
// are put straight behind it; StartDir has no separator, so kDefaultTotal adds one.
KavrelState FreshState() {
  KavrelState state;
  state.ProgramDir = "/opt/kavrel/";
  state.StartDir = "/home/user";
  state.BaseURL = kDefaultBaseURL;
  return state;
}

// Passes no settings path and no default places, so the default day file prefix is ProgramDir
// alone. A SettingsError goes through to the caller, which the tests on refused values rely on.
KavrelState Read(const std::string& text) {
  KavrelState state = FreshState();
  LeesIni(state, ProfileFile::FromText(text));
  return state;
}

// An empty ProfileFile has no sections or keys, so each value below is a built-in default. A
// changed default shows here first, and other tests count on some of them, such as the 120000 ms
// read time-out.
TEST(LeesIni, WithoutSettingsFileEveryDefaultHolds) {
  KavrelState state = FreshState();
  LeesIni(state, ProfileFile());
  const Instellingen& s = state.Instellingen;
  EXPECT_EQ(s.Download_Previous_Number_of_days, 1);
  EXPECT_EQ(s.Download_Comming_Number_of_days, 7);
  EXPECT_EQ(s.ReDownload_Days, "");
  EXPECT_TRUE(s.ReDownloadDagen.empty());
  EXPECT_EQ(s.SingleDayFilePath, "/opt/kavrel/");
  EXPECT_EQ(s.TotalEpgFileName, kDefaultTotal);
  EXPECT_TRUE(s.FastMode);
  EXPECT_FALSE(s.LogConnect);
  EXPECT_TRUE(s.LogFailConnect);
  EXPECT_TRUE(s.OverWriteFileAfterComplete);
  EXPECT_EQ(s.RetriesOnFailedConnection, 3);
  EXPECT_EQ(s.RetriesOnEmptyPage, 1);
  EXPECT_TRUE(s.UseStrictCharacters);
  EXPECT_TRUE(s.UseIntelligentTimeAnalyses);
  EXPECT_TRUE(s.IgnoreIncorrectTimedPrograms);
  // A single blank is the blank that precedes a zone, followed by an empty value. It means
  // automatic, unlike an empty string, which means no offset.
  EXPECT_EQ(s.Timezone, " ");
  EXPECT_TRUE(s.SaveDayFiles);
  EXPECT_TRUE(s.ReusePreviousFiles);
  EXPECT_TRUE(s.AppendToOneFile);
  EXPECT_EQ(s.ProxyHost, "0.0.0.0");
  EXPECT_EQ(s.ProxyPort, 0);
  EXPECT_EQ(s.ProxyPassword, "[NONE]");
  EXPECT_EQ(s.ProxyUsername, "[NONE]");
  EXPECT_EQ(s.KijkwijzerPath, "[URL]");
  EXPECT_EQ(s.UpdateEPGMessageForm, "");
  EXPECT_FALSE(s.UseXMLTVIds);
  EXPECT_EQ(s.VerhoudingGetalConnects, 2);
  EXPECT_EQ(s.MinimumProgsPerChannelPerDay, 12);
  EXPECT_FALSE(s.Episode || s.Category || s.Description || s.Kijkwijzer || s.Website || s.Omroep ||
               s.Presentatie || s.Kenmerken || s.OnderTitel || s.AspectRatio || s.Credits);
  // DetailsWanted is no key of its own: it follows from four of the switches above and is false
  // here because they are all off.
  EXPECT_FALSE(s.DetailsWanted);
  EXPECT_EQ(s.SubtitleFieldName, "sub-title");
  EXPECT_EQ(s.Alternative, "&amp;");
  EXPECT_EQ(s.ReadTimeout, 120000);
  EXPECT_EQ(state.AantalStations, 0);
  // Without a BaseURL key the address set before the load has to survive it.
  EXPECT_EQ(state.BaseURL, kDefaultBaseURL);
}

// The zone keeps the letter case of the file, so "AUTO" is stored as " AUTO". Code that needs to
// know whether the zone is automatic should use TimezoneAuto and not compare the text.
TEST(LeesIni, TimezoneNormalisation) {
  struct Case { const char* line; const char* want; bool automatic; } cases[] = {
      {"Timezone=+9999", "", false},         {"Timezone=[none]", "", false}, {"Timezone=[NONE]", "", false},
      {"Timezone=+0200", " +0200", false},   {"Timezone=+0100", " +0100", false},
      // A missing or empty key means auto, as auto does.
      {"Timezone=", " ", true},              {"Other=1", " ", true},         {"Timezone=auto", " auto", true},
      {"Timezone=AUTO", " AUTO", true},
  };
  for (const auto& c : cases) {
    const Instellingen s = Read(std::string("[SETUP]\n") + c.line + "\n").Instellingen;
    EXPECT_EQ(s.Timezone, c.want) << c.line;
    EXPECT_EQ(s.TimezoneAuto, c.automatic) << c.line;
  }
}

// Hours and minutes are checked apart: "+1459" passes with hours 14 and minutes 59, "+1500" fails
// on the hours and "+0160" on the minutes. "+9999" is the one exception to the ranges, and only
// with a plus sign.
TEST(ParseTimezone, TakesOnlyAutoNoOffsetAndRealOffsets) {
  struct Case { const char* value; bool ok; const char* zone; bool automatic; } cases[] = {
      {"auto", true, " auto", true},        {"Auto", true, " Auto", true},       {"", true, " ", true},
      {"  ", true, " ", true},              {" auto ", true, " auto", true},     {"+9999", true, "", false},
      {"[none]", true, "", false},          {"[NONE]", true, "", false},         {"[None]", true, "", false},
      {"+0000", true, " +0000", false},     {"-0000", true, " -0000", false},    {"+0100", true, " +0100", false},
      {"-1159", true, " -1159", false},     {"+1400", true, " +1400", false},    {"+1459", true, " +1459", false},
      {" +0200 ", true, " +0200", false},
      {"+1500", false, "", false},          {"+0160", false, "", false},         {"-9999", false, "", false},
      {"+01:00", false, "", false},         {"0100", false, "", false},          {"+100", false, "", false},
      {"+01000", false, "", false},         {"Europe/Amsterdam", false, "", false},
      {"x\"y", false, "", false},           {"x[NONE]y", false, "", false},      {"autox", false, "", false},
      {"+01a0", false, "", false},          {"UTC", false, "", false},
  };
  for (const auto& c : cases) {
    // Both outputs start with values the case does not expect, so a call that returns true without
    // setting them fails the checks below.
    std::string zone = "unchanged";
    bool automatic = !c.automatic;
    EXPECT_EQ(ParseTimezone(c.value, zone, automatic), c.ok) << c.value;
    // After a refusal the contents of zone and automatic are not checked, so callers should not
    // use them.
    if (!c.ok) continue;
    EXPECT_EQ(zone, c.zone) << c.value;
    EXPECT_EQ(automatic, c.automatic) << c.value;
  }
}

// The message must hold both the key and the refused value, so that the user can find the line in
// the settings file.
TEST(LeesIni, ATimezoneThatIsNoOffsetIsASettingsErrorNamingTheKey) {
  for (const char* value : {"Europe/Amsterdam", "+01:00", "x\"y", "+2500"}) {
    try {
      Read(std::string("[SETUP]\nTimezone=") + value + "\n");
      ADD_FAILURE() << value << " was taken";
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find("Timezone"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(value), std::string::npos) << e.what();
    }
  }
}

// A missing or empty key means UTF-8. The two names are taken in any letter case but must match as
// a whole: "utf8x" and "latin1" stop the load instead of falling back to the default.
TEST(LeesIni, GuideEncodingIsUtf8OrWindows1252) {
  struct Case { const char* line; bool ok; bool windows1252; } cases[] = {
      {"Other=1", true, false},           {"GuideEncoding=", true, false},
      {"GuideEncoding=UTF-8", true, false}, {"GuideEncoding=utf-8", true, false},
      {"GuideEncoding=Windows-1252", true, true}, {"GuideEncoding=WINDOWS-1252", true, true},
      {"GuideEncoding=latin1", false, false}, {"GuideEncoding=utf8x", false, false},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("[SETUP]\n") + c.line + "\n";
    if (!c.ok) {
      EXPECT_THROW(Read(text), SettingsError) << c.line;
      continue;
    }
    EXPECT_EQ(Read(text).Instellingen.Windows1252Files, c.windows1252) << c.line;
  }
}

// A port may be written in hexadecimal after "$": $1F90 is 4096 + 3840 + 144 = 8080. The remark
// after "//" is no part of the value, and "[None]" gives the same host and port as a missing key.
TEST(LeesIni, ProxyHostAndPort) {
  struct Case { const char* value; const char* host; int port; } cases[] = {
      {"[None]", "0.0.0.0", 0},
      {"10.0.0.1:8080 // office", "10.0.0.1", 8080},
      {"proxy.example:$1F90", "proxy.example", 8080},
      {"127.0.0.1:3128", "127.0.0.1", 3128},
  };
  for (const auto& c : cases) {
    const KavrelState state = Read(std::string("[SETUP]\nProxy=") + c.value + "\n");
    EXPECT_EQ(state.Instellingen.ProxyHost, c.host) << c.value;
    EXPECT_EQ(state.Instellingen.ProxyPort, c.port) << c.value;
  }
}

TEST(LeesIni, ProxyWithoutWholeNumberPortFailsTheLoad) {
  // The values lack the colon, lack the number behind it, or have text that is not wholly a
  // number: "80a" is refused and not read as 80.
  for (const char* value : {"10.0.0.1", "10.0.0.1:", "10.0.0.1:80a", "host:eighty"}) {
    KavrelState state = FreshState();
    EXPECT_THROW(LeesIni(state, ProfileFile::FromText(std::string("[SETUP]\nProxy=") + value + "\n")), SettingsError)
        << value;
  }
}

// The table counts from 1 up to and including AantalStations, and entry 0 stays empty. A loop from
// 0 to AantalStations - 1 would read the empty entry and miss the last channel.
TEST(LeesIni, ChannelLinesFillTheTableInFileOrder) {
  const KavrelState state = Read("[CHANNEL_ID]\nNederland 1=1 // first\nRTL 4=4\n");
  ASSERT_EQ(state.AantalStations, 2);
  EXPECT_EQ(state.StationLijst[1].StationNaam, "Nederland 1");
  EXPECT_EQ(state.StationLijst[1].StationID, "1");
  EXPECT_EQ(state.StationLijst[2].StationNaam, "RTL 4");
  EXPECT_EQ(state.StationLijst[2].StationID, "4");
  EXPECT_FALSE(state.StationLijst[1].EerstePaginaGeladen);
  EXPECT_EQ(state.StationLijst[0].StationNaam, "");
}

// Two lines with one station key would be one channel id with every programme twice.
TEST(LeesIni, TwoChannelLinesWithOneStationKeyAreASettingsError) {
  KavrelState state = FreshState();
  try {
    LeesIni(state, ProfileFile::FromText("[CHANNEL_ID]\nEen=1\nRTL 4=4\nEen bis=1 // again\n"));
    FAIL() << "accepted";
  } catch (const SettingsError& e) {
    // The message quotes both lines by name and key, without the remark "// again" that follows
    // the second one.
    EXPECT_STREQ(e.what(), "the channel lines \"Een=1\" and \"Een bis=1\" in section CHANNEL_ID have the same "
                           "station key and channel id 1");
  }
  // Keys are compared as whole texts with their letter case, so "1" and "1b", and "Rtl" and "rtl",
  // are four different stations.
  EXPECT_EQ(Read("[CHANNEL_ID]\nEen=1\nEen bis=1b\nRTL 4=Rtl\nRTL 5=rtl\n").AantalStations, 4);
}

// Each channel gets its own number as key, because a repeated key would raise a SettingsError for
// another reason than the count.
std::string Channels(int count) {
  std::string text = "[CHANNEL_ID]\n";
  for (int i = 1; i <= count; ++i) text += "Kanaal " + std::to_string(i) + "=" + std::to_string(i) + "\n";
  return text;
}

TEST(LeesIni, SeventyChannelsAreAcceptedSeventyOneFail) {
  EXPECT_EQ(Read(Channels(70)).AantalStations, 70);
  // The 70th channel sits at index 70, so the table must have room for 71 entries, with the unused
  // entry 0 included.
  EXPECT_EQ(Read(Channels(70)).StationLijst[70].StationID, "70");
  KavrelState state = FreshState();
  EXPECT_THROW(LeesIni(state, ProfileFile::FromText(Channels(71))), SettingsError);
}

// The separator after the placeholder belongs to it and goes with it, since ProgramDir already
// ends with one: "[CURRENTDIR]/days/" becomes "/opt/kavrel/days/". Without a separator,
// "[CURRENTDIR]days/" stays as ordinary text. Later separators are kept as written.
TEST(LeesIni, CurrentDirPlaceholderMeansTheProgramFolder) {
  struct Case { const char* line; const char* day; std::string total; } cases[] = {
      {"SingleDayFilePath=[currentdir]\\days\\", "/opt/kavrel/days\\", kDefaultTotal},
      {"SingleDayFilePath=[CURRENTDIR]/days/", "/opt/kavrel/days/", kDefaultTotal},
      {"SingleDayFilePath=[CURRENTDIR]days/", "[CURRENTDIR]days/", kDefaultTotal},
      {"TotalEpgFileName=[CurrentDir]/epg/all.xml", "/opt/kavrel/", "/opt/kavrel/epg/all.xml"},
      {"TotalEpgFileName=/srv/tv.xml", "/opt/kavrel/", "/srv/tv.xml"},
  };
  for (const auto& c : cases) {
    const KavrelState state = Read(std::string("[SETUP]\n") + c.line + "\n");
    EXPECT_EQ(state.Instellingen.SingleDayFilePath, c.day) << c.line;
    EXPECT_EQ(state.Instellingen.TotalEpgFileName, c.total) << c.line;
  }
}

// Default places (the XDG folders) replace only the defaults: a place the settings name wins.
TEST(LeesIni, DefaultPlacesReplaceOnlyTheDefaults) {
  const DefaultPlaces places{"/home/ann/.cache/kavreltoxml/tv.INI-", "/home/ann/.local/share/kavreltoxml/tv.xml"};
  struct Case { const char* line; const char* day; const char* total; } cases[] = {
      {"", "/home/ann/.cache/kavreltoxml/tv.INI-", "/home/ann/.local/share/kavreltoxml/tv.xml"},
      {"SingleDayFilePath=[CURRENTDIR]/days/", "/opt/kavrel/days/", "/home/ann/.local/share/kavreltoxml/tv.xml"},
      {"TotalEpgFileName=/srv/tv.xml", "/home/ann/.cache/kavreltoxml/tv.INI-", "/srv/tv.xml"},
  };
  for (const auto& c : cases) {
    KavrelState state = FreshState();
    // The settings path alone would give the day file prefix "/opt/kavrel/tv.INI-". The prefix in
    // places comes before it, and a SingleDayFilePath in the text comes before both.
    LeesIni(state, ProfileFile::FromText(std::string("[SETUP]\n") + c.line + "\n"), "/opt/kavrel/tv.INI", places);
    EXPECT_EQ(state.Instellingen.SingleDayFilePath, c.day) << c.line;
    EXPECT_EQ(state.Instellingen.TotalEpgFileName, c.total) << c.line;
  }
}

// Switches are read as numbers. The word "true" is none, so the default holds, which happens to be
// on; the second line shows that a number does change the switch.
TEST(LeesIni, FastModeTrueIsNotANumberAndKeepsTheDefault) {
  EXPECT_TRUE(Read("[SETUP]\nFastMode=true\n").Instellingen.FastMode);
  EXPECT_FALSE(Read("[SETUP]\nFastMode=0\n").Instellingen.FastMode);
}

// A value of blanks only, quoted or not, counts as empty and gives "&amp;". The key is found in
// any letter case, and its "&" is part of the name.
TEST(LeesIni, AlternativeFallsBackToAmpEntity) {
  struct Case { const char* line; const char* want; } cases[] = {
      {"&Alternative=", "&amp;"}, {"&Alternative=\" \"", "&amp;"}, {"&Alternative=\"  \"", "&amp;"},
      {"&Alternative=en", "en"},  {"&alternative=&#38;", "&#38;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(std::string("[OLD_RURORE_ZIZOVAR_COMPATIBILITY]\n") + c.line + "\n").Instellingen.Alternative, c.want)
        << c.line;
  }
}

// Each case turns on one switch and leaves the others at their default, off, so the result is due
// to that switch alone.
TEST(LeesIni, DetailsWantedCountsOnlyFourSwitches) {
  struct Case { const char* key; bool wanted; } cases[] = {
      {"Episode", true},  {"Category", true}, {"Description", true}, {"Kijkwijzer", true},
      {"Credits", false}, {"Website", false}, {"Kenmerken", false},  {"AspectRatio", false},
      {"OnderTitel", false}, {"Omroep", false}, {"Presentatie", false},
  };
  for (const auto& c : cases) {
    const KavrelState state = Read(std::string("[PROGRAM_DETAILS]\n") + c.key + "=1\n");
    EXPECT_EQ(state.Instellingen.DetailsWanted, c.wanted) << c.key;
  }
}

// The section is found although it is written "[Setup]". The days stay text in the list, and the
// blank after the comma is dropped.
TEST(LeesIni, ReDownloadDaysAreSplitIntoTextEntries) {
  const KavrelState state = Read("[Setup]\nReDownload_Days=0, 1\n");
  EXPECT_EQ(state.Instellingen.ReDownloadDagen, (std::vector<std::string>{"0", "1"}));
}

// A blank separates entries just as a comma does, so "1 2" gives two, unless the entry is quoted.
// A doubled quote inside a quoted entry stands for one quote. Empty text gives no entry at all,
// while a lone comma gives two empty ones.
TEST(SplitDelimitedText, FollowsTheDelimitedTextRules) {
  struct Case { const char* text; std::vector<std::string> want; } cases[] = {
      {"", {}},
      {"0, 1", {"0", "1"}},
      {"0,,1", {"0", "", "1"}},
      {"0,", {"0", ""}},
      {"  2 ,3", {"2", "3"}},
      {"1 2", {"1", "2"}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"x\"\"y\"", {"x\"y"}},
      {",", {"", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitDelimitedText(c.text), c.want) << "'" << c.text << "'";
  }
}

// Values on a limit and just past it show that the limits themselves are allowed: 28 days pass and
// 29 do not. A number out of range stops the load and is not cut down to the nearest limit.
TEST(LeesIni, NumbersOutsideTheirRangeAreSettingsErrors) {
  struct Case { std::string line; bool ok; } cases[] = {
      {"Download_Comming_Number_of_days=-5", false},  {"Download_Comming_Number_of_days=0", true},
      {"Download_Comming_Number_of_days=28", true},   {"Download_Comming_Number_of_days=29", false},
      {"Download_Previous_Number_of_days=2147483647", false}, {"Download_Previous_Number_of_days=-1", false},
      {"MinimumProgsPerChannelPerDay=-1", false},     {"MinimumProgsPerChannelPerDay=1000", true},
      {"MinimumProgsPerChannelPerDay=2147483647", false},
      {"RetriesOnFailedConnection=-1", false},        {"RetriesOnFailedConnection=100", true},
      {"RetriesOnEmptyPage=101", false},              {"VerhoudingGetalConnects=-3", false},
      {"ReadTimeout=-1", false},                      {"ReadTimeout=3600001", false},
      {"Proxy=10.0.0.1:70000", false},                {"Proxy=10.0.0.1:8080", true},
  };
  for (const auto& c : cases) {
    KavrelState state = FreshState();
    const auto read = [&] { LeesIni(state, ProfileFile::FromText("[SETUP]\n" + c.line + "\n")); };
    if (c.ok) {
      EXPECT_NO_THROW(read()) << c.line;
    } else {
      try {
        read();
        ADD_FAILURE() << c.line << " was accepted";
      } catch (const SettingsError& e) {
        const std::string key = c.line.substr(0, c.line.find('='));
        EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
      }
    }
  }
}

// An empty SubtitleFieldName is refused, although a missing one gives "sub-title". In the
// alternative text, "&#38;" is a character reference and "&amp;" an entity XML defines itself;
// "&nbsp;" is known to HTML only, so it would make the guide file unreadable as XML.
TEST(LeesIni, TheSubtitleElementNameAndTheAlternativeTextMustBeXml) {
  struct Case { std::string line; bool ok; } cases[] = {
      {"SubtitleFieldName=sub-title", true}, {"SubtitleFieldName=", false},
      {"SubtitleFieldName=1sub", false},     {"SubtitleFieldName=a b", false},
      {"SubtitleFieldName=x>y", false},      {"SubtitleFieldName=_ep.2", true},
      {"&Alternative=en", true},             {"&Alternative=&amp;", true},
      {"&Alternative=&#38;", true},          {"&Alternative=&", false},
      {"&Alternative=&nbsp;", false},        {"&Alternative=<en>", false},
  };
  for (const auto& c : cases) {
    KavrelState state = FreshState();
    const auto read = [&] {
      LeesIni(state, ProfileFile::FromText("[OLD_RURORE_ZIZOVAR_COMPATIBILITY]\n" + c.line + "\n"));
    };
    if (c.ok) {
      EXPECT_NO_THROW(read()) << c.line;
    } else {
      EXPECT_THROW(read(), SettingsError) << c.line;
    }
  }
}

TEST(LeesIni, BaseUrlAndReadTimeout) {
  const KavrelState state = Read("[SETUP]\nBaseURL=http://127.0.0.1:8123/\nReadTimeout=0\n");
  EXPECT_EQ(state.BaseURL, "http://127.0.0.1:8123/");
  // The address is kept both in the state and in the settings record, and the two must agree after
  // a load.
  EXPECT_EQ(state.Instellingen.BaseURL, "http://127.0.0.1:8123/");
  EXPECT_EQ(state.DomainSuffix, ".127.0.0.1");
  EXPECT_EQ(state.Instellingen.ReadTimeout, 0);
  KavrelState bad = FreshState();
  // The same address without its final "/" is refused and not completed.
  EXPECT_THROW(LeesIni(bad, ProfileFile::FromText("[SETUP]\nBaseURL=http://127.0.0.1:8123\n")), SettingsError);
}

TEST(LoadIdhttp, MapsProxyPortAndTimeout) {
  KavrelState state = Read("[SETUP]\nProxy=10.0.0.1:8080\nProxyUsername=jan\nProxyPassword=geheim\nReadTimeout=5000\n");
  platform::HttpClientOptions o = LoadIdhttp(state);
  EXPECT_EQ(o.proxyHost, "10.0.0.1");
  EXPECT_EQ(o.proxyPort, 8080);
  EXPECT_TRUE(o.proxyBasicAuth);
  EXPECT_EQ(o.proxyUsername, "jan");
  EXPECT_EQ(o.proxyPassword, "geheim");
  EXPECT_EQ(o.serverPort, 80);
  EXPECT_EQ(o.readTimeoutMs, 5000);
  // The limit for a whole request is three times the read time-out: 3 x 5000 = 15000 ms.
  EXPECT_EQ(o.totalTimeoutMs, 15000);
  EXPECT_EQ(o.userAgent, "Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(o.accept, "text/html, */*");
  EXPECT_EQ(o.contentType, "text/html");
}

TEST(LoadIdhttp, DefaultsMeanNoProxyNoAuthentication) {
  const platform::HttpClientOptions o = LoadIdhttp(Read("[SETUP]\nProxyPassword=geheim\n"));
  EXPECT_EQ(o.proxyHost, "");
  EXPECT_EQ(o.proxyPort, 0);
  EXPECT_FALSE(o.proxyBasicAuth);
  // The user name is still "[NONE]", so authentication is off and the password from the settings
  // is not handed to the client.
  EXPECT_EQ(o.proxyPassword, "");
  EXPECT_EQ(o.readTimeoutMs, 120000);
  EXPECT_EQ(o.totalTimeoutMs, 360000);
  // Three times a read time-out of 0 would be 0, so this case has a fixed total of 600000 ms,
  // which is ten minutes.
  EXPECT_EQ(LoadIdhttp(Read("[SETUP]\nReadTimeout=0\n")).totalTimeoutMs, 600000);
}

// The marker counts anywhere in the name and in any letter case, so a real user name that contains
// "[none]" cannot be used with a proxy.
TEST(LoadIdhttp, UserNameContainingNoneInAnyCaseLeavesAuthenticationOff) {
  EXPECT_FALSE(LoadIdhttp(Read("[SETUP]\nProxyUsername=x[none]\n")).proxyBasicAuth);
}

TEST(GuideDomainSuffix, HostWithoutLeadingWww) {
  struct Case { const char* url; const char* want; } cases[] = {
      {"http://www.tvguide.example/", ".tvguide.example"}, {"http://WWW.Gids.nl:8080/", ".Gids.nl"},
      {"http://gids.example.org/tv/", ".gids.example.org"}, {"http://127.0.0.1:8123/", ".127.0.0.1"},
      {"http://wwwgids.nl/", ".wwwgids.nl"},
  };
  for (const auto& c : cases) EXPECT_EQ(GuideDomainSuffix(c.url), c.want) << c.url;
  const KavrelState state = Read("[SETUP]\nBaseURL=http://www.gids.test/\n");
  EXPECT_EQ(state.DomainSuffix, ".gids.test");
}

TEST(PortOfUrl, TakesThePortOfTheAddressOrTheSchemeDefault) {
  struct Case { const char* url; int port; } cases[] = {
      {"http://www.tvguide.example/", 80}, {"http://127.0.0.1:8123/", 8123}, {"https://example.org/", 443},
      {"http://user@host:81/x", 81}, {"http://[::1]:9000/", 9000},      {"http://[::1]/", 80},
  };
  for (const auto& c : cases) EXPECT_EQ(PortOfUrl(c.url), c.port) << c.url;
}

}  // namespace
}  // namespace grabber

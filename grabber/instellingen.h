// The grabber's settings record: one field per settings key, named after the key, with the
// defaults that apply when the settings file, its section or the key is missing.
#pragma once

#include <string>
#include <vector>

namespace grabber {

struct Instellingen {
  // SETUP
  int Download_Previous_Number_of_days = 1;
  int Download_Comming_Number_of_days = 7;
  std::string ReDownload_Days;                // raw text as read
  std::vector<std::string> ReDownloadDagen;   // its comma-separated entries
  std::string SingleDayFilePath;              // default: ProgramDir
  std::string TotalEpgFileName;               // default: StartDir + separator + "Kavrel.xml"
  bool FastMode = true;
  bool LogConnect = false;
  bool LogFailConnect = true;
  bool OverWriteFileAfterComplete = true;
  int RetriesOnFailedConnection = 3;
  int RetriesOnEmptyPage = 1;
  bool UseStrictCharacters = true;
  bool UseIntelligentTimeAnalyses = true;
  bool IgnoreIncorrectTimedPrograms = true;
  std::string Timezone = " ";                 // after normalisation: empty or " " + value
  // Timezone=auto (also a missing or empty key): every stamp gets the Dutch offset of its own
  // date and time; Timezone is then not used.
  bool TimezoneAuto = true;
  bool SaveDayFiles = true;
  bool ReusePreviousFiles = true;
  bool AppendToOneFile = true;                // read and without effect
  std::string ProxyHost = "0.0.0.0";
  int ProxyPort = 0;
  std::string ProxyPassword = "[NONE]";
  std::string ProxyUsername = "[NONE]";
  std::string KijkwijzerPath = "[URL]";
  std::string UpdateEPGMessageForm;
  bool UseXMLTVIds = false;
  int VerhoudingGetalConnects = 2;            // read and without effect
  int MinimumProgsPerChannelPerDay = 12;
  // The guide's root address and the read time-out (section SETUP).
  // GuideEncoding: the day files and the total file in UTF-8 (default), or in Windows-1252
  // for readers that need it.
  bool Windows1252Files = false;
  std::string BaseURL;                        // empty: the built-in guide address
  int ReadTimeout = 120000;                   // ms without data before a request fails; 0: no limit
  std::string CaCertificateFile;              // certificates to trust for https (PEM); empty: the system's

  // PROGRAM_DETAILS
  bool Episode = false;
  bool Category = false;
  bool Description = false;
  bool Kijkwijzer = false;
  bool Website = false;
  bool Omroep = false;       // read and without effect
  bool Presentatie = false;  // read and without effect
  bool Kenmerken = false;
  bool OnderTitel = false;
  bool AspectRatio = false;
  bool Credits = false;

  // OLD_RURORE_ZIZOVAR_COMPATIBILITY
  std::string SubtitleFieldName = "sub-title";
  std::string Alternative = "&amp;";

  // Derived: Episode or Category or Description or Kijkwijzer.
  bool DetailsWanted = false;
};

}  // namespace grabber

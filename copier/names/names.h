// The copier's name rules, shared by the receiver component and the command line: receiver
// path test, path splitting, wildcard matching, destination names, stripping of characters a
// file name cannot hold, the Windows-1252 upper case, and names as the terminal shows them.
// All of them work on Windows-1252 bytes, compare exactly (case-sensitive) unless they say
// otherwise, and keep no state.
#pragma once

#include <string>
#include <string_view>

#include "common/wildcard.h"

#include "common/windows1252.h"

namespace copier {

// The receiver's disk is addressed as the drive "#:"; any path starting with "#" lies on it.
bool IsReceiverPath(std::string_view path);

// Path splitting. The receiver separates with "\" only; PC paths pass their platform's set.
inline constexpr std::string_view kReceiverSeparators = "\\";
// A receiver path as the user typed it, spelled with the receiver's "\": the user may separate
// with "/" as well. Other paths come back unchanged. Names the receiver reports never pass
// here, so a "/" in them stays a character of the name.
std::string TypedReceiverPath(std::string_view path);

// The text after the last separator; the whole path when there is none.
std::string ExtractFileName(std::string_view path, std::string_view separators = kReceiverSeparators);
// The text up to and including the last separator; empty when there is none.
std::string ExtractFilePath(std::string_view path, std::string_view separators = kReceiverSeparators);
// From the last "." to the end when no separator follows that dot; otherwise empty.
std::string ExtractFileExt(std::string_view path, std::string_view separators = kReceiverSeparators);

// Wildcard matching of names and parts is common::MatchesMask and common::WildcardMatch
// (common/wildcard.h), the same rule as a PC folder's search.
// The mask used for directory entries: a wildcard-only extension is dropped (*.* gives *).
std::string MaskForDirectories(std::string_view mask);

// The destination file name of a source file under a destination mask. chars says what one
// character of the names is (PcCharacters() for the PC's names), so a "?" never cuts a letter.
std::string MakeDestName(std::string_view source_name, std::string_view dest_mask,
                         common::Characters chars = common::Characters::kBytes);
// One part of MakeDestName: "?" copies one source character, "*" the rest, others replace one.
std::string ApplyMask(std::string_view source, std::string_view mask,
                      common::Characters chars = common::Characters::kBytes);
// What one character of a PC name is: a UTF-8 sequence where PC names are UTF-8 (Linux), a
// byte of the code page elsewhere.
common::Characters PcCharacters();

// Drops control characters and the characters " * / : < > ? | that a file name cannot hold.
std::string StripInvalidChars(std::string_view name);

// The text in the console's code page, for every path or name printed.
std::string ToOem(std::string_view text);

// A name or path as it may reach a terminal: control characters (codes below 32 and 127)
// become "\xNN", so a name cannot carry escape sequences to the screen.
std::string EscapeControls(std::string_view text);
// EscapeControls, then ToOem: every name or path the copier prints.
std::string Shown(std::string_view text);

// Path splitting as the copy driver and the listing do it: a receiver path (one the user
// typed) splits at "\" or "/", and a bare "#:name" keeps "#:" as its folder; a PC path splits
// at the given separators (the platform's).
struct SplitResult {
  std::string dir;   // ends with a separator (or is "#:") when not empty
  std::string name;
};
SplitResult SplitPath(const std::string& path, std::string_view pc_separators);

// Windows-1252 text as UTF-8. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90 and 0x9D) become the control characters of the same number, so every byte string
// converts and comes back as the same bytes.
std::string Windows1252ToUtf8(std::string_view text);
// UTF-8 text as Windows-1252 in `out`; false (out empty) when the text is not valid UTF-8 or
// holds a character the code page cannot express.
bool Utf8ToWindows1252(std::string_view text, std::string& out);

// Receiver names are Windows-1252 bytes. Where PC names are UTF-8 (Linux) a name is converted
// when it crosses from one side to the other; where they are ANSI bytes (Windows) it stays.
std::string ReceiverTextToPc(std::string_view text);
// False when the PC text cannot be a receiver name (see Utf8ToWindows1252).
bool PcTextToReceiver(std::string_view text, std::string& out);

// The upper case of Windows-1252 text.
using common::Windows1252Upper;

}  // namespace copier

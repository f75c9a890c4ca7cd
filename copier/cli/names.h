// Text functions on paths and names shared by the copy driver and the receiver component:
// receiver path test, path splitting, wildcard matching, destination names, stripping of
// characters a file name cannot hold, and conversion for console output.
// All of them work on ANSI bytes, compare exactly (case-sensitive) and keep no state.
#pragma once

#include <string>
#include <string_view>

namespace copier {

// The receiver's disk is addressed as the drive "#:"; any path starting with "#" lies on it.
bool IsReceiverPath(std::string_view path);

// Path splitting. The receiver separates with "\"; callers that also accept other separators
// (for example "/" in receiver paths typed on Linux, or PC paths) pass the set they use.
inline constexpr std::string_view kReceiverSeparators = "\\";

// The text after the last separator; the whole path when there is none.
std::string ExtractFileName(std::string_view path, std::string_view separators = kReceiverSeparators);
// The text up to and including the last separator; empty when there is none.
std::string ExtractFilePath(std::string_view path, std::string_view separators = kReceiverSeparators);
// From the last "." to the end when no separator follows that dot; otherwise empty.
std::string ExtractFileExt(std::string_view path, std::string_view separators = kReceiverSeparators);

// Wildcard match of a whole name: base and extension are matched apart. A mask without "."
// accepts any extension.
bool MatchesMask(std::string_view name, std::string_view mask);
// Wildcard match of one part: "?" takes one character (or the end), "*" takes a run. The
// segment after a "*" is found at its first occurrence in the text and never searched again.
bool MatchPart(std::string_view text, std::string_view mask);
// The mask used for directory entries: a wildcard-only extension is dropped (*.* gives *).
std::string MaskForDirectories(std::string_view mask);

// The destination file name of a source file under a destination mask.
std::string MakeDestName(std::string_view source_name, std::string_view dest_mask);
// One part of MakeDestName: "?" copies one source character, "*" the rest, others replace one.
std::string ApplyMask(std::string_view source, std::string_view mask);

// Drops control characters and the characters " * / : < > ? | that a file name cannot hold.
std::string StripInvalidChars(std::string_view name);

// The text in the console's code page, for every path or name printed.
std::string ToOem(std::string_view text);

}  // namespace copier

#pragma once

// Text helpers. Strings are byte strings; text inside the program is Latin-1,
// UTF-8 and UTF-16 appear only at the edges (window system, fonts).

#include "cast.h"
#include "types.h"

#include <string>
#include <vector>

namespace stdext {

// The pieces between any of the separator characters, empty pieces included.
std::vector<std::string> split(const std::string& str, const std::string& separators = " ");

// The pieces converted with safe_cast, so one bad piece throws cast_exception.
template<typename T> std::vector<T> split(const std::string& str, const std::string& separators = " ")
{
    std::vector<T> result;
    for (const std::string& piece : split(str, separators))
        result.push_back(safe_cast<T>(piece));
    return result;
}

// Strips white space, as the global locale classifies it, from both ends.
void trim(std::string& str);

// Latin-1 case changes: the A-Z and 0xC0-0xDF rows map onto a-z and 0xE0-0xFF.
char tolower(char c);
void tolower(std::string& str);
char toupper(char c);
void toupper(std::string& str);
// Upper-cases the first byte and every byte after a blank; others stay as they are.
void ucwords(std::string& str);

bool starts_with(const std::string& str, const std::string& prefix);
bool ends_with(const std::string& str, const std::string& suffix);
// A file name "is of a type" when it ends with "." and the type, case-sensitively;
// guess_file_path gives it that extension unless it already has it.
bool is_file_type(const std::string& fileName, const std::string& type);
std::string guess_file_path(const std::string& fileName, const std::string& type);
// Replaces every non-overlapping occurrence, left to right; an empty search does nothing.
void replace_all(std::string& str, const std::string& search, const std::string& replacement);

// Latin-1 <-> UTF-8. Characters that Latin-1 lacks are dropped.
std::string utf8_to_latin1(const std::string& src);
std::string latin1_to_utf8(const std::string& src);
// UTF-8 <-> UTF-16. Text that does not decode gives an empty result, and so
// does UTF-8 output longer than 4095 bytes.
std::u16string utf8_to_utf16(const std::string& src);
std::string utf16_to_utf8(const std::u16string& src);
std::u16string latin1_to_utf16(const std::string& src);
std::string utf16_to_latin1(const std::u16string& src);

// The text read as hexadecimal by a text stream; 0 when it starts with no hex digit.
uint64 hex_to_dec(const std::string& str);

// The local time as "%b %d %Y %H:%M:%S".
std::string date_time_string();

// A file path relative to the folder of the file that names it. "!none"
// names no file; a rooted path stays as it is.
std::string resolve_path(const std::string& filePath, std::string sourcePath);

} // namespace stdext

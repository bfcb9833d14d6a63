#pragma once

// The identity of the build, as the application reports it to scripts and as
// every crash report records it. One place, so the two never disagree.
namespace BuildInfo {

inline constexpr const char* compiler = "msvc12";
inline constexpr const char* type = "RelWithDebInfo";
inline constexpr const char* revision = "0";
inline constexpr const char* arch = "x86";
inline constexpr const char* os = "windows";
#ifdef KESTRUNE_GLES
inline constexpr const char* commit = "master";
#else
inline constexpr const char* commit = "develop";
#endif

// Three-letter English month, blank, day right-aligned in two characters,
// blank, four-digit year: the day the platform layer was compiled.
const char* date();

} // namespace BuildInfo

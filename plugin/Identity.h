// The five identity texts of the plug-in.
#pragma once

#include <string_view>

namespace qimtra {

inline constexpr std::string_view IdDescription = "Composant Transistor";
inline constexpr std::string_view IdAuthor = "QimTra developers";
inline constexpr std::string_view IdVersion = "V16.0";
inline constexpr std::string_view IdWebAddress = "https://qimtra.example/";
inline constexpr std::string_view IdModuleName = "QimTra";

}  // namespace qimtra

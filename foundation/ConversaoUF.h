// The 27 federal units in their fixed order, abbreviation and numeric code side by side; the
// state helpers and the component settings index into these.
#pragma once

#include <array>
#include <string_view>

namespace kivConversao {

inline constexpr std::array<std::string_view, 27> UFAbbreviations = {
    "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
    "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

inline constexpr std::array<int, 27> UFNumericCodes = {
    12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15,
    25, 41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17};

}  // namespace kivConversao

/*
 * Finds a municipality's name in the state's list file: the first line holding the code's digits,
 * with that code cut out and its ends trimmed.
 */
#include "foundation/MunicipalityList.h"

#include "foundation/AccessKey.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "foundation/StringList.h"

namespace kivAuxiliar {

std::string MunicipalityNameFromListFile(std::string_view pathPrefix, std::string_view state, int municipalityCode) {
  const std::string file = std::string(pathPrefix) + "MunIBGE-UF" +
                           rtl::IntToStr(UFAbbreviationToCode(state)) + ".txt";
  if (!rtl::FileExists(file)) return {};
  TStringList lines;
  lines.LoadFromFile(file);
  const std::string code = rtl::IntToStr(municipalityCode);
  for (int i = 0; i < lines.Count(); ++i) {
    if (lines[i].find(code) == std::string::npos) continue;
    // Only the first occurrence is cut, so "1234 Vila" gives "Vila"; a line holding just the code
    // trims to empty and the scan moves on to the next line.
    std::string name = rtl::Trim(rtl::StringReplace(lines[i], code, "", false));
    if (!name.empty()) return name;
  }
  return {};
}

}  // namespace kivAuxiliar

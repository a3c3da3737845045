// The municipality list files ("MunIBGE-UF" + state code + ".txt") that both document writers
// read to normalise municipality names.
#pragma once

#include <string>
#include <string_view>

namespace kivAuxiliar {

// The name that the state's list file gives the municipality code, or the empty text when the
// file or the code is not there. `pathPrefix` is used as given: it names the files' prefix,
// delimiter included, as the files have always been named.
std::string MunicipalityNameFromListFile(std::string_view pathPrefix, std::string_view state, int municipalityCode);

}  // namespace kivAuxiliar

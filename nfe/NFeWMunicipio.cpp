// The municipality, name and state an address is written with: the foreign values for an
// address abroad, and optionally the name from the state's municipality list file.
#include <string>

#include "foundation/AccessKey.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "foundation/StringList.h"
#include "nfe/NFeW.h"

namespace kivNFeW {

TEnderecoAjustado TNFeW::AdjustAddressForCountry(int cMun, std::string_view xMun, std::string_view uf,
                                                 int cPais) const {
  TEnderecoAjustado place;
  if (cPais == 1058) {
    place.cMun = cMun;
    place.xMun = xMun;
    place.UF = uf;
  } else {
    place.cMun = kivNFe::ForeignMunicipalityCode;
    place.xMun = kivNFe::ForeignMunicipalityName;
    place.UF = kivNFe::ForeignStateCode;
  }
  place.xMun = LookupMunicipalityName(place.xMun, place.UF, place.cMun);
  return place;
}

std::string TNFeW::LookupMunicipalityName(std::string_view xMun, std::string_view uf, int cMun) const {
  if (!Opcoes.NormatizarMunicipios || cMun == kivNFe::ForeignMunicipalityCode) return std::string(xMun);
  // The folder is used as given: the option names the file's prefix, delimiter included.
  const std::string fileName = Opcoes.PathArquivoMunicipios + "MunIBGE-UF" +
                               rtl::IntToStr(kivAuxiliar::UFAbbreviationToCode(uf)) + ".txt";
  if (!rtl::FileExists(fileName)) return std::string(xMun);
  TStringList lines;
  lines.LoadFromFile(fileName);
  const std::string code = rtl::IntToStr(cMun);
  for (int i = 0; i < lines.Count(); ++i) {
    if (lines[i].find(code) == std::string::npos) continue;
    const std::string name = rtl::Trim(rtl::StringReplace(lines[i], code, "", false));
    if (!name.empty()) return name;
  }
  return std::string(xMun);
}

}  // namespace kivNFeW

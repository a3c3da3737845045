// The municipality, name and state an address is written with: the foreign values for an
// address abroad, and optionally the name from the state's municipality list file.
#include <string>

#include "foundation/MunicipalityList.h"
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
  std::string name;
  if (Opcoes.NormatizarMunicipios && cMun != kivNFe::ForeignMunicipalityCode)
    name = kivAuxiliar::MunicipalityNameFromListFile(Opcoes.PathArquivoMunicipios, uf, cMun);
  return name.empty() ? std::string(xMun) : name;
}

}  // namespace kivNFeW

// The taxpayer-register query "ConsCad" (namespace morvConsCad).
#pragma once

#include <string>

#include "foundation/Gerador.h"

namespace morvConsCad {

class TConsCad {
 public:
  kivGerador::TGerador Gerador;  // the request text and its alerts (kept between calls)
  std::string UF;    // the queried state's abbreviation
  std::string IE;    // the taxpayer's state registration,
  std::string CNPJ;  // or CNPJ,
  std::string CPF;   // or CPF: the first one filled in this order is sent

  // Rewrites Gerador.ArquivoFormatoXML with the query (no identification when all three are
  // empty); true when Gerador.ListaDeAlertas is empty afterwards.
  bool GenerateXml();
};

}  // namespace morvConsCad

// The SOAP message header document "cabecMsg" (namespace morvCabecalho).
#pragma once

#include <string>

#include "foundation/Gerador.h"

namespace morvCabecalho {

class TCabecalho {
 public:
  kivGerador::TGerador Gerador;  // the document text and its alerts (kept between calls)
  std::string Versao;            // the versao attribute
  std::string VersaoDados;       // the versaoDados element ("1.04", "2.00")

  // Rewrites Gerador.ArquivoFormatoXML with the declaration and "cabecMsg"; true when
  // Gerador.ListaDeAlertas is empty afterwards.
  bool GenerateXml();
};

}  // namespace morvCabecalho

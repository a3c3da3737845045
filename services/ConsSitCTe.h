// The situation-query request "consSitCTe" (namespace morvConsSitCTe).
#pragma once

#include <string>

#include "foundation/Conversao.h"
#include "foundation/Gerador.h"

namespace morvConsSitCTe {

class TConsSitCTe {
 public:
  kivGerador::TGerador Gerador;  // the request text and its alerts (kept between calls)
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;  // environment
  std::string chCTe;             // access key; only its digits are written

  // Rewrites Gerador.ArquivoFormatoXML with the request; true when Gerador.ListaDeAlertas is
  // empty afterwards.
  bool GenerateXml();
};

}  // namespace morvConsSitCTe

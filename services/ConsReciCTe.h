// The receipt-query request "consReciCTe" (namespace morvConsReciCTe).
#pragma once

#include <string>

#include "foundation/Conversao.h"
#include "foundation/Gerador.h"

namespace morvConsReciCTe {

class TConsReciCTe {
 public:
  kivGerador::TGerador Gerador;  // the request text and its alerts (kept between calls)
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;  // environment
  std::string nRec;              // receipt number, written as given

  // Rewrites Gerador.ArquivoFormatoXML with the request; true when Gerador.ListaDeAlertas is
  // empty afterwards.
  bool GenerateXml();
};

}  // namespace morvConsReciCTe

// The service-status request "consStatServCte" (namespace morvConsStatServ).
#pragma once

#include "foundation/Conversao.h"
#include "foundation/Gerador.h"

namespace morvConsStatServ {

class TConsStatServ {
 public:
  kivGerador::TGerador Gerador;  // the request text and its alerts (kept between calls)
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;  // environment
  int cUF = 0;                   // held for the caller, never written

  // Rewrites Gerador.ArquivoFormatoXML with the request; true when Gerador.ListaDeAlertas is
  // empty afterwards.
  bool GenerateXml();
};

}  // namespace morvConsStatServ

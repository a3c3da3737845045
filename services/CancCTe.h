// The cancellation request "cancCTe" (namespace morvCancCTe).
#pragma once

#include <string>

#include "foundation/Conversao.h"
#include "foundation/Gerador.h"

namespace morvCancCTe {

class TcancCTe {
 public:
  kivGerador::TGerador Gerador;  // the request text and its alerts (kept between calls)
  std::string Chave;             // held for the caller, never written
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;  // environment
  std::string chCTe;             // access key; only its digits are written
  std::string nProt;             // authorisation protocol; only its digits are written
  std::string xJust;             // justification, as typed (prepared for XML when written)

  // Rewrites Gerador.ArquivoFormatoXML with the request (Id "ID" + the key's digits); true when
  // Gerador.ListaDeAlertas is empty afterwards.
  bool GenerateXml();
};

}  // namespace morvCancCTe

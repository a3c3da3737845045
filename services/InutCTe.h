// The number-voiding request "inutCTe" (namespace morvInutCTe).
#pragma once

#include <string>

#include "foundation/Conversao.h"
#include "foundation/Gerador.h"
#include "services/RetInutCTe.h"

namespace morvInutCTe {

class TinutCTe {
 public:
  kivGerador::TGerador Gerador;  // the request text and its alerts (kept between calls)
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;  // environment
  int cUF = 0;          // numeric state code
  int ano = 0;          // year, two digits
  std::string CNPJ;     // issuer's CNPJ (punctuation allowed; the digits are written)
  int modelo = 0;       // document model (57)
  int serie = 0;        // series
  int nCTIni = 0;       // first number of the range
  int nCTFin = 0;       // last number of the range
  std::string xJust;    // justification, as typed (prepared for XML when written)
  morvRetInutCTe::TRetInutCTe RetInutCTe;  // the reply holder

  // The request's Id, set by GenerateXml.
  const std::string& ID() const { return id_; }

  // Rewrites Gerador.ArquivoFormatoXML with the request; true when Gerador.ListaDeAlertas is
  // empty afterwards (alerts of earlier calls stay and keep it false).
  bool GenerateXml();

 private:
  std::string id_;
};

}  // namespace morvInutCTe

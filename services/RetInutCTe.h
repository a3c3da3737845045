// The number-voiding reply "retInutCTe" (namespace morvRetInutCTe).
#pragma once

#include <string>

#include "foundation/Conversao.h"
#include "foundation/DateTime.h"
#include "foundation/Leitor.h"
#include "services/MessageHelpers.h"

namespace morvRetInutCTe {

class TRetInutCTe {
 public:
  kivLeitor::TLeitor Leitor{ZemoServiceMessages::kReplyTagCase};  // the caller puts the reply into Leitor.Arquivo
  std::string Id;             // Id of the echoed request, when the text holds it
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string xJust;          // justification of the echoed request
  int cUF = 0;
  int ano = 0;
  std::string CNPJ;
  int Modelo = 0;             // "mod"
  int Serie = 0;
  int nCTIni = 0;
  int nCTFin = 0;
  TDateTime dhRecbto = 0;
  std::string nProt;

  // Reads "retInutCTe" (or, without one, "infInut"): the common fields, and the range, year,
  // CNPJ, model, series, time and protocol when cStat is 102; Id and xJust from the echoed
  // request. False when neither group is there or a value fails to convert (values read until
  // then kept).
  bool ReadXml();
};

}  // namespace morvRetInutCTe

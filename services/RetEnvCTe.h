// The batch-submission reply "retEnviCte" (namespace morvRetEnvCTe).
#pragma once

#include <string>

#include "foundation/Conversao.h"
#include "foundation/DateTime.h"
#include "foundation/Leitor.h"
#include "services/MessageHelpers.h"

namespace morvRetEnvCTe {

// The receipt of an accepted batch.
class TInfREC {
 public:
  std::string nRec;        // receipt number
  TDateTime dhRecbto = 0;  // receipt time
  int tMed = 0;            // the authority's average processing time
};

class TretEnvCTe {
 public:
  kivLeitor::TLeitor Leitor{ZemoServiceMessages::kReplyTagCase};  // the caller puts the reply into Leitor.Arquivo
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TInfREC infRec;

  // Reads "retEnviCte" with its receipt; false when absent or a value fails to convert.
  bool ReadXml();
};

}  // namespace morvRetEnvCTe

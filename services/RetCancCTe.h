// The cancellation reply, its "infCanc" group (namespace morvRetCancCTe).
#pragma once

#include <string>

#include "foundation/Conversao.h"
#include "foundation/DateTime.h"
#include "foundation/Leitor.h"
#include "services/MessageHelpers.h"

namespace morvRetCancCTe {

class TRetCancCTe {
 public:
  kivLeitor::TLeitor Leitor{ZemoServiceMessages::kReplyTagCase};  // the caller puts the reply into Leitor.Arquivo
  std::string Id;
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string chCTe;
  TDateTime dhRecbto = 0;
  std::string nProt;

  // Reads "infCanc": the common fields, and key, time and protocol when cStat is 101; false
  // when absent or a value fails to convert.
  bool ReadXml();
};

}  // namespace morvRetCancCTe

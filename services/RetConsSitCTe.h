// The situation-query reply "retConsSitCTe" (namespace morvRetConsSitCTe): the document's
// authorisation protocol, its cancellation and the events registered for it.
#pragma once

#include <string>

#include "cte/ProcCTe.h"
#include "foundation/Conversao.h"
#include "foundation/Leitor.h"
#include "services/MessageHelpers.h"
#include "services/RetCancCTe.h"
#include "services/RetEventoCTe.h"

namespace morvRetConsSitCTe {

class TRetConsSitCTe {
 public:
  kivLeitor::TLeitor Leitor{ZemoServiceMessages::kReplyTagCase};  // the caller puts the reply into Leitor.Arquivo
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string chCTe;                         // the key of the protocol or the cancellation read
  morvProcCTe::TProcCTe protCTe;             // the authorisation protocol
  morvRetCancCTe::TRetCancCTe retCancCTe;    // the cancellation
  // One event reply per "procEventoCTe"; always there (empty until a read finds events) and
  // refilled by every read.
  morvRetEventoCTe::TRetEventoCTeCollection procEventoCTe;

  // Resets cStat, protCTe.cStat and retCancCTe.cStat to 0, then reads "retConsSitCTe": the
  // common fields, the protocol when cStat is 100 or 101, the cancellation when it is 101, and
  // the events. False when the group is absent or a value fails to convert (values read until
  // then kept).
  bool ReadXml();
};

}  // namespace morvRetConsSitCTe

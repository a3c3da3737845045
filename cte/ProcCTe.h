// TProcCTe: the authorisation protocol of one CT-e as plain data. Its users read and write the
// fields directly; nothing here checks them.
#pragma once

#include <string>

#include "foundation/Conversao.h"
#include "foundation/DateTime.h"

namespace morvProcCTe {

class TProcCTe {
 public:
  std::string PathCTe;             // path of the CT-e XML file
  std::string PathRetConsReciCTe;  // path of a saved batch-result response
  std::string PathRetConsSitCTe;   // path of a saved situation-query response
  kivConversao::TkivTipoAmbiente tpAmb{};  // environment of the protocol
  std::string verAplic;            // application version of the authority
  std::string chCTe;               // 44-digit access key
  TDateTime dhRecbto = 0;          // receipt date and time
  std::string nProt;               // protocol number
  std::string digVal;              // digest value
  int cStat = 0;                   // status code
  std::string xMotivo;             // status reason
  std::string Id;                  // Id attribute of infProt
};

}  // namespace morvProcCTe

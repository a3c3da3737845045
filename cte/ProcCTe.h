// TProcCTe: the authorisation protocol of one CT-e. The protocol fields are plain data that their
// users read and write directly; nothing here checks them. The generator receives the authorised
// document built from them and its alerts.
#pragma once

#include <string>

#include "foundation/Conversao.h"
#include "foundation/DateTime.h"
#include "foundation/Gerador.h"

namespace morvProcCTe {

class TProcCTe {
 public:
  kivGerador::TGerador Gerador;    // receives the built document and the alerts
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

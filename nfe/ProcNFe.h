// TProcNFe: the authority's processing protocol of an NF-e. A filled protocol number makes the
// writer produce the authorised form (nfeProc) with this protocol beside the document.
#pragma once

#include <string>

#include "foundation/Conversao.h"
#include "foundation/DateTime.h"

namespace kivProcNFe {

class TProcNFe {
 public:
  kivConversao::TkivSchema Schema{};       // schema family (kept for callers; unused here)
  std::string PathNFe;                     // path of the document file (unused here)
  std::string PathRetConsReciNFe;          // path of the batch-result reply (unused here)
  std::string PathRetConsSitNFe;           // path of the situation-query reply (unused here)
  kivConversao::TkivTipoAmbiente tpAmb{};  // environment of the authorisation
  std::string verAplic;                    // version of the authority's application
  std::string chNFe;                       // access key
  TDateTime dhRecbto = 0;                  // receipt date and time
  std::string nProt;                       // protocol number; empty means not authorised
  std::string digVal;                      // digest value
  int cStat = 0;                           // status code
  std::string xMotivo;                     // status text
  std::string Versao;                      // protocol version text (unused here)
};

}  // namespace kivProcNFe

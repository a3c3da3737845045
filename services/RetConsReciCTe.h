// The batch-result reply "retConsReciCTe" with one protocol per document (namespace
// morvRetConsReciCTe).
#pragma once

#include <string>

#include "foundation/Collection.h"
#include "foundation/Conversao.h"
#include "foundation/DateTime.h"
#include "foundation/Leitor.h"
#include "services/MessageHelpers.h"

namespace morvRetConsReciCTe {

// The protocol of one document of the batch.
class TProtCTeCollectionItem {
 public:
  std::string Id;
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string chCTe;
  std::string nProt;
  std::string digVal;
  TDateTime dhRecbto = 0;
};
using TProtCTeCollection = TCollection<TProtCTeCollectionItem>;

class TRetConsReciCTe {
 public:
  kivLeitor::TLeitor Leitor{ZemoServiceMessages::kReplyTagCase};  // the caller puts the reply into Leitor.Arquivo
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string versao;  // never read
  std::string nRec;
  TProtCTeCollection ProtCTe;  // assigning copies the items

  // Reads "retConsReciCTe": the common fields and, when cStat is 104, one protocol per
  // "infProt", each appended to ProtCTe; one empty protocol is appended when none was read.
  // False when the group is absent or a value fails to convert.
  bool ReadXml();
};

}  // namespace morvRetConsReciCTe

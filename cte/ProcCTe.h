// TProcCTe: the authorisation protocol of one CT-e. The protocol fields are plain data that their
// users read and write directly; nothing here checks them. The same class builds the authorised
// document "cteProc" from a saved CT-e and a protocol (from a saved reply or from its own
// fields); the generator receives that document and its alerts.
#pragma once

#include <string>
#include <string_view>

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

  // Builds "cteProc" from the CT-e file PathCTe and the protocol of the batch-result reply
  // PathRetConsReciCTe, or of the situation reply PathRetConsSitCTe, or, with neither, of the
  // fields above. True, with the document in Gerador.ArquivoFormatoXML, when no alert is listed
  // (alerts of earlier runs stay, except that a protocol found in a batch-result reply drops
  // them); otherwise nothing is written. Sets chCTe from the file, and nProt from a batch-result
  // reply. Raises the file error of a file that exists but cannot be read.
  bool GenerateXml();
};

// "<tag>" + the text between the first "<tag>" and the next "</tag>" of `text` + "</tag>"; the
// element is always there, empty when either tag is missing. Markup inside the copied text is
// escaped (character references are kept), so the element stays one element.
std::string ExtractTagElement(std::string_view tag, std::string_view text);

}  // namespace morvProcCTe

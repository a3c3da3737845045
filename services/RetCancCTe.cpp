/*
 * Reads the cancellation reply in Leitor.Arquivo into the fields: infCanc's common fields always,
 * and key, receipt time and protocol only on cStat 101.
 */
#include "services/RetCancCTe.h"

#include "services/MessageHelpers.h"

namespace morvRetCancCTe {

using namespace ZemoServiceMessages;

bool TRetCancCTe::ReadXml() {
  try {
    if (Leitor.ExtractGroup(1, "infCanc").empty()) return false;
    Id = Leitor.ReadAttribute("Id=");
    tpAmb = ReadEnvironment(Leitor);
    verAplic = ReadText(Leitor, "verAplic");
    cStat = ReadInteger(Leitor, "cStat");
    xMotivo = ReadText(Leitor, "xMotivo");
    cUF = ReadInteger(Leitor, "cUF");
    if (cStat == 101) {  // cancelled
      chCTe = ReadText(Leitor, "chCTe");
      dhRecbto = ReadDateTime(Leitor, "dhRecbto");
      nProt = ReadText(Leitor, "nProt");
    }
    return true;
  } catch (const std::exception&) {
    // Fields assigned before a conversion that throws keep their new values.
    return false;
  }
}

}  // namespace morvRetCancCTe

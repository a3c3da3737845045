/*
 * Parses a batch-result reply, which the caller has put in Leitor.Arquivo, into the common fields
 * and the ProtCTe collection. It uses the shared Read helpers on whatever group Leitor currently
 * holds, and turns any conversion exception into false.
 */
#include "services/RetConsReciCTe.h"

#include "services/MessageHelpers.h"

namespace morvRetConsReciCTe {

using namespace ZemoServiceMessages;

bool TRetConsReciCTe::ReadXml() {
  try {
    if (Leitor.ExtractGroup(1, "retConsReciCTe").empty()) return false;
    // Once the root group is confirmed, Grupo is set back to the whole reply, so the common fields
    // are looked up in the full text rather than only in the extracted group.
    Leitor.Grupo = Leitor.Arquivo;
    tpAmb = ReadEnvironment(Leitor);
    verAplic = ReadText(Leitor, "verAplic");
    nRec = ReadText(Leitor, "nRec");
    cStat = ReadInteger(Leitor, "cStat");
    xMotivo = ReadText(Leitor, "xMotivo");
    cUF = ReadInteger(Leitor, "cUF");
    int read = 0;
    if (cStat == 104) {  // batch processed
      // n is the 1-based occurrence of "infProt"; the loop stops at the first missing one, and
      // read counts the items added.
      for (int n = 1; !Leitor.ExtractGroup(1, "infProt", "", n).empty(); ++n, ++read) {
        // Each protocol fills the item it adds, so a second read never rewrites earlier ones.
        TProtCTeCollectionItem& item = ProtCTe.Add();
        item.Id = Leitor.ReadAttribute("Id=");
        item.tpAmb = ReadEnvironment(Leitor);
        item.verAplic = ReadText(Leitor, "verAplic");
        item.chCTe = ReadText(Leitor, "chCTe");
        item.dhRecbto = ReadDateTime(Leitor, "dhRecbto");
        item.nProt = ReadText(Leitor, "nProt");
        item.digVal = ReadText(Leitor, "digVal");
        item.cStat = ReadInteger(Leitor, "cStat");
        item.xMotivo = ReadText(Leitor, "xMotivo");
      }
    }
    // When cStat is not 104 or no "infProt" was found, one default item is appended, so ProtCTe
    // gains an entry even then.
    if (read == 0) ProtCTe.Add();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace morvRetConsReciCTe

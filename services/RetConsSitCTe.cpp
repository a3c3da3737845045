/*
 * Parses a situation-query reply from Leitor.Arquivo in a fixed order: the common fields, then the
 * protocol and the cancellation as cStat allows, then the events. Each "procEventoCTe" group is
 * handed to a nested TRetEventoCTe, which reads its own copy of the text through its own Leitor.
 */
#include "services/RetConsSitCTe.h"

#include "services/MessageHelpers.h"

namespace morvRetConsSitCTe {

using namespace ZemoServiceMessages;

bool TRetConsSitCTe::ReadXml() {
  try {
    // Zeroing these three codes before anything can return lets a caller tell from them which
    // parts this read filled, even after an early false.
    cStat = 0;
    protCTe.cStat = 0;
    retCancCTe.cStat = 0;
    if (Leitor.ExtractGroup(1, "retConsSitCTe").empty()) return false;
    tpAmb = ReadEnvironment(Leitor);
    verAplic = ReadText(Leitor, "verAplic");
    cStat = ReadInteger(Leitor, "cStat");
    xMotivo = ReadText(Leitor, "xMotivo");
    cUF = ReadInteger(Leitor, "cUF");
    if (cStat == 100 || cStat == 101) {  // authorised, or authorised and cancelled
      // Either a "protCTe" or a bare "infProt" at level 2 is accepted. Because || short-circuits,
      // "infProt" is tried only when "protCTe" is missing.
      if (!Leitor.ExtractGroup(2, "protCTe").empty() || !Leitor.ExtractGroup(2, "infProt").empty()) {
        protCTe.Id = Leitor.ReadAttribute("Id=");
        protCTe.tpAmb = ReadEnvironment(Leitor);
        protCTe.verAplic = ReadText(Leitor, "verAplic");
        protCTe.chCTe = ReadText(Leitor, "chCTe");
        protCTe.dhRecbto = ReadDateTime(Leitor, "dhRecbto");
        protCTe.nProt = ReadText(Leitor, "nProt");
        protCTe.digVal = ReadText(Leitor, "digVal");
        protCTe.cStat = ReadInteger(Leitor, "cStat");
        protCTe.xMotivo = ReadText(Leitor, "xMotivo");
        // When cStat is 101 and a cancellation is read below, this key is overwritten by the
        // cancellation's key.
        chCTe = protCTe.chCTe;
      }
    }
    if (cStat == 101 && !Leitor.ExtractGroup(2, "infCanc").empty()) {
      retCancCTe.Id = Leitor.ReadAttribute("Id=");
      retCancCTe.tpAmb = ReadEnvironment(Leitor);
      retCancCTe.verAplic = ReadText(Leitor, "verAplic");
      retCancCTe.cStat = ReadInteger(Leitor, "cStat");
      retCancCTe.xMotivo = ReadText(Leitor, "xMotivo");
      retCancCTe.cUF = ReadInteger(Leitor, "cUF");
      retCancCTe.chCTe = ReadText(Leitor, "chCTe");
      retCancCTe.dhRecbto = ReadDateTime(Leitor, "dhRecbto");
      retCancCTe.nProt = ReadText(Leitor, "nProt");
      chCTe = retCancCTe.chCTe;
    }
    // The list is emptied on every read, so events from an earlier reply never stay next to the
    // new ones.
    procEventoCTe.Clear();
    for (int n = 1;; ++n) {
      const std::string group = Leitor.ExtractGroup(1, "procEventoCTe", "", n);
      if (group.empty()) break;
      morvRetEventoCTe::TRetEventoCTe& event = procEventoCTe.Add().RetEventoCTe;
      event.Leitor.Arquivo = group;
      event.XML = group;
      // The nested read's result is not checked. An event reply without a result group still stays
      // in the list, with what it managed to read.
      event.ReadXml();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace morvRetConsSitCTe

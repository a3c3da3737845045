// Reading a voiding reply, alone or saved after the request it answers.
#include "services/RetInutCTe.h"

#include "services/MessageHelpers.h"

namespace morvRetInutCTe {

using namespace ZemoServiceMessages;

bool TRetInutCTe::ReadXml() {
  try {
    if (!Leitor.ExtractGroup(1, "inutCTe").empty()) Id = Leitor.ReadAttribute("Id=");
    if (Leitor.ExtractGroup(1, "retInutCTe").empty() && Leitor.ExtractGroup(1, "infInut").empty()) return false;
    tpAmb = ReadEnvironment(Leitor);
    verAplic = ReadText(Leitor, "verAplic");
    cStat = ReadInteger(Leitor, "cStat");
    xMotivo = ReadText(Leitor, "xMotivo");
    cUF = ReadInteger(Leitor, "cUF");
    if (cStat == 102) {  // voided: the reply repeats the range
      ano = ReadInteger(Leitor, "ano");
      CNPJ = ReadText(Leitor, "CNPJ");
      Modelo = ReadInteger(Leitor, "mod");
      Serie = ReadInteger(Leitor, "serie");
      nCTIni = ReadInteger(Leitor, "nCTIni");
      nCTFin = ReadInteger(Leitor, "nCTFin");
      dhRecbto = ReadDateTime(Leitor, "dhRecbto");
      nProt = ReadText(Leitor, "nProt");
    }
    // The first "infInut" of a saved request-and-reply file is the request's, which alone
    // carries the justification.
    if (!Leitor.ExtractGroup(1, "infInut").empty()) xJust = ReadText(Leitor, "xJust");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace morvRetInutCTe

/*
 * Parses a service-status reply from Leitor.Arquivo into the status fields, including the average
 * time and the expected return; a conversion exception becomes false.
 */
#include "services/RetConsStatServ.h"

#include "services/MessageHelpers.h"

namespace morvRetConsStatServ {

using namespace ZemoServiceMessages;

bool TRetConsStatServ::ReadXml() {
  try {
    Leitor.Grupo = Leitor.Arquivo;
    // Without this root tag the method returns before any status field is touched; only
    // Leitor.Grupo has changed.
    if (Leitor.ExtractGroup(1, "retConsStatServCte").empty()) return false;
    tpAmb = ReadEnvironment(Leitor);
    verAplic = ReadText(Leitor, "verAplic");
    cStat = ReadInteger(Leitor, "cStat");
    xMotivo = ReadText(Leitor, "xMotivo");
    cUF = ReadInteger(Leitor, "cUF");
    dhRecbto = ReadDateTime(Leitor, "dhRecbto");
    tMed = ReadInteger(Leitor, "tMed");
    dhRetorno = ReadDateTime(Leitor, "dhRetorno");
    xObs = ReadText(Leitor, "xObs");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace morvRetConsStatServ

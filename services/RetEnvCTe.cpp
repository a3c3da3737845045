/*
 * Parses a batch-submission reply from Leitor.Arquivo: the common fields, and into infRec the
 * receipt number, time and average time. A conversion exception becomes false.
 */
#include "services/RetEnvCTe.h"

#include "services/MessageHelpers.h"

namespace morvRetEnvCTe {

using namespace ZemoServiceMessages;

bool TretEnvCTe::ReadXml() {
  try {
    Leitor.Grupo = Leitor.Arquivo;
    if (Leitor.ExtractGroup(1, "retEnviCte").empty()) return false;
    tpAmb = ReadEnvironment(Leitor);
    cUF = ReadInteger(Leitor, "cUF");
    verAplic = ReadText(Leitor, "verAplic");
    cStat = ReadInteger(Leitor, "cStat");
    xMotivo = ReadText(Leitor, "xMotivo");
    // The receipt fields are read whatever cStat says.
    infRec.nRec = ReadText(Leitor, "nRec");
    infRec.dhRecbto = ReadDateTime(Leitor, "dhRecbto");
    infRec.tMed = ReadInteger(Leitor, "tMed");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace morvRetEnvCTe

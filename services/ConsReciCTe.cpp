/*
 * Writes the consReciCTe receipt query, the environment as its code and the receipt number as
 * exactly 15 digits under a version 1.04 root, and returns true only when no alert was raised.
 */
#include "services/ConsReciCTe.h"

#include "cte/CTeW.h"
#include "services/MessageHelpers.h"

namespace morvConsReciCTe {

using kivGerador::fkDigits;
using kivGerador::fkString;

bool TConsReciCTe::GenerateXml() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.WriteGroup(ZemoServiceMessages::RootGroup("consReciCTe", morvCTeW::CTeNamespace, "1.04"));
  Gerador.WriteField(fkString, "BP03", "tpAmb", 1, 1, 1, kivConversao::EnvironmentToCode(tpAmb), "Identificação do Ambiente");
  Gerador.WriteField(fkDigits, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
  Gerador.WriteGroup("/consReciCTe");
  return Gerador.ListaDeAlertas.Count() == 0;
}

}  // namespace morvConsReciCTe

/*
 * Writes the SOAP header "cabecMsg". Each call clears the text, writes the declaration, opens the
 * root with the namespace and Versao, writes versaoDados and closes the root. It succeeds only
 * when the generator holds no alerts.
 */
#include "services/Cabecalho.h"

#include "nfe/NFeW.h"
#include "services/MessageHelpers.h"

namespace morvCabecalho {

using kivGerador::fkString;

bool TCabecalho::GenerateXml() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.WriteGroup("?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?", "", false);
  Gerador.WriteGroup(ZemoServiceMessages::RootGroup("cabecMsg", kivNFeW::NFeNamespace, Versao));
  // The versions sent are four characters ("1.04", "2.00").
  Gerador.WriteField(fkString, "FP03", "versaoDados", 1, 4, 1, VersaoDados, "Versão do Processo de emissão da NF-e");
  Gerador.WriteGroup("/cabecMsg");
  return Gerador.ListaDeAlertas.Count() == 0;
}

}  // namespace morvCabecalho

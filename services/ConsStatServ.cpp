/*
 * Writes the consStatServCte status query with only the environment code and the fixed service
 * text STATUS; cUF is never written.
 */
#include "services/ConsStatServ.h"

#include "cte/CTeW.h"
#include "services/MessageHelpers.h"

namespace morvConsStatServ {

using kivGerador::fkString;

bool TConsStatServ::GenerateXml() {
  // Only the text is reset; alerts left by earlier calls still make the result false.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.WriteGroup(ZemoServiceMessages::RootGroup("consStatServCte", morvCTeW::CTeNamespace, "1.04"));
  Gerador.WriteField(fkString, "FP03", "tpAmb", 1, 1, 1, kivConversao::EnvironmentToCode(tpAmb), "Identificação do Ambiente");
  Gerador.WriteField(fkString, "FP04", "xServ", 6, 6, 1, "STATUS", "Descrição do serviço");
  Gerador.WriteGroup("/consStatServCte");
  return Gerador.ListaDeAlertas.Count() == 0;
}

}  // namespace morvConsStatServ

/*
 * Writes the consSitCTe situation query for one access key: the environment code, the fixed
 * service text CONSULTAR and the key's digits. The key is then checked, and it stays in the text
 * even when the check fails.
 */
#include "services/ConsSitCTe.h"

#include "cte/CTeW.h"
#include "foundation/AccessKey.h"
#include "foundation/Util.h"
#include "services/MessageHelpers.h"

namespace morvConsSitCTe {

using kivGerador::fkDigits;
using kivGerador::fkString;

bool TConsSitCTe::GenerateXml() {
  const std::string key = ZemoUtil::OnlyDigits(chCTe);
  // Only the text is reset; alerts left in ListaDeAlertas by earlier calls remain and keep the
  // result false.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.WriteGroup(ZemoServiceMessages::RootGroup("consSitCTe", morvCTeW::CTeNamespace, "1.04"));
  Gerador.WriteField(fkString, "EP03", "tpAmb", 1, 1, 1, kivConversao::EnvironmentToCode(tpAmb), "Identificação do Ambiente");
  Gerador.WriteField(fkString, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
  Gerador.WriteField(fkDigits, "EP05", "chCTe", 44, 44, 1, key, "Chave do CTe");
  if (!kivAuxiliar::ValidateAccessKey("CTe" + key)) Gerador.AddAlert("EP05", "chCTe", "", "Chave do CTe inválida");
  Gerador.WriteGroup("/consSitCTe");
  return Gerador.ListaDeAlertas.Count() == 0;
}

}  // namespace morvConsSitCTe

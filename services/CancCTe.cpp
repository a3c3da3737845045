#include "services/CancCTe.h"

#include "cte/CTeW.h"
#include "foundation/AccessKey.h"
#include "foundation/Util.h"
#include "services/MessageHelpers.h"

namespace morvCancCTe {

using kivGerador::fkDigits;
using kivGerador::fkString;
using ZemoServiceMessages::Quoted;
using ZemoServiceMessages::RootGroup;

bool TcancCTe::GenerateXml() {
  const std::string key = ZemoUtil::OnlyDigits(chCTe);
  Gerador.ArquivoFormatoXML.clear();
  Gerador.WriteGroup(RootGroup("cancCTe", morvCTeW::CTeNamespace, "1.04"));
  Gerador.WriteGroup("infCanc " + Quoted("Id", "ID" + key));
  Gerador.WriteField(fkString, "CP05", "tpAmb", 1, 1, 1, kivConversao::EnvironmentToCode(tpAmb), "Identificação do Ambiente");
  Gerador.WriteField(fkString, "CP06", "xServ", 8, 8, 1, "CANCELAR", "Descrição do serviço");
  Gerador.WriteField(fkDigits, "CP07", "chCTe", 44, 44, 1, key, "Chave do CTe");
  if (!kivAuxiliar::ValidateAccessKey("CTe" + key)) Gerador.AddAlert("CP07", "chCTe", "", "Chave do CTe inválida");
  Gerador.WriteField(fkDigits, "CP08", "nProt", 15, 15, 1, ZemoUtil::OnlyDigits(nProt), "Numero do protocolo");
  // Raw text: the generator prepares it (accents, blanks, escapes) exactly once and checks the
  // size of what it writes, so a justification whose blank runs collapse below 15 is refused.
  Gerador.WriteField(fkString, "CP09", "xJust", 15, 255, 1, xJust, "Justificativa");
  Gerador.WriteGroup("/infCanc");
  Gerador.WriteGroup("/cancCTe");
  return Gerador.ListaDeAlertas.Count() == 0;
}

}  // namespace morvCancCTe

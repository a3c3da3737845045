#include "services/InutCTe.h"

#include "cte/CTeW.h"
#include "foundation/AccessKey.h"
#include "foundation/DocumentChecks.h"
#include "foundation/Util.h"
#include "services/MessageHelpers.h"

namespace morvInutCTe {

using kivGerador::fkInteger;
using kivGerador::fkString;
using ZemoServiceMessages::Quoted;
using ZemoServiceMessages::RootGroup;
using ZemoUtil::IntToZeroPadded;

bool TinutCTe::GenerateXml() {
  // The year is not part of the Id; a 14-digit CNPJ gives 41 characters.
  id_ = "ID" + IntToZeroPadded(cUF, 2) + ZemoUtil::OnlyDigits(CNPJ) + IntToZeroPadded(modelo, 2) +
        IntToZeroPadded(serie, 3) + IntToZeroPadded(nCTIni, 9) + IntToZeroPadded(nCTFin, 9);
  Gerador.ArquivoFormatoXML.clear();
  Gerador.WriteGroup(RootGroup("inutCTe", morvCTeW::CTeNamespace, "1.04"));
  Gerador.WriteGroup("infInut " + Quoted("Id", id_));
  if (id_.size() < 39) Gerador.AddAlert("DP04", "ID", "", "ID de inutilização inválido");
  Gerador.WriteField(fkString, "DP05", "tpAmb", 1, 1, 1, kivConversao::EnvironmentToCode(tpAmb), "Identificação do Ambiente");
  Gerador.WriteField(fkString, "DP06", "xServ", 10, 10, 1, "INUTILIZAR", "Descrição do serviço");
  Gerador.WriteField(fkInteger, "DP07", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  if (!kivAuxiliar::IsValidUFCode(cUF))
    Gerador.AddAlert("DP07", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
  Gerador.WriteField(fkInteger, "DP08", "ano", 2, 2, 1, ano, "Ano");
  Gerador.WriteField(fkString, "DP09", "CNPJ", 14, 14, 1, ZemoUtil::OnlyDigits(CNPJ), "CNPJ(MF)");
  // Checked as given: a punctuated CNPJ is refused although its digits are written.
  if (!kivAuxiliar::ValidateCnpj(CNPJ)) Gerador.AddAlert("DP09", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
  Gerador.WriteField(fkInteger, "DP10", "mod", 2, 2, 1, modelo, "Modelo");
  Gerador.WriteField(fkInteger, "DP11", "serie", 1, 3, 1, serie, "Série do Documento Fiscal");
  Gerador.WriteField(fkInteger, "DP12", "nCTIni", 1, 9, 1, nCTIni, "Numero inicial");
  Gerador.WriteField(fkInteger, "DP13", "nCTFin", 1, 9, 1, nCTFin, "Numero final");
  if (nCTIni > nCTFin)
    Gerador.AddAlert("DP13", "nCTFin", "Numero final", "O numero final não pode ser menor que o inicial");
  // Raw text: the generator prepares it (accents, blanks, escapes) exactly once and checks the
  // size of what it writes, so a justification whose blank runs collapse below 15 is refused.
  Gerador.WriteField(fkString, "CP14", "xJust", 15, 255, 1, xJust, "Justificativa");
  Gerador.WriteGroup("/infInut");
  Gerador.WriteGroup("/inutCTe");
  return Gerador.ListaDeAlertas.Count() == 0;
}

}  // namespace morvInutCTe

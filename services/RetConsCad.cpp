/*
 * Reads the registration-lookup reply in Leitor.Arquivo: the infCons group's own fields, then each
 * infCad record into a new InfCad item in document order; a conversion that throws returns false.
 */
#include "services/RetConsCad.h"

#include "services/MessageHelpers.h"

namespace morvRetConsCad {

using namespace ZemoServiceMessages;

bool TRetConsCad::ReadXml() {
  try {
    if (Leitor.ExtractGroup(1, "infCons").empty()) return false;
    verAplic = ReadText(Leitor, "verAplic");
    cStat = ReadInteger(Leitor, "cStat");
    xMotivo = ReadText(Leitor, "xMotivo");
    UF = ReadText(Leitor, "UF");
    IE = ReadText(Leitor, "IE");
    CNPJ = ReadText(Leitor, "CNPJ");
    CPF = ReadText(Leitor, "CPF");
    dhCons = ReadDateTime(Leitor, "dhCons");
    cUF = ReadInteger(Leitor, "cUF");
    int read = 0;
    // n counts infCad occurrences from 1; the first n that extracts nothing ends the loop, and
    // read ends equal to the number of records taken.
    for (int n = 1; !Leitor.ExtractGroup(2, "infCad", "", n).empty(); ++n, ++read) {
      // Each record fills the item it adds, so a second read never rewrites earlier ones.
      TInfCadCollectionItem& item = InfCad.Add();
      item.IE = ReadText(Leitor, "IE");
      item.CNPJ = ReadText(Leitor, "CNPJ");
      item.CPF = ReadText(Leitor, "CPF");
      item.UF = ReadText(Leitor, "UF");
      item.cSit = ReadInteger(Leitor, "cSit");
      item.indCredNFe = ReadInteger(Leitor, "indCredNFe");
      item.indCredCTe = ReadInteger(Leitor, "indCredCTe");
      item.xNome = ReadText(Leitor, "xNome");
      item.xFant = ReadText(Leitor, "xFant");
      item.xRegApur = ReadText(Leitor, "xRegApur");
      item.CNAE = ReadInteger(Leitor, "CNAE");
      item.dIniAtiv = ReadDate(Leitor, "dIniAtiv");
      item.dUltSit = ReadDate(Leitor, "dUltSit");
      item.dBaixa = ReadDate(Leitor, "dBaixa");
      item.IEUnica = ReadText(Leitor, "IEUnica");
      item.IEAtual = ReadText(Leitor, "IEAtual");
      item.xLgr = ReadText(Leitor, "xLgr");
      item.nro = ReadText(Leitor, "nro");
      item.xCpl = ReadText(Leitor, "xCpl");
      item.xBairro = ReadText(Leitor, "xBairro");
      item.cMun = ReadInteger(Leitor, "cMun");
      item.xMun = ReadText(Leitor, "xMun");
      item.CEP = ReadInteger(Leitor, "CEP");
    }
    // With no record, InfCad still gains one item: a reply without infCad gives one item of empty
    // text, zero numbers and zero dates.
    if (read == 0) InfCad.Add();
    return true;
  } catch (const std::exception&) {
    // Items added before the failing conversion stay in InfCad.
    return false;
  }
}

}  // namespace morvRetConsCad

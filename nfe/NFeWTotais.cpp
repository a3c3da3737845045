// The groups that close the document after the items: totals, transport, billing, payments,
// additional information, export, purchase and sugar-cane supply. Optional groups are written
// only when one of their values is filled (a text not blank, an amount above zero, a collection
// with an item); repeated groups beyond their maximum are written whole and said once.
#include <string>

#include "foundation/AccessKey.h"
#include "foundation/DocumentChecks.h"
#include "foundation/Rtl.h"
#include "foundation/StateRegistration.h"
#include "foundation/Util.h"
#include "foundation/XmlText.h"
#include "nfe/NFeW.h"

namespace kivNFeW {

using namespace kivConversao;
using namespace kivGerador;
using kivGerador::TFieldValue;

namespace {

// Alert text for any value that fails its validator; Check below is its only user.
constexpr std::string_view kInvalid = "Conteúdo inválido";
// Country code passed to WriteCnpjCpfField for the carrier's document, the same value
// AdjustAddressForCountry tests to keep a domestic address as given.
constexpr int kBrazil = 1058;
// Shared by vServ of ISSQNtot and vServ of retTransp, so the two alerts read alike.
constexpr std::string_view kServiceDescription =
    "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço";

// Only counts, never truncates: with 6 trailers and a maximum of 5 one alert ending "Máximo 5" is
// added and the loop still writes all 6.
void CheckOccurrences(TGerador& gerador, int count, int maximum, std::string_view id, std::string_view tag,
                      std::string_view description) {
  // Equal to the maximum passes; only a count above it alerts.
  if (count > maximum)
    gerador.AddAlert(id, tag, description,
                     "Número de ocorrências maior que o máximo permitido - Máximo " + rtl::IntToStr(maximum));
}

// Records the alert under the field's id and tag; nothing already written is undone.
void Check(TGerador& gerador, bool ok, std::string_view id, std::string_view tag, std::string_view description) {
  if (!ok) gerador.AddAlert(id, tag, description, kInvalid);
}

// Blank-only text counts as empty: "   " trims to "" and gives false, so such a field alone does
// not make its group.
bool Filled(std::string_view text) { return !rtl::Trim(text).empty(); }
// Greater than a default-constructed Currency; an amount that equals it does not make a group.
bool Positive(const Currency& value) { return value > Currency(); }

// A free-text attribute value: escaped, and its bytes treated as element texts are (accents
// folded by the same option), but kept whole: no trimming and no collapsing of blanks.
std::string AttributeText(std::string_view text, bool foldAccents) {
  // Built one byte at a time so PrepareXmlText sees no neighbouring blanks to trim or collapse.
  std::string out;
  for (char c : text) {
    // The same preparation element texts get, with the accent option of the caller.
    const std::string prepared = kivAuxiliar::PrepareXmlText(false, std::string_view(&c, 1), foldAccents);
    // A byte that prepares to nothing is put back as one space; with "a  b" each blank would
    // otherwise be dropped, and here both survive.
    out += prepared.empty() ? std::string(" ") : prepared;
  }
  return out;
}

// Checks of the free-field name of obsCont and obsFisco, which the attribute itself escapes.
void CheckFieldName(TGerador& gerador, std::string_view xCampo, std::string_view id) {
  // Both limits are taken on the trimmed name, in bytes: "  Pedido  " is 6 and passes; a 21-byte
  // name gets the size alert and not the empty one.
  const std::string name = rtl::Trim(xCampo);
  // The two alerts exclude each other, so a name draws at most one.
  if (name.size() > 20)
    gerador.AddAlert(id, "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
  else if (name.empty())
    gerador.AddAlert(id, "xCampo", "Identificação do Campo", "Nenhum valor informado");
}

}  // namespace

// ---- total ----------------------------------------------------------------------------------

void TNFeW::WriteTotal() {
  // Subgroups follow the layout order W02, W17, W23; the last two write nothing when all their
  // amounts are empty.
  Gerador.WriteGroup("total", "W01", true);
  WriteICMSTot();
  WriteISSQNtot();
  WriteRetTrib();
  Gerador.WriteGroup("/total", "", true);
}

void TNFeW::WriteICMSTot() {
  // Read-only view of the model; the totals are written as held, not summed from the items here.
  const kivNFe::TICMSTot& tot = NFe.Total.ICMSTot;
  Gerador.WriteGroup("ICMSTot", "W02", true);
  Gerador.WriteField(fkDecimal2, "W03", "vBC", 1, 15, 1, tot.vBC, "Valor da BC do ICMS");
  Gerador.WriteField(fkDecimal2, "W04", "vICMS", 1, 15, 1, tot.vICMS, "Valor do ICMS");
  // Only layouts from 3.10 on have the desoneration total between vICMS and vBCST.
  if (NFe.infNFe.Versao() >= 3.1)
    Gerador.WriteField(fkDecimal2, "W04a", "vICMSDeson", 1, 15, 1, tot.vICMSDeson, "Valor do ICMS Desoneração");
  Gerador.WriteField(fkDecimal2, "W05", "vBCST", 1, 15, 1, tot.vBCST, "Valor da BC do ICMS ST");
  Gerador.WriteField(fkDecimal2, "W06", "vST", 1, 15, 1, tot.vST, "Valor TOTAL Icms substituição Tributária");
  Gerador.WriteField(fkDecimal2, "W07", "vProd", 1, 15, 1, tot.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  Gerador.WriteField(fkDecimal2, "W08", "vFrete", 1, 15, 1, tot.vFrete, "Valor Total do Frete");
  Gerador.WriteField(fkDecimal2, "W09", "vSeg", 1, 15, 1, tot.vSeg, "Valor Total do Seguro");
  Gerador.WriteField(fkDecimal2, "W10", "vDesc", 1, 15, 1, tot.vDesc, "Valor do desconto");
  Gerador.WriteField(fkDecimal2, "W11", "vII", 1, 15, 1, tot.vII, "Valor do Imposto de Importação");
  Gerador.WriteField(fkDecimal2, "W12", "vIPI", 1, 15, 1, tot.vIPI, "Valor do Imposto sobre Produtos Industrializados");
  Gerador.WriteField(fkDecimal2, "W13", "vPIS", 1, 15, 1, tot.vPIS, "Valor do PIS");
  Gerador.WriteField(fkDecimal2, "W14", "vCOFINS", 1, 15, 1, tot.vCOFINS, "Valor do COFINS");
  Gerador.WriteField(fkDecimal2, "W15", "vOutro", 1, 15, 1, tot.vOutro, "Outras Despesas Acessórias");
  Gerador.WriteField(fkDecimal2, "W16", "vNF", 1, 15, 1, tot.vNF, "Valor Total da NF-e");
  // The one optional field of the group; every other total is mandatory and is written even when
  // zero.
  Gerador.WriteField(fkDecimal2, "W16a", "vTotTrib", 1, 15, 0, tot.vTotTrib, "Valor Aproximado Total de Tributos");
  Gerador.WriteGroup("/ICMSTot", "", true);
}

void TNFeW::WriteISSQNtot() {
  // Only the five amounts of every version are tested; a filled dCompet, deduction or regime alone
  // leaves the group out.
  const kivNFe::TISSQNtot& tot = NFe.Total.ISSQNtot;
  // The values of 3.10 alone do not make the group.
  if (!Positive(tot.vServ) && !Positive(tot.vBC) && !Positive(tot.vISS) && !Positive(tot.vPIS) &&
      !Positive(tot.vCOFINS))
    return;
  Gerador.WriteGroup("ISSQNtot", "W17", true);
  // Inside the group the amounts are optional, so a zero amount can be left out by the generator's
  // optional-field handling while its siblings are written.
  Gerador.WriteField(fkDecimal2, "W18", "vServ", 1, 15, 0, tot.vServ, kServiceDescription);
  Gerador.WriteField(fkDecimal2, "W19", "vBC", 1, 15, 0, tot.vBC, "Valor da BC do ICMS");
  Gerador.WriteField(fkDecimal2, "W20", "vISS", 1, 15, 0, tot.vISS, "Valor do Imposto sobre Serviço");
  Gerador.WriteField(fkDecimal2, "W21", "vPIS", 1, 15, 0, tot.vPIS, "Valor do PIS");
  Gerador.WriteField(fkDecimal2, "W22", "vCOFINS", 1, 15, 0, tot.vCOFINS, "Valor do COFINS");
  // The 3.10 block comes after vCOFINS, matching ids W22a to W22g.
  if (NFe.infNFe.Versao() >= 3.1) {
    // Mandatory and exactly 10 characters once the group exists, so a group made by vServ alone
    // still requires a competence date.
    Gerador.WriteField(fkDate, "W22a", "dCompet", 10, 10, 1, TFieldValue::FromDateTime(tot.dCompet),
                       "Data da Prestação do Serviço");
    Gerador.WriteField(fkDecimal2, "W22b", "vDeducao", 1, 15, 0, tot.vDeducao, "Valor da Dedução");
    Gerador.WriteField(fkDecimal2, "W22c", "vOutro", 1, 15, 0, tot.vOutro, "Valor Outras Deduções");
    Gerador.WriteField(fkDecimal2, "W22d", "vDescIncond", 1, 15, 0, tot.vDescIncond, "Valor Desconto Incondicionado");
    Gerador.WriteField(fkDecimal2, "W22e", "vDescCond", 1, 15, 0, tot.vDescCond, "Valor Desconto Condicionado");
    Gerador.WriteField(fkDecimal2, "W22f", "vISSRet", 1, 15, 0, tot.vISSRet, "Valor Retenção ISS");
    // The regime is mapped to its one-character layout code and is mandatory in 3.10.
    Gerador.WriteField(fkString, "W22g", "cRegTrib", 1, 1, 1, IssqnRegimeToCode(tot.cRegTrib),
                       "Código do Regime Especial de Tributação");
  }
  Gerador.WriteGroup("/ISSQNtot", "", true);
}

void TNFeW::WriteRetTrib() {
  const kivNFe::TretTrib& ret = NFe.Total.retTrib;
  // Any one of the seven retained amounts above the default value makes the group; all fields
  // inside stay optional.
  if (!Positive(ret.vRetPIS) && !Positive(ret.vRetCOFINS) && !Positive(ret.vRetCSLL) && !Positive(ret.vBCIRRF) &&
      !Positive(ret.vIRRF) && !Positive(ret.vBCRetPrev) && !Positive(ret.vRetPrev))
    return;
  Gerador.WriteGroup("retTrib", "W23", true);
  Gerador.WriteField(fkDecimal2, "W24", "vRetPIS", 1, 15, 0, ret.vRetPIS, "Valor Retido do PIS");
  Gerador.WriteField(fkDecimal2, "W25", "vRetCOFINS", 1, 15, 0, ret.vRetCOFINS, "Valor Retido do COFINS");
  Gerador.WriteField(fkDecimal2, "W26", "vRetCSLL", 1, 15, 0, ret.vRetCSLL,
                     "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
  Gerador.WriteField(fkDecimal2, "W27", "vBCIRRF", 1, 15, 0, ret.vBCIRRF, "Base de Cálculo do IRRF");
  Gerador.WriteField(fkDecimal2, "W28", "vIRRF", 1, 15, 0, ret.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
  Gerador.WriteField(fkDecimal2, "W29", "vBCRetPrev", 1, 15, 0, ret.vBCRetPrev,
                     "Base de Cálculo da Retenção da Previdência Social");
  Gerador.WriteField(fkDecimal2, "W30", "vRetPrev", 1, 15, 0, ret.vRetPrev, "Valor da Retenção da Previdência Social");
  Gerador.WriteGroup("/retTrib", "", true);
}

// ---- transp ---------------------------------------------------------------------------------

void TNFeW::WriteTransp() {
  // Only modFrete is unconditional; each subgroup decides for itself whether it appears.
  const kivNFe::TTransp& transp = NFe.Transp;
  Gerador.WriteGroup("transp", "X01", true);
  // Sub-writers run in layout order X03, X11, X18, X22, then the two single fields, then X26, so
  // moving a call changes the XML order.
  Gerador.WriteField(fkString, "X02", "modFrete", 1, 1, 1, FreightModeToCode(transp.modFrete), "Modalidade do Frete");
  WriteTransporta();
  WriteRetTransp();
  WriteVeicTransp();
  WriteReboque();
  // Single optional texts written straight from the model, without a group of their own.
  Gerador.WriteField(fkString, "X25a", "vagao", 1, 20, 0, transp.vagao, "Identificação do vagão");
  Gerador.WriteField(fkString, "X25b", "balsa", 1, 20, 0, transp.balsa, "Identificação da balsa");
  WriteVol();
  Gerador.WriteGroup("/transp", "", true);
}

void TNFeW::WriteTransporta() {
  // Any one of the six texts filled makes the group; a carrier with only a UF still produces
  // transporta.
  const kivNFe::TTransporta& carrier = NFe.Transp.Transporta;
  if (!Filled(carrier.CNPJCPF) && !Filled(carrier.xNome) && !Filled(carrier.IE) && !Filled(carrier.xEnder) &&
      !Filled(carrier.xMun) && !Filled(carrier.UF))
    return;
  Gerador.WriteGroup("transporta", "X03", true);
  // Written only when filled; the country argument makes the generator treat the number as a
  // Brazilian CNPJ or CPF.
  if (Filled(carrier.CNPJCPF)) Gerador.WriteCnpjCpfField("X04", "X05", carrier.CNPJCPF, kBrazil);
  Gerador.WriteField(fkString, "X06", "xNome", 1, 60, 0, carrier.xNome, "Razão Social ou Nome");
  // The exemption word is compared after trimming but written as given, with its letters kept.
  if (rtl::Trim(carrier.IE) == "ISENTO") {
    Gerador.WriteField(fkString, "X07", "IE", 2, 14, 0, carrier.IE, "Inscrição Estadual");
  } else {
    // Every other value is written with its non-digits removed, e.g. "123.456.789" as "123456789".
    Gerador.WriteField(fkString, "X07", "IE", 2, 14, 0, ZemoUtil::OnlyDigits(carrier.IE), "Inscrição Estadual");
    // Validation takes the untrimmed model text with the carrier's UF; an empty IE is not
    // validated, and validation runs only when the option asks for it.
    if (Opcoes.ValidarInscricoes && !carrier.IE.empty())
      Check(Gerador, kivAuxiliar::ValidateStateRegistration(carrier.IE, carrier.UF, true), "X07", "IE",
            "Inscrição Estadual");
  }
  Gerador.WriteField(fkString, "X08", "xEnder", 1, 60, 0, carrier.xEnder, "Endereço Completo");
  Gerador.WriteField(fkString, "X09", "xMun", 1, 60, 0, carrier.xMun, "Nome do Município");
  // UF is both written and checked only when filled, since the field is optional here.
  if (Filled(carrier.UF)) {
    Gerador.WriteField(fkString, "X10", "UF", 1, 2, 0, carrier.UF, "Sigla da UF");
    Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(carrier.UF), "X10", "UF", "Sigla da UF");
  }
  Gerador.WriteGroup("/transporta", "", true);
}

void TNFeW::WriteRetTransp() {
  // The group is made by any positive amount, a filled CFOP or a municipality code above zero.
  const kivNFe::TretTransp& ret = NFe.Transp.retTransp;
  if (!Positive(ret.vServ) && !Positive(ret.vBCRet) && !Positive(ret.pICMSRet) && !Positive(ret.vICMSRet) &&
      !Filled(ret.CFOP) && ret.cMunFG <= 0)
    return;
  Gerador.WriteGroup("retTransp", "X11", true);
  // Once the group exists every field is mandatory, so a retention given only by CFOP still writes
  // the four amounts.
  Gerador.WriteField(fkDecimal2, "X12", "vServ", 1, 15, 1, ret.vServ, kServiceDescription);
  Gerador.WriteField(fkDecimal2, "X13", "vBCRet", 1, 15, 1, ret.vBCRet, "BC da Retenção do ICMS");
  Gerador.WriteField(fkDecimal2, "X14", "pICMSRet", 1, 5, 1, ret.pICMSRet, "Alíquota da Retenção");
  Gerador.WriteField(fkDecimal2, "X15", "vICMSRet", 1, 15, 1, ret.vICMSRet, "Valor do ICMS Retido");
  // Only the digits of the CFOP are written, with a fixed length of 4.
  Gerador.WriteField(fkDigits, "X16", "CFOP", 4, 4, 1, ZemoUtil::OnlyDigits(ret.CFOP), "CFOP");
  // The code is written as plain integer text with a fixed length of 7; a code of 0 still reaches
  // here when another value made the group, and goes through the same check.
  Gerador.WriteField(fkString, "X17", "cMunFG", 7, 7, 1, rtl::IntToStr(ret.cMunFG), "Código do Município FG");
  Check(Gerador, kivAuxiliar::ValidateMunicipalityCode(ret.cMunFG), "X17", "cMunFG", "Código do Município FG");
  Gerador.WriteGroup("/retTransp", "", true);
}

void TNFeW::WriteVeicTransp() {
  // Made by any one of plate, UF or RNTC; plate and UF are then mandatory.
  const kivNFe::TveicTransp& veic = NFe.Transp.veicTransp;
  if (!Filled(veic.placa) && !Filled(veic.UF) && !Filled(veic.RNTC)) return;
  Gerador.WriteGroup("veicTransp", "X18", true);
  Gerador.WriteField(fkString, "X19", "placa", 6, 7, 1, veic.placa, "Placa do Veículo");
  Gerador.WriteField(fkString, "X20", "UF", 2, 2, 1, veic.UF, "Sigla da UF");
  // UF is checked every time the group is written, even when left empty.
  Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(veic.UF), "X20", "UF", "Sigla da UF");
  Gerador.WriteField(fkString, "X21", "RNTC", 1, 20, 0, veic.RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
  Gerador.WriteGroup("/veicTransp", "", true);
}

void TNFeW::WriteReboque() {
  // The limit is checked before the loop, so the alert is raised before any trailer is written.
  const kivNFe::TreboqueCollection& trailers = NFe.Transp.Reboque;
  CheckOccurrences(Gerador, trailers.Count(), 5, "X22", "reboque", "Reboque");
  for (const kivNFe::TreboqueCollectionItem& trailer : trailers) {
    Gerador.WriteGroup("reboque", "X22", true);
    Gerador.WriteField(fkString, "X23", "placa", 6, 7, 1, trailer.placa, "Placa do Veículo");
    Gerador.WriteField(fkString, "X24", "UF", 2, 2, 1, trailer.UF, "Sigla da UF");
    Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(trailer.UF), "X24", "UF", "Sigla da UF");
    Gerador.WriteField(fkString, "X25", "RNTC", 1, 20, 0, trailer.RNTC,
                       "Registro Nacional de Transportador de Carga (ANTT)");
    Gerador.WriteGroup("/reboque", "", true);
  }
}

void TNFeW::WriteVol() {
  const kivNFe::TVolCollection& volumes = NFe.Transp.Vol;
  // Indexed rather than ranged because WriteLacres needs the volume's position.
  for (int i = 0; i < volumes.Count(); ++i) {
    const kivNFe::TVolCollectionItem& vol = volumes[i];
    Gerador.WriteGroup("vol", "X26", true);
    // Mandatory quantity; marks, species and weights are optional, the weights with three
    // decimals.
    Gerador.WriteField(fkInteger, "X27", "qVol", 1, 15, 1, vol.qVol, "Quantidade de volumes transportados");
    Gerador.WriteField(fkString, "X28", "esp", 1, 60, 0, vol.esp, "Espécie dos volumes transportados");
    Gerador.WriteField(fkString, "X29", "marca", 1, 60, 0, vol.marca, "Marca dos volumes transportados");
    Gerador.WriteField(fkString, "X30", "nVol", 1, 60, 0, vol.nVol, "Numeração dos volumes transportados");
    Gerador.WriteField(fkDecimal3, "X31", "pesoL", 1, 15, 0, vol.pesoL, "Peso Líquido (em kg)");
    Gerador.WriteField(fkDecimal3, "X32", "pesoB", 1, 15, 0, vol.pesoB, "Peso Bruto (em kg)");
    // Seals go inside vol, after the weights.
    WriteLacres(i);
    Gerador.WriteGroup("/vol", "", true);
  }
}

void TNFeW::WriteLacres(int i) {
  // Reads the volume again through the index; an empty seal list writes nothing.
  for (const kivNFe::TLacresCollectionItem& seal : NFe.Transp.Vol[i].Lacres) {
    Gerador.WriteGroup("lacres", "X33", true);
    Gerador.WriteField(fkString, "X34", "nLacre", 1, 60, 1, seal.nLacre, "Número dos Lacres");
    Gerador.WriteGroup("/lacres", "", true);
  }
}

// ---- cobr and pag ---------------------------------------------------------------------------

void TNFeW::WriteCobr() {
  // The test repeats WriteFat's and adds the duplicates, so cobr can hold only dup groups with no
  // fat.
  const kivNFe::TCobr& cobr = NFe.Cobr;
  if (!Filled(cobr.Fat.nFat) && !Positive(cobr.Fat.vOrig) && !Positive(cobr.Fat.vDesc) && !Positive(cobr.Fat.vLiq) &&
      cobr.Dup.Empty())
    return;
  Gerador.WriteGroup("cobr", "Y01", true);
  WriteFat();
  WriteDup();
  Gerador.WriteGroup("/cobr", "", true);
}

// Same test as in WriteCobr, kept so fat is left out when only duplicates exist.
void TNFeW::WriteFat() {
  const kivNFe::TFat& fat = NFe.Cobr.Fat;
  if (!Filled(fat.nFat) && !Positive(fat.vOrig) && !Positive(fat.vDesc) && !Positive(fat.vLiq)) return;
  Gerador.WriteGroup("fat", "Y02", true);
  Gerador.WriteField(fkString, "Y03", "nFat", 1, 60, 0, fat.nFat, "Número da fatura");
  Gerador.WriteField(fkDecimal2, "Y04", "vOrig", 1, 15, 0, fat.vOrig, "Valor Original da Fatura");
  Gerador.WriteField(fkDecimal2, "Y05", "vDesc", 1, 15, 0, fat.vDesc, "Valor do desconto");
  Gerador.WriteField(fkDecimal2, "Y06", "vLiq", 1, 15, 0, fat.vLiq, "Valor Líquido da Fatura");
  Gerador.WriteGroup("/fat", "", true);
}

// Unlike the other repeated groups, the limit of 120 is checked after the loop.
void TNFeW::WriteDup() {
  const kivNFe::TDupCollection& instalments = NFe.Cobr.Dup;
  for (const kivNFe::TDupCollectionItem& dup : instalments) {
    Gerador.WriteGroup("dup", "Y07", true);
    Gerador.WriteField(fkString, "Y08", "nDup", 1, 60, 0, dup.nDup, "Número da duplicata");
    // Optional, but when written it must be exactly 10 characters.
    Gerador.WriteField(fkDate, "Y09", "dVenc", 10, 10, 0, TFieldValue::FromDateTime(dup.dVenc), "Data de vencimento");
    Gerador.WriteField(fkDecimal2, "Y10", "vDup", 1, 15, 1, dup.vDup, "Valor da duplicata");
    Gerador.WriteGroup("/dup", "", true);
  }
  CheckOccurrences(Gerador, instalments.Count(), 120, "Y07", "dup", "Numero do item");
}

// No emptiness test is needed: an empty collection writes nothing and cannot exceed the limit.
void TNFeW::WritePag() {
  const kivNFe::TpagCollection& payments = NFe.pag;
  for (const kivNFe::TpagCollectionItem& pag : payments) {
    Gerador.WriteGroup("pag", "YA01", true);
    Gerador.WriteField(fkString, "YA02", "tPag", 2, 2, 1, PaymentMethodToCode(pag.tPag), "Forma de Pagamento");
    Gerador.WriteField(fkDecimal2, "YA03", "vPag", 1, 15, 1, pag.vPag, "Valor do Pagamento");
    // The card subgroup exists only when the CNPJ text is not empty; once present its three fields
    // are mandatory.
    if (!pag.CNPJ.empty()) {
      Gerador.WriteGroup("card", "YA04", true);
      Gerador.WriteField(fkString, "YA05", "CNPJ", 14, 14, 1, pag.CNPJ, "CNPJ(MF)");
      Gerador.WriteField(fkString, "YA06", "tBand", 2, 2, 1, CardBrandToCode(pag.tBand),
                         "Bandeira da Operadora de Cartão");
      Gerador.WriteField(fkString, "YA07", "cAut", 1, 20, 1, pag.cAut, "Número da Autorização");
      Gerador.WriteGroup("/card", "", true);
    }
    Gerador.WriteGroup("/pag", "", true);
  }
  CheckOccurrences(Gerador, payments.Count(), 100, "YA01", "pag", "");
}

// ---- infAdic --------------------------------------------------------------------------------

void TNFeW::WriteInfAdic() {
  const kivNFe::TInfAdic& info = NFe.InfAdic;
  // Made by either filled text or any non-empty collection.
  if (!Filled(info.infAdFisco) && !Filled(info.infCpl) && info.obsCont.Empty() && info.obsFisco.Empty() &&
      info.procRef.Empty())
    return;
  Gerador.WriteGroup("infAdic", "Z01", true);
  Gerador.WriteField(fkString, "Z02", "infAdFisco", 1, 2000, 0, info.infAdFisco,
                     "Informações adicionais de interesse do Fisco");
  Gerador.WriteField(fkString, "Z03", "infCpl", 1, 5000, 0, info.infCpl,
                     "Informações complementares de interesse do contribuinte");
  WriteObsCont();
  WriteObsFisco();
  WriteProcRef();
  Gerador.WriteGroup("/infAdic", "", true);
}

// Each item's name travels as the xCampo attribute inside the group tag, not as an element.
void TNFeW::WriteObsCont() {
  const kivNFe::TobsContCollection& fields = NFe.InfAdic.obsCont;
  CheckOccurrences(Gerador, fields.Count(), 10, "Z04", "obsCont", "Observações de interesse do contribuite");
  for (const kivNFe::TobsContCollectionItem& obs : fields) {
    // The accent option is the generator's own, read through Gerador.Opcoes, and the text is
    // escaped so a quote cannot close the attribute.
    Gerador.WriteGroup("obsCont xCampo=\"" + AttributeText(obs.xCampo, Gerador.Opcoes.RetirarAcentos) + "\"", "Z04",
                       true);
    // The name is checked after the group is opened; the alert carries id Z05, not the group's id.
    CheckFieldName(Gerador, obs.xCampo, "Z05");
    Gerador.WriteField(fkString, "Z06", "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo");
    Gerador.WriteGroup("/obsCont", "", true);
  }
}

void TNFeW::WriteObsFisco() {
  const kivNFe::TobsFiscoCollection& fields = NFe.InfAdic.obsFisco;
  CheckOccurrences(Gerador, fields.Count(), 10, "Z07", "obsFisco", "Observações de interesse do fisco");
  for (const kivNFe::TobsFiscoCollectionItem& obs : fields) {
    // Here the name is trimmed before escaping, so surrounding blanks do not reach the attribute.
    Gerador.WriteGroup(
        "obsFisco xCampo=\"" + AttributeText(rtl::Trim(obs.xCampo), Gerador.Opcoes.RetirarAcentos) + "\"", "Z07",
        true);
    // Passed untrimmed, since CheckFieldName trims for itself.
    CheckFieldName(Gerador, obs.xCampo, "Z08");
    Gerador.WriteField(fkString, "Z09", "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo");
    Gerador.WriteGroup("/obsFisco", "", true);
  }
}

// No limit is checked for process references; each item writes both mandatory fields.
void TNFeW::WriteProcRef() {
  for (const kivNFe::TprocRefCollectionItem& proc : NFe.InfAdic.procRef) {
    Gerador.WriteGroup("procRef", "Z10", true);
    Gerador.WriteField(fkString, "Z11", "nProc", 1, 60, 1, proc.nProc, "Identificador do processo ou ato concessório");
    Gerador.WriteField(fkString, "Z12", "indProc", 1, 1, 1, ProcessOriginToCode(proc.indProc),
                       "Indicador da origem do processo");
    Gerador.WriteGroup("/procRef", "", true);
  }
}

// ---- exporta, compra, cana ------------------------------------------------------------------

void TNFeW::WriteExporta() {
  const kivNFe::TExporta& exporta = NFe.exporta;
  // Shared by the field and its check so the alert matches the field's text.
  constexpr std::string_view kShipState = "Sigla da UF onde ocorrerá o embarque dos produtos";
  constexpr std::string_view kShipPlace = "Local onde ocorrerá o embarque dos produtos";
  // The two layouts name the fields differently, and only 3.10 adds xLocDespacho.
  if (NFe.infNFe.Versao() >= 3.1) {
    // Made when either trimmed text is non-empty; xLocDespacho alone does not make the group. With
    // an empty state and a filled place, the empty state is written and its check alerts.
    if ((rtl::Trim(exporta.UFSaidaPais) + rtl::Trim(exporta.xLocExporta)).empty()) return;
    Gerador.WriteGroup("exporta", "ZA01", true);
    Gerador.WriteField(fkString, "ZA02", "UFSaidaPais", 2, 2, 1, exporta.UFSaidaPais, kShipState);
    Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(exporta.UFSaidaPais), "ZA02", "UFSaidaPais", kShipState);
    Gerador.WriteField(fkString, "ZA03", "xLocExporta", 1, 60, 1, exporta.xLocExporta, kShipPlace);
    Gerador.WriteField(fkString, "ZA04", "xLocDespacho", 1, 60, 0, exporta.xLocDespacho, "Local de Despacho");
  } else {
    if ((rtl::Trim(exporta.UFembarq) + rtl::Trim(exporta.xLocEmbarq)).empty()) return;
    Gerador.WriteGroup("exporta", "ZA01", true);
    Gerador.WriteField(fkString, "ZA02", "UFEmbarq", 2, 2, 1, exporta.UFembarq, kShipState);
    Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(exporta.UFembarq), "ZA02", "UFEmbarq", kShipState);
    Gerador.WriteField(fkString, "ZA03", "xLocEmbarq", 1, 60, 1, exporta.xLocEmbarq, kShipPlace);
  }
  Gerador.WriteGroup("/exporta", "", true);
}

void TNFeW::WriteCompra() {
  const kivNFe::TCompra& compra = NFe.compra;
  // Any one of the three trimmed texts filled makes the group; each field is then optional.
  if ((rtl::Trim(compra.xNEmp) + rtl::Trim(compra.xPed) + rtl::Trim(compra.xCont)).empty()) return;
  Gerador.WriteGroup("compra", "ZB01", true);
  // The commitment note is limited to 22 characters, the other two to 60.
  Gerador.WriteField(fkString, "ZB02", "xNEmp", 1, 22, 0, compra.xNEmp, "Nota de Empenho");
  Gerador.WriteField(fkString, "ZB03", "xPed", 1, 60, 0, compra.xPed, "Pedido");
  Gerador.WriteField(fkString, "ZB04", "xCont", 1, 60, 0, compra.xCont, "Contrato");
  Gerador.WriteGroup("/compra", "", true);
}

void TNFeW::WriteCana() {
  const kivNFe::TCana& cana = NFe.cana;
  // The group is made by safra, ref or either collection; the totals below are mandatory once it
  // exists, even with no day given.
  if (!Filled(cana.safra) && !Filled(cana.ref) && cana.fordia.Empty() && cana.deduc.Empty()) return;
  Gerador.WriteGroup("cana", "ZC01", true);
  Gerador.WriteField(fkString, "ZC02", "safra", 4, 9, 0, cana.safra, "Identificação da safra");
  Gerador.WriteField(fkString, "ZC03", "ref", 4, 9, 0, cana.ref, "Mês e ano de referência");
  // Daily supplies go between ref and qTotMes, matching ids ZC04 to ZC06.
  WriteForDia();
  // Ten decimals for the cane quantities, in up to 21 characters.
  Gerador.WriteField(fkDecimal10, "ZC07", "qTotMes", 1, 21, 1, cana.qTotMes, "Quantidade Total do Mês");
  Gerador.WriteField(fkDecimal10, "ZC08", "qTotAnt", 1, 21, 1, cana.qTotAnt, "Quantidade Total Anterior");
  Gerador.WriteField(fkDecimal10, "ZC09", "qTotGer", 1, 21, 1, cana.qTotGer, "Quantidade Total Geral");
  // Deductions go between qTotGer and vFor, matching ids ZC10 to ZC12.
  WriteDeduc();
  Gerador.WriteField(fkDecimal2, "ZC13", "vFor", 1, 15, 1, cana.vFor, "Valor dos Fornecimentos");
  Gerador.WriteField(fkDecimal2, "ZC14", "vTotDed", 1, 15, 1, cana.vTotDed, "Valor Total da Dedução");
  Gerador.WriteField(fkDecimal2, "ZC15", "vLiqFor", 1, 15, 1, cana.vLiqFor, "Valor Líquido dos Fornecimentos");
  Gerador.WriteGroup("/cana", "", true);
}

void TNFeW::WriteForDia() {
  const kivNFe::TForDiaCollection& days = NFe.cana.fordia;
  CheckOccurrences(Gerador, days.Count(), 31, "ZC04", "forDia", "Grupo de Fornecimento diário de cana");
  for (const kivNFe::TForDiaCollectionItem& day : days) {
    // The day number goes into the tag as a dia attribute in plain integer text.
    Gerador.WriteGroup("forDia dia=\"" + rtl::IntToStr(day.dia) + "\"", "ZC04", true);
    // The quantity has a minimum length of 11 characters, taken as given by the generator.
    Gerador.WriteField(fkDecimal10, "ZC06", "qtde", 11, 21, 1, day.qtde, "Quantidade");
    Gerador.WriteGroup("/forDia", "", true);
  }
}

void TNFeW::WriteDeduc() {
  const kivNFe::TDeducCollection& deductions = NFe.cana.deduc;
  // Up to 10 deductions; more are written and draw one alert.
  CheckOccurrences(Gerador, deductions.Count(), 10, "ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições");
  for (const kivNFe::TDeducCollectionItem& deduc : deductions) {
    Gerador.WriteGroup("deduc", "ZC10", true);
    Gerador.WriteField(fkString, "ZC11", "xDed", 1, 60, 1, deduc.xDed, "Descrição da Dedução");
    Gerador.WriteField(fkDecimal2, "ZC12", "vDed", 1, 15, 1, deduc.vDed, "Valor da Dedução");
    Gerador.WriteGroup("/deduc", "", true);
  }
}

}  // namespace kivNFeW

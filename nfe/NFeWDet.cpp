// The items: det with its product and the product's detail groups (NVE, import declarations
// with their additions, export details, new vehicle, medicines, firearms, fuel), and the tax
// container imposto, which hands over to the tax writers. One WriteField line per layout field,
// in layout order.
#include <string>

#include "foundation/AccessKey.h"
#include "foundation/DFeUtil.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"
#include "nfe/NFeW.h"

namespace kivNFeW {

using namespace kivConversao;
using namespace kivGerador;
using kivGerador::TFieldValue;
using ZemoUtil::OnlyDigits;

namespace {

// The one message every failed Check reports; the alert's id, tag and description are what tell
// the failures apart.
constexpr std::string_view kInvalid = "Conteúdo inválido";

// Repeated groups beyond their layout maximum are written all the same and said once.
void CheckOccurrences(TGerador& gerador, int count, int maximum, std::string_view id, std::string_view tag,
                      std::string_view description = "Numero do item") {
  // A count equal to the maximum passes, so 990 items raise nothing and 991 raise one alert ending
  // in "Máximo 990". The callers here pass no description, so their alerts all carry the default
  // text.
  if (count > maximum)
    gerador.AddAlert(id, tag, description,
                     "Número de ocorrências maior que o máximo permitido - Máximo " + rtl::IntToStr(maximum));
}

// Only adds an alert and never stops the run. Every caller writes the field first and checks it
// after, so an invalid value still appears in the XML beside its alert.
void Check(TGerador& gerador, bool ok, std::string_view id, std::string_view tag, std::string_view description) {
  if (!ok) gerador.AddAlert(id, tag, description, kInvalid);
}

// Trims before testing, so a value of only spaces counts as empty. It gates the optional checks
// and the veicProd group, while a few callers test plain emptiness instead.
bool Filled(std::string_view text) { return !rtl::Trim(text).empty(); }
// Strictly greater than a default-constructed Currency; a value equal to it does not count. It
// gates pDevol, CIDE, the ICMS groups of the older fuel layout, and the choice of that layout.
bool Positive(const Currency& value) { return value > Currency(); }

}  // namespace

// Writes each item's det in collection order: prod, then imposto, then impostoDevol when there is
// a returned percentage, then infAdProd. The limit of 990 is checked once, after all items have
// been written.
void TNFeW::WriteDet() {
  const kivNFe::TDetCollection& items = NFe.Det;
  for (int i = 0; i < items.Count(); ++i) {
    const kivNFe::TDetCollectionItem& det = items[i];
    const std::string nItem = rtl::IntToStr(det.Prod.nItem);
    // nItem comes from the item's Prod.nItem, not from the loop index, and the writer neither
    // renumbers nor checks it. The same text also fills the TXT field of that name.
    Gerador.WriteGroup("det nItem=\"" + nItem + "\"", "H01", true);
    Gerador.FillTxtField("nItem", nItem);
    WriteProd(i);
    WriteImposto(i);
    if (Positive(det.pDevol)) WriteImpostoDevol(i);
    // Puts the level back to the det group's H01 before infAdProd, since the prod and tax writers
    // called above may have left another level in it.
    Gerador.IDNivel = "H01";
    Gerador.WriteField(fkString, "V01", "infAdProd", 1, 500, 0, det.infAdProd, "Informações adicionais do Produto");
    Gerador.WriteGroup("/det", "", true);
  }
  CheckOccurrences(Gerador, items.Count(), 990, "H02", "nItem");
}

// Writes prod's fields in layout order and calls the detail writers at their layout places. The
// writers that return without a group (veicProd without chassi, comb with cProdANP of zero or
// less) leave nothing between their neighbours.
void TNFeW::WriteProd(int i) {
  const kivNFe::TProd& prod = NFe.Det[i].Prod;
  const double version = NFe.infNFe.Versao();
  // Unit values carry ten decimals from 2.00 on.
  const FieldKind unitKind = version >= 2.00 ? fkDecimal10 : fkDecimal4;
  Gerador.WriteGroup("prod", "I01", true);
  Gerador.WriteField(fkString, "I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto ou serviço");
  Gerador.WriteField(fkString, "I03", "cEAN", 0, 14, 1, prod.cEAN, "Código de Barra do Item");
  Gerador.WriteField(fkString, "I04", "xProd", 1, 120, 1, prod.xProd, "Descrição do Produto ou Serviço");
  // The sixth argument is the occurrence: NCM is required from 2.00 on (1) and optional before
  // (0).
  Gerador.WriteField(fkString, "I05", "NCM", 2, 8, version >= 2.00 ? 1 : 0, prod.NCM, "Código NCM");
  WriteNVE(i);
  Gerador.WriteField(fkString, "I06", "EXTIPI", 2, 3, 0, prod.EXTIPI, "EX_TIPI");
  // CFOP is reduced to its digits before the fixed length of four is applied, so "5.102" is
  // written as 5102.
  Gerador.WriteField(fkDigits, "I08", "CFOP", 4, 4, 1, OnlyDigits(prod.CFOP), "CFOP");
  Gerador.WriteField(fkString, "I09", "uCom", 1, 6, 1, prod.uCom, "Unidade Comercial");
  Gerador.WriteField(fkDecimal4, "I10", "qCom", 0, 15, 1, prod.qCom, "Quantidade Comercial");
  Gerador.WriteField(unitKind, "I10a", "vUnCom", 0, 21, 1, prod.vUnCom, "Valor Unitário de Comercialização");
  Gerador.WriteField(fkDecimal2, "I11", "vProd", 0, 15, 1, prod.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  Gerador.WriteField(fkString, "I12", "cEANTrib", 0, 14, 1, prod.cEANTrib, "Código de Barra do Item Tributação");
  Gerador.WriteField(fkString, "I13", "uTrib", 1, 6, 1, prod.uTrib, "Unidade Tributável");
  Gerador.WriteField(fkDecimal4, "I14", "qTrib", 0, 15, 1, prod.qTrib, "Quantidade Tributável");
  Gerador.WriteField(unitKind, "I14a", "vUnTrib", 0, 21, 1, prod.vUnTrib, "Valor unitário de Tributação");
  Gerador.WriteField(fkDecimal2, "I15", "vFrete", 0, 15, 0, prod.vFrete, "Valor Total do Frete");
  Gerador.WriteField(fkDecimal2, "I16", "vSeg", 0, 15, 0, prod.vSeg, "Valor Total do Seguro");
  Gerador.WriteField(fkDecimal2, "I17", "vDesc", 0, 15, 0, prod.vDesc, "Valor do desconto");
  Gerador.WriteField(fkDecimal2, "I17a", "vOutro", 0, 15, 0, prod.vOutro, "Outras Despesas Acessórias");
  // indTot exists only from 2.00 on, so older layouts never write it.
  if (version >= 2.00)
    Gerador.WriteField(fkString, "I17b", "indTot", 1, 1, 1, TotalIndicatorToCode(prod.IndTot),
                       "Indicador de soma no total da NFe");
  WriteDI(i);
  // Reset after WriteDI, because the DI and adi groups set their own levels, so that xPed and
  // nItemPed report under prod's I01.
  Gerador.IDNivel = "I01";
  Gerador.WriteField(fkString, "I30", "xPed", 1, 15, 0, prod.xPed, "Pedido");
  Gerador.WriteField(fkInteger, "I31", "nItemPed", 1, 6, 0, prod.nItemPed, "Item do Pedido de Compra da DI – adição");
  WriteDetExport(i);
  Gerador.IDNivel = "I01";
  Gerador.WriteField(fkString, "I70", "nFCI", 36, 36, 0, prod.nFCI, "Número de Controle da FCI");
  WriteVeicProd(i);
  WriteMed(i);
  WriteArma(i);
  WriteComb(i);
  // nRECOPI is an optional field of exactly 20 characters. Its number is validated only when it
  // holds something other than spaces.
  Gerador.WriteField(fkString, "L109", "nRECOPI", 20, 20, 0, prod.nRECOPI, "Número do RECOPI");
  if (Filled(prod.nRECOPI))
    Check(Gerador, DFeUtil::ValidateRecopiNumber(prod.nRECOPI), "L109", "nRECOPI", "Número do RECOPI");
  Gerador.WriteGroup("/prod", "", true);
}

void TNFeW::WriteNVE(int i) {
  const kivNFe::TNVECollection& codes = NFe.Det[i].Prod.NVE;
  for (const kivNFe::TNVECollectionItem& code : codes)
    Gerador.WriteField(fkString, "I05a", "NVE", 6, 6, 0, code.NVE, "Nomenclatura de Valor Aduaneiro e Estatística");
  CheckOccurrences(Gerador, codes.Count(), 8, "I05a", "NVE");
}

// Writes each import declaration with its additions. nDI and UFDesemb are always validated after
// they are written, so an empty nDI is reported both by the field and by the check.
void TNFeW::WriteDI(int i) {
  const kivNFe::TDICollection& declarations = NFe.Det[i].Prod.DI;
  const double version = NFe.infNFe.Versao();
  for (int j = 0; j < declarations.Count(); ++j) {
    const kivNFe::TDICollectionItem& di = declarations[j];
    Gerador.WriteGroup("DI", "I18", true);
    Gerador.WriteField(fkString, "I19", "nDI", 1, 12, 1, di.nDi, "Numero do Documento de Importação DI/DSI/DA");
    Check(Gerador, DFeUtil::ValidateImportDeclarationNumber(di.nDi), "I19", "nDI",
          "Numero do Documento de Importação DI/DSI/DA");
    Gerador.WriteField(fkDate, "I20", "dDI", 10, 10, 1, TFieldValue::FromDateTime(di.dDi), "Data de registro da DI/DSI/DA");
    Gerador.WriteField(fkString, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");
    Gerador.WriteField(fkString, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb,
                       "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
    Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(di.UFDesemb), "I22", "UFDesemb",
          "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
    Gerador.WriteField(fkDate, "I23", "dDesemb", 10, 10, 1, TFieldValue::FromDateTime(di.dDesemb),
                       "Data do Desembaraço Aduaneiro");
    // The transport route, AFRMM, intermediation, CNPJ and third-party state exist only from 3.00
    // on. vAFRMM becomes required (occurrence 1) only when the route is tvMaritima.
    if (version >= 3.00) {
      Gerador.WriteField(fkString, "I23a", "tpViaTransp", 2, 2, 1, ImportRouteToCode(di.tpViaTransp),
                         "Via de Transporte Internacional");
      Gerador.WriteField(fkDecimal2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == tvMaritima ? 1 : 0, di.vAFRMM,
                         "Valor da AFRMM");
      Gerador.WriteField(fkString, "I23c", "tpIntermedio", 1, 1, 1, ImportIntermediationToCode(di.tpIntermedio),
                         "Forma de Importação");
      Gerador.WriteField(fkString, "I23d", "CNPJ", 14, 14, 0, di.CNPJ, "CNPJ(MF)");
      Gerador.WriteField(fkString, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
      // UFTerceiro is optional, so the check runs only when it is non-empty.
      if (!di.UFTerceiro.empty())
        Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(di.UFTerceiro), "I23e", "UFTerceiro", "Sigla da UF");
    }
    Gerador.WriteField(fkString, "I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador");
    WriteAdi(i, j);
    Gerador.WriteGroup("/DI", "", true);
  }
  // The limit of 100 declarations applies to each item separately, since the count is that item's
  // DI collection.
  CheckOccurrences(Gerador, declarations.Count(), 100, "I18", "DI");
}

// Here j indexes the item's DI collection; the additions of that declaration are written inside
// its DI group, before /DI.
void TNFeW::WriteAdi(int i, int j) {
  const kivNFe::TAdiCollection& additions = NFe.Det[i].Prod.DI[j].adi;
  for (const kivNFe::TAdiCollectionItem& adi : additions) {
    Gerador.WriteGroup("adi", "I25", true);
    Gerador.WriteField(fkInteger, "I26", "nAdicao", 1, 3, 1, adi.nAdicao, "Numero da Adição");
    Gerador.WriteField(fkInteger, "I27", "nSeqAdic", 1, 3, 1, adi.nSeqAdic, "Numero seqüencial do item dentro da adição");
    Gerador.WriteField(fkString, "I28", "cFabricante", 1, 60, 1, adi.cFabricante, "Fabricante");
    Gerador.WriteField(fkDecimal2, "I29", "vDescDI", 0, 15, 0, adi.vDescDI, "Valor do desconto do item da DI – adição");
    Gerador.WriteField(fkString, "I29a", "nDraw", 11, 11, 0, adi.nDraw, "Número do Drawback");
    // nDraw is optional, so the drawback number is validated only when it holds something other
    // than spaces.
    if (Filled(adi.nDraw))
      Check(Gerador, DFeUtil::ValidateDrawbackNumber(adi.nDraw), "I29a", "nDraw", "Número do Drawback");
    Gerador.WriteGroup("/adi", "", true);
  }
  CheckOccurrences(Gerador, additions.Count(), 100, "I25", "adi");
}

// Writes each export detail. The exportInd subgroup, with its registration, key and quantity,
// appears only when nRE is non-empty; otherwise detExport carries at most nDraw.
void TNFeW::WriteDetExport(int i) {
  const kivNFe::TdetExportCollection& exports = NFe.Det[i].Prod.detExport;
  for (const kivNFe::TdetExportCollectionItem& item : exports) {
    Gerador.WriteGroup("detExport", "I50", true);
    Gerador.WriteField(fkString, "I51", "nDraw", 11, 11, 0, item.nDraw, "Número do Drawback");
    if (Filled(item.nDraw))
      Check(Gerador, DFeUtil::ValidateDrawbackNumber(item.nDraw), "I51", "nDraw", "Número do Drawback");
    if (!item.nRE.empty()) {
      Gerador.WriteGroup("exportInd", "I51", true);
      Gerador.WriteField(fkString, "I53", "nRE", 12, 12, 1, item.nRE, "Número do Registro de Exportação");
      Check(Gerador, DFeUtil::ValidateExportRegistrationNumber(item.nRE), "I53", "nRE",
            "Número do Registro de Exportação");
      // The key is reduced to digits, so "3519 0100 …" with spaces still gives 44 digits. The
      // check then prefixes "NFe", which ValidateAccessKey receives as a full Id.
      const std::string key = OnlyDigits(item.chNFe);
      Gerador.WriteField(fkDigits, "I54", "chNFe", 44, 44, 1, key, "Chave de acesso das NF-e referenciadas");
      Check(Gerador, kivAuxiliar::ValidateAccessKey("NFe" + key), "I54", "chNFe",
            "Chave de acesso das NF-e referenciadas");
      Gerador.WriteField(fkDecimal4, "I55", "qExport", 0, 15, 1, item.qExport, "Qtde Exportada");
      Gerador.WriteGroup("/exportInd", "", true);
    }
    Gerador.WriteGroup("/detExport", "", true);
  }
  CheckOccurrences(Gerador, exports.Count(), 500, "I50", "detExport");
}

// Writes veicProd only when chassi holds more than spaces. Before 2.00, J07 and J13 are written as
// CM3 and CMKG; from 2.00 on, as cilin and CMT.
void TNFeW::WriteVeicProd(int i) {
  const kivNFe::TveicProd& veic = NFe.Det[i].Prod.veicProd;
  if (!Filled(veic.chassi)) return;
  const bool v200 = NFe.infNFe.Versao() >= 2.00;
  Gerador.WriteGroup("veicProd", "J01", true);
  Gerador.WriteField(fkString, "J02", "tpOp", 1, 1, 1, VehicleOperationToCode(veic.tpOP), "Tipo da operação");
  Gerador.WriteField(fkString, "J03", "chassi", 17, 17, 1, veic.chassi, "Número do chassi");
  Gerador.WriteField(fkString, "J04", "cCor", 4, 4, 1, veic.cCor, "Cor do Veículo");
  Gerador.WriteField(fkString, "J05", "xCor", 1, 40, 1, veic.xCor, "Descrição da Cor");
  Gerador.WriteField(fkString, "J06", "pot", 4, 4, 1, veic.pot, "Potência Motor");
  Gerador.WriteField(fkString, "J07", v200 ? "cilin" : "CM3", 4, 4, 1, veic.Cilin, "Cilindradas");
  Gerador.WriteField(fkString, "J08", "pesoL", 0, 9, 1, veic.pesoL, "Peso Líquido (em kg)");
  Gerador.WriteField(fkString, "J09", "pesoB", 0, 9, 1, veic.pesoB, "Peso Bruto (em kg)");
  Gerador.WriteField(fkString, "J10", "nSerie", 0, 9, 1, veic.nSerie, "Número de série");
  Gerador.WriteField(fkString, "J11", "tpComb", 2, 2, 1, veic.tpComb, "Tipo de combustível");
  Gerador.WriteField(fkString, "J12", "nMotor", 0, 21, 1, veic.nMotor, "Número de Motor");
  Gerador.WriteField(fkString, "J13", v200 ? "CMT" : "CMKG", 9, 9, 1, veic.CMT, "Capacidade Máxima de Tração");
  Gerador.WriteField(fkString, "J14", "dist", 0, 4, 1, veic.dist, "Distância entre os eixos");
  Gerador.WriteField(fkInteger, "J16", "anoMod", 0, 4, 1, veic.anoMod, "Ano do Modelo de Fabricação");
  Gerador.WriteField(fkInteger, "J17", "anoFab", 0, 4, 1, veic.anoFab, "Ano de Fabricação");
  Gerador.WriteField(fkString, "J18", "tpPint", 0, 1, 1, veic.tpPint, "Tipo de Pintura");
  Gerador.WriteField(fkInteger, "J19", "tpVeic", 0, 2, 1, veic.tpVeic, "Tipo de Veículo");
  Gerador.WriteField(fkInteger, "J20", "espVeic", 0, 1, 1, veic.espVeic, "Espécie de veículo");
  Gerador.WriteField(fkString, "J21", "VIN", 0, 1, 1, veic.VIN, "Condição do VIN");
  Gerador.WriteField(fkString, "J22", "condVeic", 0, 1, 1, VehicleConditionToCode(veic.condVeic), "Condições do Veículo");
  Gerador.WriteField(fkString, "J23", "cMod", 0, 6, 1, veic.cMod, "Modelo do Veículo");
  // cCorDENATRAN, lota and tpRest exist only in the 2.00 layouts and later.
  if (v200) {
    Gerador.WriteField(fkString, "J24", "cCorDENATRAN", 0, 2, 1, veic.cCorDENATRAN, "Código da Cor DENATRAN");
    Gerador.WriteField(fkInteger, "J25", "lota", 1, 3, 1, veic.lota, "Indicador de lotação");
    Gerador.WriteField(fkInteger, "J26", "tpRest", 1, 1, 1, veic.tpRest, "Restrição");
  }
  Gerador.WriteGroup("/veicProd", "", true);
}

// Writes one med group per batch, with dates from TFieldValue::FromDateTime. More than 500 batches
// are still written, with a single alert.
void TNFeW::WriteMed(int i) {
  const kivNFe::TmedCollection& batches = NFe.Det[i].Prod.med;
  for (const kivNFe::TmedCollectionItem& med : batches) {
    Gerador.WriteGroup("med", "K01", true);
    Gerador.WriteField(fkString, "K02", "nLote", 1, 20, 1, med.nLote, "Número do Lote do medicamento");
    Gerador.WriteField(fkDecimal3, "K03", "qLote", 0, 11, 1, med.qLote, "Quantidade de produto no Lote do medicamento");
    Gerador.WriteField(fkDate, "K04", "dFab", 10, 10, 1, TFieldValue::FromDateTime(med.dFab), "Data de fabricação");
    Gerador.WriteField(fkDate, "K05", "dVal", 10, 10, 1, TFieldValue::FromDateTime(med.dVal), "Data de validade");
    Gerador.WriteField(fkDecimal2, "K06", "vPMC", 0, 15, 1, med.vPMC, "Preço Máximo ao Consumidor");
    Gerador.WriteGroup("/med", "", true);
  }
  CheckOccurrences(Gerador, batches.Count(), 500, "K01", "med");
}

// Writes one arma group per weapon, with the type written through WeaponTypeToCode. The 500 limit
// is checked the same way as for med.
void TNFeW::WriteArma(int i) {
  const kivNFe::TarmaCollection& arms = NFe.Det[i].Prod.arma;
  for (const kivNFe::TarmaCollectionItem& arma : arms) {
    Gerador.WriteGroup("arma", "L01", true);
    Gerador.WriteField(fkString, "L02", "tpArma", 1, 1, 1, WeaponTypeToCode(arma.tpArma),
                       "Indicador do tipo de arma de fogo");
    Gerador.WriteField(fkString, "L03", "nSerie", 1, 15, 1, arma.nSerie, "Número de série");
    Gerador.WriteField(fkString, "L04", "nCano", 1, 15, 1, arma.nCano, "Numero de série do cano");
    Gerador.WriteField(fkString, "L05", "descr", 1, 256, 1, arma.descr, "Descrição completa");
    Gerador.WriteGroup("/arma", "", true);
  }
  CheckOccurrences(Gerador, arms.Count(), 500, "L01", "arma");
}

// A cProdANP of zero or less means the item is not fuel, and no comb group is written. CODIF and
// qTemp are written only when filled or non-zero.
void TNFeW::WriteComb(int i) {
  const kivNFe::TComb& comb = NFe.Det[i].Prod.comb;
  if (comb.cProdANP <= 0) return;
  Gerador.WriteGroup("comb", "L01", true);
  Gerador.WriteField(fkInteger, "L102", "cProdANP", 9, 9, 1, comb.cProdANP, "Código do produto ANP");
  Gerador.WriteField(fkDecimal4, "L102a", "pMixGN", 0, 6, 0, comb.pMixGN, "Percentual de Gás Natural");
  if (Filled(comb.CODIF))
    Gerador.WriteField(fkDigits, "L103", "CODIF", 0, 21, 1, comb.CODIF, "Código de autorização / registro do CODIF");
  if (!comb.qTemp.IsZero())
    Gerador.WriteField(fkDecimal4, "L104", "qTemp", 1, 16, 1, comb.qTemp,
                       "Quantidade de combustível faturada à temperatura ambiente.");
  // Before 2.00 the fuel carried its ICMS groups in place of the consuming state.
  const bool olderIcms =
      NFe.infNFe.Versao() < 2.00 &&
      (Positive(comb.ICMS.vBCICMS) || Positive(comb.ICMS.vICMS) || Positive(comb.ICMS.vBCICMSST) ||
       Positive(comb.ICMS.vICMSST) || Positive(comb.ICMSInter.vBCICMSSTDest) ||
       Positive(comb.ICMSInter.vICMSSTDest) || Positive(comb.ICMSCons.vBCICMSSTCons) ||
       Positive(comb.ICMSCons.vICMSSTCons));
  // The older layout is used only below 2.00 and when at least one of the eight fuel ICMS values
  // is positive. For example, a 1.10 item with only vICMSSTDest positive writes CIDE, ICMSComb
  // (which has no guard of its own), ICMSInter, and ICMSCons only if its own values or UF are set.
  if (olderIcms) {
    WriteCIDE(i);
    WriteICMSComb(i);
    WriteICMSInter(i);
    WriteICMSCons(i);
  } else {
    // From 2.00 on, or with no positive fuel ICMS values, UFCons is written directly and always
    // validated, so an empty state raises an alert. The ICMS fuel groups are not written in this
    // path.
    Gerador.WriteField(fkString, "L120", "UFCons", 2, 2, 1, comb.UFcons, "Sigla da UF de consumo");
    Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(comb.UFcons), "L120", "UFcons", "Sigla da UF de consumo");
    WriteCIDE(i);
  }
  Gerador.WriteGroup("/comb", "", true);
}

// CIDE is written only when its base, rate or value is positive; otherwise the group is left out.
void TNFeW::WriteCIDE(int i) {
  const kivNFe::TCIDE& cide = NFe.Det[i].Prod.comb.CIDE;
  if (!Positive(cide.qBCProd) && !Positive(cide.vAliqProd) && !Positive(cide.vCIDE)) return;
  Gerador.WriteGroup("CIDE", "L105", true);
  Gerador.WriteField(fkDecimal4, "L106", "qBCProd", 1, 16, 1, cide.qBCProd, "BC da CIDE");
  Gerador.WriteField(fkDecimal4, "L107", "vAliqProd", 1, 15, 1, cide.vAliqProd, "Valor da alíquota (em reais)");
  Gerador.WriteField(fkDecimal2, "L108", "vCIDE", 1, 15, 1, cide.vCIDE, "Valor da CIDE");
  Gerador.WriteGroup("/CIDE", "", true);
}

// Has no guard: it is called only from the older-layout path, whose condition has already found a
// positive fuel ICMS value.
void TNFeW::WriteICMSComb(int i) {
  const kivNFe::TICMSComb& icms = NFe.Det[i].Prod.comb.ICMS;
  Gerador.WriteGroup("ICMSComb", "L109", true);
  Gerador.WriteField(fkDecimal2, "L110", "vBCICMS", 1, 15, 1, icms.vBCICMS, "BC do ICMS");
  Gerador.WriteField(fkDecimal2, "L111", "vICMS", 1, 15, 1, icms.vICMS, "Valor do ICMS");
  Gerador.WriteField(fkDecimal2, "L112", "vBCICMSST", 1, 15, 1, icms.vBCICMSST, "BC do ICMS ST retido");
  Gerador.WriteField(fkDecimal2, "L113", "vICMSST", 1, 15, 1, icms.vICMSST, "Valor do ICMS Substituição Tributaria");
  Gerador.WriteGroup("/ICMSComb", "", true);
}

void TNFeW::WriteICMSInter(int i) {
  const kivNFe::TICMSInter& inter = NFe.Det[i].Prod.comb.ICMSInter;
  // Left out unless the destination base or value is positive.
  if (!Positive(inter.vBCICMSSTDest) && !Positive(inter.vICMSSTDest)) return;
  Gerador.WriteGroup("ICMSInter", "L114", true);
  Gerador.WriteField(fkDecimal2, "L115", "vBCICMSSTDest", 1, 15, 1, inter.vBCICMSSTDest, "BC do ICMS ST da UF de destino");
  Gerador.WriteField(fkDecimal2, "L116", "vICMSSTDest", 1, 15, 1, inter.vICMSSTDest,
                     "Valor do ICMS Substituição Tributaria da UF de Destino");
  Gerador.WriteGroup("/ICMSInter", "", true);
}

void TNFeW::WriteICMSCons(int i) {
  const kivNFe::TICMSCons& cons = NFe.Det[i].Prod.comb.ICMSCons;
  // Written when either value is positive or the consuming state holds more than spaces; the state
  // is then validated even if only the values were set.
  if (!Positive(cons.vBCICMSSTCons) && !Positive(cons.vICMSSTCons) && !Filled(cons.UFcons)) return;
  Gerador.WriteGroup("ICMSCons", "L117", true);
  Gerador.WriteField(fkDecimal2, "L118", "vBCICMSSTCons", 1, 15, 1, cons.vBCICMSSTCons,
                     "Valor do ICMS ST da UF de consumo");
  Gerador.WriteField(fkDecimal2, "L119", "vICMSSTCons", 1, 15, 1, cons.vICMSSTCons,
                     "Valor do ICMS Substituição Tributaria da UF de Consumo");
  Gerador.WriteField(fkString, "L120", "UFCons", 2, 2, 1, cons.UFcons, "Sigla da UF de consumo");
  Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(cons.UFcons), "L120", "UFcons", "Sigla da UF de consumo");
  Gerador.WriteGroup("/ICMSCons", "", true);
}

// An item is a service when its ISSQN tax situation is not ISSQNcSitTribVazio, or when the version
// is above 3.00 and cListServ is non-empty. A service item gets ISSQN and no ICMS or II, with IPI
// before ISSQN from 3.00 on; any other item gets ICMS, IPI and II.
void TNFeW::WriteImposto(int i) {
  const kivNFe::TImposto& imposto = NFe.Det[i].Imposto;
  const double version = NFe.infNFe.Versao();
  Gerador.WriteGroup("imposto", "M01", true);
  Gerador.WriteField(fkDecimal2, "M02", "vTotTrib", 1, 15, 0, imposto.vTotTrib, "Valor Aproximado Total de Tributos");
  // The comparison is strict, so at version 3.00 a filled cListServ alone does not make a service;
  // at 3.10 it does.
  const bool service = imposto.ISSQN.cSitTrib != ISSQNcSitTribVazio ||
                       (version > 3.00 && !imposto.ISSQN.cListServ.empty());
  if (service) {
    // The layouts from 3.00 on place a service item's IPI before its ISSQN.
    if (version >= 3.00) WriteIPI(i);
    WriteISSQN(i);
  } else {
    WriteICMS(i);
    WriteIPI(i);
    WriteII(i);
  }
  // PIS, PISST, COFINS and COFINSST are written for every item, service or not, after the ICMS or
  // ISSQN branch.
  WritePIS(i);
  WritePISST(i);
  WriteCOFINS(i);
  WriteCOFINSST(i);
  Gerador.WriteGroup("/imposto", "", true);
}

}  // namespace kivNFeW

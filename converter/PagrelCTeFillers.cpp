// The fillers: each reads the labelled values of one part of a reduced consultation page into
// the CT-e model. Every value goes through CellText first, so markup and character references
// of the page never reach the document; numbers and dates are read from the cleaned text too,
// so that digits inside a tag's attributes cannot slip into them.
#include <array>

#include "converter/IBGETabela.h"
#include "converter/PagrelCTe.h"
#include "converter/PagrelCTePage.h"
#include "foundation/AccessKey.h"
#include "foundation/Conversao.h"
#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"

namespace ZemoPagrelCTe {

std::string PageAccessKey;

namespace {

using kivConversao::TCodeEntry;
using namespace morvCTe;

// The texts the page shows, compared ignoring case; the last match wins, no match gives the
// first entry.
constexpr std::array<TCodeEntry<TmorvModal>, 6> kModalTexts = {{
    {kivConversao::mdRodoviario, "Rodoviário"},
    {kivConversao::mdAereo, "Aéreo"},
    {kivConversao::mdAquaviario, "Aquaviário"},
    {kivConversao::mdFerroviario, "Ferroviário"},
    {kivConversao::mdDutoviario, "Dutoviário"},
    {kivConversao::mdMultimodal, "Multimodal"},
}};
constexpr std::array<TCodeEntry<TmorvTomador>, 3> kPayerTexts = {{
    {kivConversao::tmDestinatario, "Destinatário"},
    {kivConversao::tmRemetente, "Remetente"},
    {kivConversao::tmOutros, "Outros"},
}};
constexpr std::array<TCodeEntry<TmorvTipoServico>, 1> kServiceTypeTexts = {{
    {kivConversao::tsNormal, "Normal"},
}};
constexpr std::array<TCodeEntry<int>, 1> kOperationTexts = {{{100, "Normal"}}};

constexpr std::string_view kNFeBlock = "imgonclickshowAreatbNFethisclasspointerNotasFiscaisEletronicas";
constexpr std::string_view kPaperInvoiceBlock =
    "imgidimgRemetenteonclickshowAreatbNFthisclasspointersrcNotasFiscais";

template <class Table>
auto PageTextToValue(std::string_view text, const Table& table) {
  bool ok = false;
  return kivConversao::CodeToOrdinal(ok, text, table);
}

// The first of the tags whose cleaned value is not empty.
std::string FirstCellValue(std::initializer_list<std::string_view> tags, std::string_view text) {
  for (const std::string_view tag : tags) {
    std::string value = CellValue(tag, text);
    if (!value.empty()) return value;
  }
  return {};
}

std::string Digits(std::string_view tag, std::string_view text) {
  return PageDigits(CellValue(tag, text));
}

// The 8-digit numeric code inside the key. A code of zeros is passed as -2, the builder's
// "code 0": a plain 0 would make it draw a random code instead.
int NumericCodeOfKey(const std::string& key) {
  const std::string code = rtl::Copy(key, 36, 8);
  if (code.size() == 8 && code == "00000000") return -2;
  return ParseInteger(code);
}

// The protocol text is inserted into the document as it stands, so only the characters its
// fields can hold may pass: digits for the protocol number, base64 for the digest.
std::string Base64Characters(std::string_view text) {
  return KeepChars(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
}

// The street and number of the "Endereco" cell, the municipality of "UF" and "Municipio".
template <class Address>
void ReadAddress(std::string_view section, Address& address) {
  SplitStreetAndNumber(CellValue("Endereco", section), address.xLgr, address.nro);
  address.xBairro = CellValue("BairroDistrito", section);
  address.UF = CellValue("UF", section);
  address.xMun = CellValue("Municipio", section);
  address.cMun = IBGETabela::FindMunicipalityCodeByUF(address.UF, address.xMun);
  address.CEP = ParseInteger(Digits("CEP", section));
}

// ReadAddress plus the country, for the parties whose address has one.
template <class Address>
void ReadAddressWithCountry(std::string_view section, Address& address) {
  ReadAddress(section, address);
  address.xPais = CellValue("Pais", section);
  address.cPais = IBGETabela::FindCountryCode(address.xPais);
}

// The leading two digits of the situation cell ("00 - tributação normal" is "00"); the whole
// cell when it does not start with exactly two digits.
std::string IcmsSituationCode(const std::string& cell) {
  if (cell.size() >= 2 && ZemoUtil::IsAsciiDigit(cell[0]) && ZemoUtil::IsAsciiDigit(cell[1]) &&
      (cell.size() == 2 || !ZemoUtil::IsAsciiDigit(cell[2])))
    return cell.substr(0, 2);
  return cell;
}

}  // namespace

void ReadIdentification(std::string_view reduced, TCTe& cte) {
  const std::string issuer = TagValue("DADOSDOEMITENTE", reduced);
  const std::string start = CellValue("IniciodaPrestacao", reduced);
  const std::string end = CellValue("FimdaPrestacao", reduced);
  const std::string operation = CellValue("Operacao", reduced);
  const std::string digest = Base64Characters(CellValue("DigestValuedoCTe", reduced));

  PageAccessKey = ZemoUtil::KeepOnlyDigits(CellValue("Chavedeacesso", reduced));
  cte.infCTe.ID = PageAccessKey;

  TIde& ide = cte.Ide;
  ide.cCT = NumericCodeOfKey(PageAccessKey);
  ide.CFOP = ParseInteger(CellValue("CFOP", reduced));
  ide.xMunEnv = CellValue("Municipio", issuer);
  ide.cMunEnv = IBGETabela::FindMunicipalityCodeByUF(CellValue("UF", issuer), ide.xMunEnv);
  ide.UFFim = PartBeforeDash(end, true);
  ide.xMunFim = PartAfterDash(end, true);
  ide.cMunFim = IBGETabela::FindMunicipalityCodeByUF(ide.UFFim, ide.xMunFim);
  ide.UFIni = PartBeforeDash(start, true);
  ide.xMunIni = PartAfterDash(start, true);
  ide.cMunIni = IBGETabela::FindMunicipalityCodeByUF(ide.UFIni, ide.xMunIni);
  ide.UFEnv = CellValue("UF", reduced);
  ide.cUF = kivAuxiliar::UFAbbreviationToCode(ide.UFEnv);
  ide.dhEmi = ParseDateTime(CellValue("DataEmissao", reduced));
  ide.forPag = kivConversao::fpAPagar;
  ide.modal = PageTextToValue(CellValue("Modal", reduced), kModalTexts);
  ide.natOp = CellValue("NaturezadaPrestacao", reduced);
  ide.nCT = ParseInteger(CellValue("Numero", reduced));
  ide.procEmi = kivConversao::peAplicativoContribuinte;
  ide.serie = ParseInteger(CellValue("Serie", reduced));
  ide.toma03.Toma = PageTextToValue(CellValue("Relacaocomacarga", reduced), kPayerTexts);
  ide.tpAmb = kivConversao::taProducao;
  ide.tpImp = kivConversao::tiRetrato;
  ide.tpServ = PageTextToValue(CellValue("TipoServico", reduced), kServiceTypeTexts);
  ide.verProc = "1.49.0.8";

  morvProcCTe::TProcCTe& protocol = cte.procCTe;
  protocol.chCTe = PageAccessKey;
  protocol.cStat = PageTextToValue(operation, kOperationTexts);
  protocol.dhRecbto = ParseDateTime(CellValue("DatadorecebimentonoAN", reduced));
  protocol.digVal = digest;
  protocol.nProt = PageDigits(CellValue("Protocolo", reduced));
  // Some pages show the operation in capitals.
  if (rtl::AnsiUpperCase(operation).find(rtl::AnsiUpperCase("Autorização")) != std::string::npos)
    protocol.xMotivo = "Autorizado o uso do CT-e";
  // The page does not show the authority's application version; as in the NF-e conversion the
  // protocol takes the process version, so that the authorised form keeps its mandatory value.
  protocol.verAplic = ide.verProc;

  cte.signature.DigestValue = digest;
  cte.signature.SignatureValue = digest;
  cte.signature.X509Certificate = digest;
}

void ReadComplement(std::string_view reduced, TCTe& cte) {
  TCompl& compl_ = cte.Compl;
  compl_.xCaracAd = CellValue("Forma", TagValue("CARACTERISTICAS", reduced));
  const std::string delivery = CellValue("DataEntrega", reduced);
  if (!delivery.empty()) compl_.Entrega.TipoData = kivConversao::tdAteData;
  compl_.Entrega.comData.tpPer = kivConversao::tdAteData;
  compl_.Entrega.comData.dProg = ParseDateTime(delivery);
  compl_.xObs =
      CellValue("Descricao", TagValue("INFORMACOESCOMPLEMENTARESDEINTERESSEDOCONTRIBUINTE", reduced));
}

void ReadIssuer(std::string_view section, TCTe& cte) {
  TEmit& emit = cte.Emit;
  emit.CNPJ = CellValue("CNPJ", section);
  emit.IE = CellValue("InscricaoEstadual", section);
  emit.xFant = CellValue("NomeFantasia", section);
  emit.xNome = CellValue("NomeRazaoSocial", section);
  ReadAddress(section, emit.enderEmit);
  emit.enderEmit.fone = Digits("FoneFax", section);
}

void ReadRecipient(std::string_view section, TCTe& cte) {
  TDest& dest = cte.Dest;
  dest.CNPJCPF = FirstCellValue({"CNPJ", "CPF"}, section);
  dest.email = CellValue("Email", section);
  dest.fone = Digits("FoneFax", section);
  dest.IE = CellValue("InscricaoEstadual", section);
  dest.ISUF = CellValue("InscricaoSUFRAMA", section);
  dest.xNome = CellValue("NomeRazaoSocial", section);
  ReadAddressWithCountry(section, dest.enderDest);
}

void ReadSender(std::string_view reduced, TCTe& cte) {
  TRem& rem = cte.Rem;
  const std::string section = TagValue("DADOSDOREMETENTE", reduced);
  rem.CNPJCPF = FirstCellValue({"CNPJ", "CPF"}, section);
  rem.IE = CellValue("InscricaoEstadual", section);
  rem.xNome = CellValue("NomeRazaoSocial", section);
  rem.xFant = CellValue("NomeFantasia", section);
  rem.fone = Digits("FoneFax", section);
  ReadAddressWithCountry(section, rem.enderReme);
  rem.email = CellValue("Email", section);

  // The portal shows keys in groups of four digits; the layout wants the 44 digits alone.
  // Read where they stand: the block may hold hundreds of thousands of keys.
  ForEachTagValue("ChavedeAcesso", TagValueView(kNFeBlock, reduced),
                  [&](std::string_view key) { rem.infNFe.Add().chave = CellDigits(key); });

  // The paper-invoice block labels its columns one short: the issue date stands under "Valor
  // Total" and the invoice value under a second "Numero". Only its first invoice is read.
  if (reduced.find(kPaperInvoiceBlock) != std::string_view::npos) {
    const std::string block = TagValue(kPaperInvoiceBlock, reduced);
    TInfNFCollectionItem& invoice = rem.infNF.Add();
    invoice.nDoc = Digits("Numero", block);
    invoice.serie = Digits("Serie", block);
    invoice.dEmi = ParseDateTime(CellValue("ValorTotal", block));
    invoice.vNF = ParseDecimal(CellValue("Numero", TextAfter(block, "</Numero>")));
  }
}

void ReadOtherPayer(std::string_view section, TCTe& cte) {
  // Read through the relation table like the identification's relation, so that "OUTROS" in
  // capitals gives the other payer too (otherwise toma03 would say "Outros" with nobody named).
  if (PageTextToValue(CellValue("Relacaocomacarga", section), kPayerTexts) != kivConversao::tmOutros) return;
  TToma4& payer = cte.Ide.toma4;
  payer.toma = kivConversao::tmOutros;
  payer.CNPJCPF = FirstCellValue({"CNPJ", "CPF"}, section);
  payer.email = CellValue("Email", section);
  payer.fone = Digits("FoneFax", section);
  payer.IE = CellValue("InscricaoEstadual", section);
  payer.xNome = CellValue("NomeRazaoSocial", section);
  payer.xFant = CellValue("NomeFantasia", section);
  ReadAddressWithCountry(section, payer.enderToma);
  payer.enderToma.xCpl = CellValue("Complemento", section);
}

void ReadServiceValues(std::string_view reduced, TCTe& cte) {
  TvPrest& values = cte.vPrest;
  values.vTPrest = ParseDecimal(CellValue("ValorPrestacaoServico", reduced));
  values.vRec = ParseDecimal(CellValue("ValoraReceber", reduced));
  const std::string section = TagValue("COMPONENTESDOVALORDAPRESTACAODOSERVICO", reduced);
  const TStringArray names = AllTagValues("Nome", section);
  const TStringArray amounts = AllTagValues("Valor", section);
  for (std::size_t i = 0; i < names.size(); ++i) {
    TCompCollectionItem& component = values.comp.Add();
    component.xNome = CellText(names[i]);
    // A name without its value cell is a component of no value.
    component.vComp = i < amounts.size() ? ParseDecimal(CellText(amounts[i])) : Currency();
  }
}

void ReadCargoAndTaxes(std::string_view reduced, TCTe& cte) {
  const std::string cargo = TagValue("CARGA", reduced);
  cte.infCarga.vCarga = ParseDecimal(CellValue("ValorTotaldaCarga", cargo));
  cte.infCarga.proPred = CellValue("ProdutoPredominante", cargo);
  cte.infCarga.xOutCat = CellValue("OutrasCaracteristicas", cargo);

  const std::string quantities = TagValue("QUANTIDADESDECARGA", reduced);
  const TStringArray units = AllTagValues("Unidade", quantities);
  const TStringArray measures = AllTagValues("Medida", quantities);
  const TStringArray amounts = AllTagValues("Quantidade", quantities);
  for (std::size_t i = 0; i < units.size(); ++i) {
    TInfQCollectionItem& quantity = cte.infCarga.infQ.Add();
    bool ok = false;
    quantity.cUnid = kivConversao::CodeToMeasureUnit(ok, PageDigits(CellText(units[i])));
    // A unit without its measure or quantity cell has none.
    quantity.tpMed = i < measures.size() ? CellText(measures[i]) : std::string();
    quantity.qCarga = i < amounts.size() ? ParseDecimal(CellText(amounts[i])) : Currency();
  }

  const std::string road = TagValue("RODOVIARIO", reduced);
  cte.Rodo.RNTRC = CellValue("RNTRC", road);
  cte.Rodo.dPrev = ParseDateTime(CellValue("DataEntrega", road));
  bool ok = false;
  cte.Rodo.Lota = kivConversao::CodeToFullLoad(ok, CellValue("Lotacao", road));

  // Only the two situations below have their values on the page; writing any other as
  // situation 00 with zero values would misstate the tax, so such a page is refused.
  const std::string taxes = TagValue("IMPOSTOS", reduced);
  const std::string shown = CellValue("CST", taxes);
  const std::string situation = IcmsSituationCode(shown);
  TICMS& icms = cte.Imp.ICMS;
  if (situation == "00") {
    icms.SituTrib = kivConversao::CodeToIcmsCst(ok, situation);
    icms.ICMS00.CST = icms.SituTrib;
    icms.ICMS00.vBC = ParseDecimal(CellValue("BasedecalculoICMS", taxes));
    icms.ICMS00.pICMS = ParseDecimal(CellValue("AliquotaICMS", taxes));
    icms.ICMS00.vICMS = ParseDecimal(CellValue("ValordoICMS", taxes));
  } else if (situation == "40") {
    icms.SituTrib = kivConversao::CodeToIcmsCst(ok, situation);
    icms.ICMS45.CST = icms.SituTrib;
  } else if (shown.empty()) {
    throw Exception("A página não informa a situação tributária (CST) do ICMS do CT-e.");
  } else {
    // A broken page can leave a whole run of cells in this one; the console gets a line.
    const std::string named = shown.size() > 60 ? shown.substr(0, 60) + "..." : shown;
    throw Exception("A situação tributária do ICMS \"" + named +
                    "\" não é convertida: só as situações 00 e 40 são aceitas.");
  }
}

}  // namespace ZemoPagrelCTe

// The head of the document: identification with the referenced documents, issuer, issue by a
// public agency, recipient, pick-up and delivery places and the persons authorised to obtain
// the XML. One WriteField line per layout field, in layout order.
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
using ZemoUtil::OnlyDigits;

namespace {

// The default alert message for Check.
constexpr std::string_view kInvalid = "Conteúdo inválido";
// The Brazil country code, also available as the named constant kBrazil. It is used as a fixed
// country for CNPJ/CPF fields in refNF, entrega and autXML, and for the issuer's cPais. WriteDest
// compares the recipient's country against it.
constexpr int kBrazil = 1058;
// In the homologation environment (tpAmb taHomologacao), this text replaces the recipient's name
// in E04.
constexpr std::string_view kHomologationName = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// A failed check of a field just written.
void Check(TGerador& gerador, bool ok, std::string_view id, std::string_view tag, std::string_view description,
           std::string_view message = kInvalid) {
  // Only records an alert. The value has already been written, so the output keeps it as given.
  if (!ok) gerador.AddAlert(id, tag, description, message);
}

// Date and time with the issuer state's UTC offset at that moment (layouts from 3.00 on).
std::string DateTimeWithOffset(TDateTime value, int cUF) {
  // The offset is looked up with both the state abbreviation and the moment itself. Callers write
  // the result as a 25-character field.
  return kivAuxiliar::FormatXmlDateTime(value) +
         kivAuxiliar::UTCOffsetForUF(kivAuxiliar::UFCodeToAbbreviation(cUF), value);
}

// The numeric code inside the settled Id; 0 when the Id holds no key (the key could not be built).
int NumericCodeOfId(const std::string& id, double version) {
  // Strips the Id's prefix and any separators, so "NFe" plus 44 digits leaves the bare key.
  const std::string digits = OnlyDigits(id);
  // Any digit count other than 44 gives 0, which WriteIde writes as zero-padded, for example
  // "00000000" from version 2.00 on.
  return digits.size() == 44 ? kivAuxiliar::NumericCodeFromKey(digits, version) : 0;
}

// For example, a maximum of 500 ends the message with "Máximo 500".
std::string OccurrenceMessage(int maximum) {
  return "Número de ocorrências maior que o máximo permitido - Máximo " + rtl::IntToStr(maximum);
}

}  // namespace

// Writes the identification fields in layout order, with the version deciding the variants. Before
// 2.00, cNF has 9 digits. From 3.00, issue dates carry a UTC offset, idDest, indFinal and indPres
// appear, and the referenced documents move from after cMunFG to the end of the group.
void TNFeW::WriteIde() {
  const kivNFe::TIde& ide = NFe.Ide;
  const double version = NFe.infNFe.Versao();
  Gerador.WriteGroup("ide", "B01", true);
  Gerador.WriteField(fkInteger, "B02", "cUF", 2, 2, 1, ide.cUF, "Código do UF (Unidade da Federação)");
  Check(Gerador, kivAuxiliar::IsValidUFCode(ide.cUF), "B02", "cUF", "Código do UF (Unidade da Federação)");
  // cNF is taken from the settled infNFe.ID, not from ide, so the Id must be built before this
  // writer runs.
  if (version < 2.00)
    Gerador.WriteField(fkString, "B03", "cNF", 9, 9, 1, ZemoUtil::IntToZeroPadded(NumericCodeOfId(NFe.infNFe.ID, version), 9),
                       "Número da Nota Fiscal Eletrônica");
  else
    Gerador.WriteField(fkString, "B03", "cNF", 8, 8, 1, ZemoUtil::IntToZeroPadded(NumericCodeOfId(NFe.infNFe.ID, version), 8),
                       "Número da Nota Fiscal Eletrônica");
  Gerador.WriteField(fkString, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
  Gerador.WriteField(fkString, "B05", "indPag", 1, 1, 1, PaymentIndicatorToCode(ide.indPag), "Indicador da forma de pagamento");
  Gerador.WriteField(fkInteger, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo");
  Gerador.WriteField(fkInteger, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
  Gerador.WriteField(fkInteger, "B08", "nNF", 1, 9, 1, ide.nNF, "Número do Documento Fiscal");
  if (version >= 3.00) {
    Gerador.WriteField(fkString, "B09", "dhEmi", 25, 25, 1, DateTimeWithOffset(ide.dEmi, ide.cUF), "Data de emissão");
    // dhSaiEnt is written only for model 55 with a nonzero date.
    if (ide.modelo == 55 && ide.dSaiEnt != 0)
      Gerador.WriteField(fkString, "B10", "dhSaiEnt", 25, 25, 0, DateTimeWithOffset(ide.dSaiEnt, ide.cUF),
                         "Data de saída ou entrada da mercadoria/produto");
  } else {
    // Before 3.00, dSaiEnt is always offered (occurrence 0), and hSaiEnt follows only when dSaiEnt
    // is above zero.
    Gerador.WriteField(fkDate, "B09", "dEmi", 10, 10, 1, TFieldValue::FromDateTime(ide.dEmi), "Data de emissão");
    Gerador.WriteField(fkDate, "B10", "dSaiEnt", 10, 10, 0, TFieldValue::FromDateTime(ide.dSaiEnt),
                       "Data de saída ou entrada da mercadoria/produto");
    if (ide.dSaiEnt > 0)
      Gerador.WriteField(fkTime, "B10a", "hSaiEnt", 8, 8, 0, TFieldValue::FromDateTime(ide.hSaiEnt),
                         "Hora de saída ou entrada da mercadoria/produto");
  }
  Gerador.WriteField(fkString, "B11", "tpNF", 1, 1, 1, NFeTypeToCode(ide.tpNF), "Tipo do Documento Fiscal");
  if (version >= 3.00)
    Gerador.WriteField(fkString, "B11a", "idDest", 1, 1, 1, OperationDestinationToCode(ide.idDest), "Destino da Operação");
  Gerador.WriteField(fkInteger, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
  Check(Gerador, kivAuxiliar::ValidateMunicipalityCode(ide.cMunFG), "B12", "cMunFG", "Código do Município FG");
  // Before 3.00, the NFref groups sit between cMunFG and tpImp.
  if (version < 3.00) WriteNFref();
  // Restores IDNivel to the ide group's id after the NFref groups. The same reset follows
  // enderEmit and enderDest.
  Gerador.IDNivel = "B01";
  Gerador.WriteField(fkString, "B21", "tpImp", 1, 1, 1, PrintFormatToCode(ide.tpImp), "Formato de Impressão do DANFE");
  Gerador.WriteField(fkString, "B22", "tpEmis", 1, 1, 1, EmissionTypeToCode(ide.tpEmis), "Forma de Emissão da NF-e");
  Gerador.WriteField(fkInteger, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
  Gerador.WriteField(fkString, "B24", "tpAmb", 1, 1, 1, EnvironmentToCode(ide.tpAmb), "Identificação do Ambiente");
  Gerador.WriteField(fkString, "B25", "finNFe", 1, 1, 1, NFePurposeToCode(ide.finNFe), "Finalidade de emissão da NFe");
  if (version >= 3.00) {
    Gerador.WriteField(fkString, "B25a", "indFinal", 1, 1, 1, FinalConsumerToCode(ide.indFinal),
                       "Indicador de Operação com Consumidor Final");
    Gerador.WriteField(fkString, "B25b", "indPres", 1, 1, 1, BuyerPresenceToCode(ide.indPres),
                       "Indicador de Presença do Consumidor Final");
  }
  Gerador.WriteField(fkString, "B26", "procEmi", 1, 1, 1, EmissionProcessToCode(ide.procEmi), "Processo de emissão da NF-e");
  Gerador.WriteField(fkString, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do Processo de emissão da NF-e");
  // Either a contingency time or a justification is enough to write both fields, each as
  // mandatory.
  if (ide.dhCont > 0 || !ide.xJust.empty()) {
    // From 3.00 the contingency time carries the state's offset in 25 characters; before that it
    // has 19 characters and no offset.
    if (version >= 3.00)
      Gerador.WriteField(fkString, "B28", "dhCont", 25, 25, 1, DateTimeWithOffset(ide.dhCont, ide.cUF),
                         "Data e Hora de entrada em contingencia");
    else
      Gerador.WriteField(fkString, "B28", "dhCont", 19, 19, 1, kivAuxiliar::FormatXmlDateTime(ide.dhCont),
                         "Data e Hora de entrada em contingencia");
    Gerador.WriteField(fkString, "B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa de entrada em contingencia");
  }
  // From 3.00, the NFref groups close the ide group.
  if (version >= 3.00) WriteNFref();
  Gerador.WriteGroup("/ide", "", true);
}

// Each reference becomes one NFref group. Each kind inside it is written when its marker is set
// (key non-empty, nNF above zero, nCOO non-empty), so one item can hold more than one kind, or
// none.
void TNFeW::WriteNFref() {
  const kivNFe::TNFrefCollection& refs = NFe.Ide.NFref;
  for (int i = 0; i < refs.Count(); ++i) {
    const kivNFe::TNFrefCollectionItem& ref = refs[i];
    Gerador.WriteGroup("NFref", "B12a", true);
    if (!ref.refNFe.empty()) WriteRefNFe(i);
    if (ref.RefNF.nNF > 0) WriteRefNF(i);
    if (ref.RefNFP.nNF > 0) WriteRefNFP(i);
    if (!ref.refCTe.empty()) WriteRefCTe(i);
    if (!ref.RefECF.nCOO.empty()) WriteRefECF(i);
    Gerador.WriteGroup("/NFref", "", true);
  }
  // Checked after all groups are written, so with 501 references all 501 are still output and only
  // an alert is added.
  if (refs.Count() > 500)
    Gerador.AddAlert("B12a", "NFref", "Quantidade de Documento Fiscal", OccurrenceMessage(500));
}

void TNFeW::WriteRefNFe(int i) {
  // Only the digits of the key are written and checked.
  const std::string key = OnlyDigits(NFe.Ide.NFref[i].refNFe);
  Gerador.WriteField(fkDigits, "B13", "refNFe", 44, 44, 1, key, "Chave de acesso das NF-e referenciadas");
  Check(Gerador, kivAuxiliar::ValidateAccessKey("NFe" + key), "B13", "refNFe", "Chave de acesso das NF-e referenciadas");
}

// A referenced paper invoice. Its CNPJ is written with the fixed Brazil country.
void TNFeW::WriteRefNF(int i) {
  const kivNFe::TRefNF& ref = NFe.Ide.NFref[i].RefNF;
  Gerador.WriteGroup("refNF", "B14", true);
  Gerador.WriteField(fkInteger, "B15", "cUF", 2, 2, 1, ref.cUF, "Código do UF (Unidade da Federação)");
  Check(Gerador, kivAuxiliar::IsValidUFCode(ref.cUF), "B15", "cUF", "Código do UF (Unidade da Federação)");
  Gerador.WriteField(fkDigits, "B16", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
  Check(Gerador, kivAuxiliar::ValidateYearMonth(ref.AAMM), "B16", "AAMM", "Ano e Mês", "Periodo inválido");
  // The same id B17 is passed for both the CNPJ and CPF variants.
  Gerador.WriteCnpjCpfField("B17", "B17", ref.CNPJ, kBrazil);
  Gerador.WriteField(fkInteger, "B18", "mod", 2, 2, 1, ref.modelo, "Modelo");
  Check(Gerador, kivAuxiliar::IsReferencedNFModel(ref.modelo), "B18", "mod", "Modelo", "Modelo de documento inválido");
  Gerador.WriteField(fkInteger, "B19", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
  Gerador.WriteField(fkInteger, "B20", "nNF", 1, 9, 1, ref.nNF, "Número do Documento Fiscal");
  Gerador.WriteGroup("/refNF", "", true);
}

// A producer's invoice. Its CNPJ/CPF is written with the issuer's country code, not Brazil's.
void TNFeW::WriteRefNFP(int i) {
  const kivNFe::TRefNFP& ref = NFe.Ide.NFref[i].RefNFP;
  Gerador.WriteGroup("refNFP", "B20a", true);
  Gerador.WriteField(fkInteger, "B20b", "cUF", 2, 2, 1, ref.cUF, "Código do UF (Unidade da Federação)");
  Check(Gerador, kivAuxiliar::IsValidUFCode(ref.cUF), "B20b", "cUF", "Código do UF (Unidade da Federação)");
  Gerador.WriteField(fkDigits, "B20c", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
  Check(Gerador, kivAuxiliar::ValidateYearMonth(ref.AAMM), "B20c", "AAMM", "Ano e Mês", "Periodo inválido");
  Gerador.WriteCnpjCpfField("B20d", "B20e", ref.CNPJCPF, NFe.Emit.EnderEmit.cPais);
  Gerador.WriteField(fkString, "B20f", "IE", 1, 14, 1, ref.IE, "Inscrição Estadual");
  Gerador.WriteField(fkInteger, "B20f", "mod", 2, 2, 1, ref.modelo, "Modelo");
  Gerador.WriteField(fkInteger, "B20g", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
  Gerador.WriteField(fkInteger, "B20h", "nNF", 1, 9, 1, ref.nNF, "Número do Documento Fiscal");
  Gerador.WriteGroup("/refNFP", "", true);
}

void TNFeW::WriteRefCTe(int i) {
  // Only the digits of the key are written.
  const std::string key = OnlyDigits(NFe.Ide.NFref[i].refCTe);
  Gerador.WriteField(fkDigits, "B20i", "refCTe", 44, 44, 1, key, "Chave de acesso do CT-e referenciado");
  Check(Gerador, kivAuxiliar::ValidateAccessKey("NFe" + key), "B20i", "refCTe", "Chave de acesso do CT-e referenciado");
}

// Written by WriteNFref when nCOO is non-empty. The model is converted to its code with
// EcfModelToCode.
void TNFeW::WriteRefECF(int i) {
  const kivNFe::TRefECF& ref = NFe.Ide.NFref[i].RefECF;
  Gerador.WriteGroup("refECF", "B20j", true);
  Gerador.WriteField(fkString, "B20k", "mod", 2, 2, 1, EcfModelToCode(ref.modelo), "Modelo");
  Gerador.WriteField(fkInteger, "B20l", "nECF", 3, 3, 1, ref.nECF, "Número de ordem seqüencial do ECF");
  Gerador.WriteField(fkInteger, "B20m", "nCOO", 6, 6, 1, ref.nCOO, "Número do Contador de Ordem de Operação - COO");
  Gerador.WriteGroup("/refECF", "", true);
}

// Writes the issuer in layout order: document, names, address, then registrations and regime.
void TNFeW::WriteEmit() {
  const kivNFe::TEmit& emit = NFe.Emit;
  Gerador.WriteGroup("emit", "C01", true);
  Gerador.WriteCnpjCpfField("C02", "C02a", emit.CNPJCPF, emit.EnderEmit.cPais);
  Gerador.WriteField(fkString, "C03", "xNome", 2, 60, 1, emit.xNome, "Razão Social ou Nome");
  Gerador.WriteField(fkString, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome de Fantasia");
  WriteEnderEmit();
  Gerador.IDNivel = "C01";
  // "ISENTO" is written unchanged; any other IE is reduced to its digits, so "123.456.789" becomes
  // "123456789".
  Gerador.WriteField(fkString, "C17", "IE", 0, 14, 1, emit.IE == "ISENTO" ? emit.IE : OnlyDigits(emit.IE),
                     "Inscrição Estadual");
  // Validation runs only when ValidarInscricoes is set and the emission process is not
  // peAvulsaFisco. The UF for validation comes from ide.cUF, not from the issuer's address.
  if (Opcoes.ValidarInscricoes && NFe.Ide.procEmi != peAvulsaFisco) {
    if (emit.IE.empty())
      Gerador.AddAlert("C17", "IE", "Inscrição Estadual", "Nenhum valor informado");
    else
      Check(Gerador,
            kivAuxiliar::ValidateStateRegistration(emit.IE, kivAuxiliar::UFCodeToAbbreviation(NFe.Ide.cUF), true),
            "C17", "IE", "Inscrição Estadual");
  }
  Gerador.WriteField(fkString, "C18", "IEST", 2, 14, 0, emit.IEST, "Inscrição Estadual do Substituto tributário");
  Gerador.WriteField(fkString, "C19", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
  // CNAE is offered only alongside a municipal registration.
  if (!emit.IM.empty())
    Gerador.WriteField(fkString, "C20", "CNAE", 7, 7, 0, emit.CNAE, "Classificação Nacional de Atividades Econômicas");
  // CRT is written from 2.00 on. WriteICMS reads the same value to choose between the CSOSN and
  // CST groups.
  if (NFe.infNFe.Versao() >= 2.00)
    Gerador.WriteField(fkString, "C21", "CRT", 1, 1, 1, TaxRegimeToCode(emit.CRT), "Código de Regime Tributário");
  Gerador.WriteGroup("/emit", "", true);
}

void TNFeW::WriteEnderEmit() {
  const kivNFe::TenderEmit& ender = NFe.Emit.EnderEmit;
  // The municipality code, municipality name and UF are written from the country-adjusted place;
  // street, number, district and CEP come straight from the address.
  const TEnderecoAjustado place = AdjustAddressForCountry(ender.cMun, ender.xMun, ender.UF, ender.cPais);
  Gerador.WriteGroup("enderEmit", "C05", true);
  Gerador.WriteField(fkString, "C06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
  // The number passes through AdjustAddressNumber, controlled by the AjustarTagNro option.
  Gerador.WriteField(fkString, "C07", "nro", 1, 60, 1, ZemoUtil::AdjustAddressNumber(Opcoes.AjustarTagNro, ender.nro), "Número");
  Gerador.WriteField(fkString, "C08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento (Endereço)");
  Gerador.WriteField(fkString, "C09", "xBairro", 2, 60, 1, ender.xBairro, "Bairro");
  Gerador.WriteField(fkInteger, "C10", "cMun", 1, 7, 1, place.cMun, "Código do Município");
  Check(Gerador, kivAuxiliar::ValidateMunicipalityCode(ender.cMun), "C10", "cMun", "Código do Município");
  Gerador.WriteField(fkString, "C11", "xMun", 2, 60, 1, place.xMun, "Nome do Município");
  Gerador.WriteField(fkString, "C12", "UF", 2, 2, 1, place.UF, "Sigla da UF");
  Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(place.UF), "C12", "UF", "Sigla da UF");
  Gerador.WriteField(fkInteger, "C13", "CEP", 8, 8, 1, ender.CEP, "CEP");
  // Always written as the Brazil code; ender.cPais is used only for the adjustment and for
  // CNPJ/CPF.
  Gerador.WriteField(fkInteger, "C14", "cPais", 4, 4, 0, kBrazil, "Código do País");
  Gerador.WriteField(fkString, "C15", "xPais", 1, 60, 0, ender.xPais, "Nome do País");
  Gerador.WriteField(fkString, "C16", "fone", 6, 14, 0, OnlyDigits(ender.fone), "Telefone");
  Gerador.WriteGroup("/enderEmit", "", true);
}

// The whole group is omitted when the agency's CNPJ is blank after trimming.
void TNFeW::WriteAvulsa() {
  const kivNFe::TAvulsa& avulsa = NFe.Avulsa;
  if (rtl::Trim(avulsa.CNPJ).empty()) return;
  Gerador.WriteGroup("avulsa", "D01", true);
  Gerador.WriteField(fkString, "D02", "CNPJ", 14, 14, 1, avulsa.CNPJ, "CNPJ(MF)");
  Gerador.WriteField(fkString, "D03", "xOrgao", 1, 60, 1, avulsa.xOrgao, "Orgão emitente");
  Gerador.WriteField(fkString, "D04", "matr", 1, 60, 1, avulsa.matr, "Matrícula do agente");
  Gerador.WriteField(fkString, "D05", "xAgente", 1, 60, 1, avulsa.xAgente, "Nome do agente");
  Gerador.WriteField(fkString, "D06", "fone", 6, 14, 0, OnlyDigits(avulsa.fone), "Telefone");
  Gerador.WriteField(fkString, "D07", "UF", 2, 2, 1, avulsa.UF, "Sigla da UF");
  Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(avulsa.UF), "D07", "UF", "Sigla da UF");
  Gerador.WriteField(fkString, "D08", "nDAR", 1, 60, 0, avulsa.nDAR, "Número do Documento Arrecadação de Receita");
  Gerador.WriteField(fkDate, "D09", "dEmi", 10, 10, 0, TFieldValue::FromDateTime(avulsa.dEmi), "Data de emissão");
  // Written with two decimals, in sizes 1 to 15.
  Gerador.WriteField(fkDecimal2, "D10", "vDAR", 1, 15, 0, avulsa.vDAR,
                     "Valor total constante no Documento de arrecadação de Receita");
  Gerador.WriteField(fkString, "D11", "repEmi", 1, 60, 1, avulsa.repEmi, "Repartição Fiscal emitente");
  Gerador.WriteField(fkDate, "D12", "dPag", 10, 10, 1, TFieldValue::FromDateTime(avulsa.dPag),
                     "Data de pagamento do Documento de Arrecadação");
  Gerador.WriteGroup("/avulsa", "", true);
}

// Before 3.00, CNPJ/CPF is always written. From 3.00 it is written only for a Brazilian recipient
// with a document; otherwise idEstrangeiro is written. For example, at 3.10 with cPais equal to
// the Brazil code and an empty CNPJCPF, the result is E03a.
void TNFeW::WriteDest() {
  const kivNFe::TDest& dest = NFe.Dest;
  const double version = NFe.infNFe.Versao();
  const int model = NFe.Ide.modelo;
  Gerador.WriteGroup("dest", "E01", true);
  if (version < 3.00)
    Gerador.WriteCnpjCpfField("E02", "E03", dest.CNPJCPF, dest.EnderDest.cPais);
  else if (dest.EnderDest.cPais == kBrazil && !dest.CNPJCPF.empty())
    Gerador.WriteCnpjCpfField("E02", "E03", dest.CNPJCPF, dest.EnderDest.cPais);
  else
    Gerador.WriteField(fkString, "E03a", "idEstrangeiro", 1, 20, 1, dest.idEstrangeiro,
                       "Documento de Identificação do Estrangeiro");
  // Mandatory for model 55, optional otherwise.
  Gerador.WriteField(fkString, "E04", "xNome", 2, 60, model == 55 ? 1 : 0,
                     NFe.Ide.tpAmb == taHomologacao ? std::string(kHomologationName) : dest.xNome,
                     "Razão Social ou Nome");
  // Filled by WriteEnderDest. It stays empty when no address is written, and the IE check then
  // receives an empty UF.
  std::string uf;
  // Model 55 always writes the address; other models write it only when a street is given.
  if (model == 55 || !dest.EnderDest.xLgr.empty()) WriteEnderDest(uf);
  Gerador.IDNivel = "E01";
  // Depends on the Versao310 member, not on the version number read here.
  if (Versao310)
    Gerador.WriteField(fkString, "E16a", "indIEDest", 1, 1, 1, RecipientIeIndicatorToCode(dest.indIEDest),
                       "Indicador da IE do Destinatário");

  // The IE block is skipped when indIEDest is inIsento, and from 3.00 also when IE is empty.
  // Before 3.00, an empty IE is still written as an empty E17.
  if (dest.indIEDest != inIsento && !(dest.IE.empty() && version >= 3.00)) {
    // An empty IE or "ISENTO" is written as is. Otherwise the digits are written, except for a
    // blank IE under model 65. For example, IE "12.345" becomes "12345", while IE "  " under model
    // 65 writes nothing.
    if (dest.IE.empty() || dest.IE == "ISENTO")
      Gerador.WriteField(fkString, "E17", "IE", 0, 14, 1, dest.IE, "Inscrição Estadual");
    else if (!(rtl::Trim(dest.IE).empty() && model == 65))
      Gerador.WriteField(fkString, "E17", "IE", 0, 14, 1, OnlyDigits(dest.IE), "Inscrição Estadual");
    // Uses the UF from the adjusted recipient address, not the issuer's state.
    if (Opcoes.ValidarInscricoes && !dest.IE.empty() && dest.IE != "ISENTO")
      Check(Gerador, kivAuxiliar::ValidateStateRegistration(dest.IE, uf, true), "E17", "IE", "Inscrição Estadual");
  }

  Gerador.WriteField(fkString, "E18", "ISUF", 8, 9, 0, dest.ISUF, "Inscrição na SUFRAMA");
  // SUFRAMA is validated only under ValidarInscricoes and only when given.
  if (Opcoes.ValidarInscricoes && !dest.ISUF.empty())
    Check(Gerador, kivAuxiliar::ValidateSuframaCode(dest.ISUF), "E18", "ISUF", "Inscrição na SUFRAMA");
  Gerador.WriteField(fkString, "E18a", "IM", 1, 15, 0, dest.IM, "Inscrição Municipal");
  Gerador.WriteField(fkString, "E19", "email", 1, 60, 0, dest.Email, "Endereço de Email");
  Gerador.WriteGroup("/dest", "", true);
}

// Writes the recipient's address and returns its adjusted UF through uf for WriteDest's IE check.
void TNFeW::WriteEnderDest(std::string& uf) {
  const kivNFe::TenderDest& ender = NFe.Dest.EnderDest;
  const TEnderecoAjustado place = AdjustAddressForCountry(ender.cMun, ender.xMun, ender.UF, ender.cPais);
  uf = place.UF;
  Gerador.WriteGroup("enderDest", "E05", true);
  Gerador.WriteField(fkString, "E06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
  Gerador.WriteField(fkString, "E07", "nro", 1, 60, 1, ZemoUtil::AdjustAddressNumber(Opcoes.AjustarTagNro, ender.nro), "Número");
  Gerador.WriteField(fkString, "E08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento (Endereço)");
  Gerador.WriteField(fkString, "E09", "xBairro", 1, 60, 1, ender.xBairro, "Bairro");
  Gerador.WriteField(fkInteger, "E10", "cMun", 1, 7, 1, place.cMun, "Código do Município");
  Check(Gerador, kivAuxiliar::ValidateMunicipalityCode(place.cMun), "E10", "cMun", "Código do Município");
  Gerador.WriteField(fkString, "E11", "xMun", 2, 60, 1, place.xMun, "Nome do Município");
  Gerador.WriteField(fkString, "E12", "UF", 2, 2, 1, place.UF, "Sigla da UF");
  Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(place.UF), "E12", "UF", "Sigla da UF");
  Gerador.WriteField(fkInteger, "E13", "CEP", 8, 8, 0, ender.CEP, "CEP");
  // Zero-padded to four digits. A zero country code is written as an empty string and skips the
  // check below.
  Gerador.WriteField(fkString, "E14", "cPais", 1, 4, 0, ender.cPais != 0 ? ZemoUtil::IntToZeroPadded(ender.cPais, 4) : "",
                     "Código do País");
  // An unlisted code whose check digit fits may be a country newer than the table.
  if (ender.cPais != 0)
    Check(Gerador, kivAuxiliar::ValidateCountryCode(ender.cPais) >= 0, "E14", "cPais", "Código do País");
  Gerador.WriteField(fkString, "E15", "xPais", 2, 60, 0, ender.xPais, "Nome do País");
  Gerador.WriteField(fkString, "E16", "fone", 6, 14, 0, OnlyDigits(ender.fone), "Telefone");
  Gerador.WriteGroup("/enderDest", "", true);
}

// The group is omitted when the street is blank. The issuer's country drives both the address
// adjustment and the CNPJ/CPF field.
void TNFeW::WriteRetirada() {
  const kivNFe::TRetirada& place = NFe.Retirada;
  if (rtl::Trim(place.xLgr).empty()) return;
  const int country = NFe.Emit.EnderEmit.cPais;
  const TEnderecoAjustado adjusted = AdjustAddressForCountry(place.cMun, place.xMun, place.UF, country);
  Gerador.WriteGroup("retirada", "F01", true);
  Gerador.WriteCnpjCpfField("F02", "F02a", place.CNPJCPF, country);
  Gerador.WriteField(fkString, "F03", "xLgr", 2, 60, 1, place.xLgr, "Logradouro");
  Gerador.WriteField(fkString, "F04", "nro", 1, 60, 1, ZemoUtil::AdjustAddressNumber(Opcoes.AjustarTagNro, place.nro), "Número");
  Gerador.WriteField(fkString, "F05", "xCpl", 1, 60, 0, place.xCpl, "Complemento (Endereço)");
  Gerador.WriteField(fkString, "F06", "xBairro", 1, 60, 1, place.xBairro, "Bairro");
  Gerador.WriteField(fkInteger, "F07", "cMun", 1, 7, 1, adjusted.cMun, "Código do Município");
  Check(Gerador, kivAuxiliar::ValidateMunicipalityCode(adjusted.cMun), "F07", "cMun", "Código do Município");
  Gerador.WriteField(fkString, "F08", "xMun", 2, 60, 1, adjusted.xMun, "Nome do Município");
  Gerador.WriteField(fkString, "F09", "UF", 2, 2, 1, adjusted.UF, "Sigla da UF");
  Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(adjusted.UF), "F09", "UF", "Sigla da UF");
  Gerador.WriteGroup("/retirada", "", true);
}

// The group is omitted when the street is blank. Unlike retirada, the place is written without
// country adjustment, and CNPJ/CPF uses the fixed Brazil code.
void TNFeW::WriteEntrega() {
  const kivNFe::TEntrega& place = NFe.Entrega;
  if (rtl::Trim(place.xLgr).empty()) return;
  Gerador.WriteGroup("entrega", "G01", true);
  Gerador.WriteCnpjCpfField("G02", "G02a", place.CNPJCPF, kBrazil);
  Gerador.WriteField(fkString, "G03", "xLgr", 2, 60, 1, place.xLgr, "Logradouro");
  Gerador.WriteField(fkString, "G04", "nro", 1, 60, 1, ZemoUtil::AdjustAddressNumber(Opcoes.AjustarTagNro, place.nro), "Número");
  Gerador.WriteField(fkString, "G05", "xCpl", 1, 60, 0, place.xCpl, "Complemento (Endereço)");
  Gerador.WriteField(fkString, "G06", "xBairro", 1, 60, 1, place.xBairro, "Bairro");
  Gerador.WriteField(fkInteger, "G07", "cMun", 1, 7, 1, place.cMun, "Código do Município");
  Check(Gerador, kivAuxiliar::ValidateMunicipalityCode(place.cMun), "G07", "cMun", "Código do Município");
  Gerador.WriteField(fkString, "G08", "xMun", 2, 60, 1, place.xMun, "Nome do Município");
  Gerador.WriteField(fkString, "G09", "UF", 2, 2, 1, place.UF, "Sigla da UF");
  Check(Gerador, kivAuxiliar::IsValidUFAbbreviation(place.UF), "G09", "UF", "Sigla da UF");
  Gerador.WriteGroup("/entrega", "", true);
}

// Each authorised person gets an autXML group with a CNPJ/CPF written with the Brazil code.
void TNFeW::WriteAutXML() {
  const kivNFe::TautXMLCollection& persons = NFe.autXML;
  for (int i = 0; i < persons.Count(); ++i) {
    Gerador.WriteGroup("autXML", "G50", true);
    Gerador.WriteCnpjCpfField("G51", "G52", persons[i].CNPJCPF, kBrazil);
    Gerador.WriteGroup("/autXML", "", true);
  }
  // Checked after writing, so with 11 persons all are output and only an alert is added.
  if (persons.Count() > 10)
    Gerador.AddAlert("G50", "autXML", "Pessoas autorizadas a obter o XML", OccurrenceMessage(10));
}

}  // namespace kivNFeW

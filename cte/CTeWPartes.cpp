// The issuer, the four other parties with the sender's documents and the delivery place, the
// service values and the taxes with the ICMS group family that complements reuse.
#include "cte/CTeWHelpers.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"

namespace morvCTeW {

using namespace kivConversao;
using kivGerador::fkDate;
using kivGerador::fkDecimal2;
using kivGerador::fkDecimal3;
using kivGerador::fkDigits;
using kivGerador::fkInteger;
using kivGerador::fkString;
using grupos::TRepeated;
using grupos::WriteRepeated;

// ---- Shared shapes ----

namespace grupos {

// Writes the parties of the CT-e, the sender's documents and delivery place, the service values
// and the taxes. The four parties share WritePartyHead: a constant TPartyLayout gives each party's
// tag and ids, PartyValues copies its values into one shape, and a member pointer names the
// address writer to call between ISUF and email. Each WriteX then adds its own subgroups and
// closes the tag. WriteLocal serves locRet and locEnt with different id sets. The ICMS writers
// take their ids as a parameter, so one set of code writes both ImpIcmsIds and ImpCompIcmsIds.
void WriteLocal(TCTeW& w, const morvCTe::TLocal& place, const TLocalIds& ids) {
  // A place with neither CNPJ/CPF nor name is left out. Either one set writes the whole group with
  // all its required fields.
  if (place.CNPJCPF.empty() && place.xNome.empty()) return;
  kivGerador::TGerador& g = w.Gerador;
  g.WriteGroup(ids.group, ids.groupId);
  g.WriteCnpjCpfField(ids.CNPJ, ids.CPF, place.CNPJCPF, 1058);
  g.WriteField(fkString, ids.xNome, "xNome", 1, 60, 1, place.xNome, "Razão Social ou Nome");
  g.WriteField(fkString, ids.xLgr, "xLgr", 1, 255, 1, place.xLgr, "Logradouro");
  // The number goes through AddressNumber before writing, not as stored.
  g.WriteField(fkString, ids.nro, "nro", 1, 60, 1, w.AddressNumber(place.nro), "Número");
  g.WriteField(fkString, ids.xCpl, "xCpl", 1, 60, 0, place.xCpl, "Complemento (Endereço)");
  g.WriteField(fkString, ids.xBairro, "xBairro", 1, 60, 1, place.xBairro, "Bairro");
  g.WriteField(fkInteger, ids.cMun, "cMun", 7, 7, 1, place.cMun, "Código do Município");
  // The municipality check reuses the field's id, so its message points at the same element.
  w.CheckMunicipality(place.cMun, ids.cMun, "cMun", "Código do Município");
  g.WriteField(fkString, ids.xMun, "xMun", 1, 60, 1, place.xMun, "Nome do Município");
  g.WriteField(fkString, ids.UF, "UF", 2, 2, 1, place.UF, "Sigla da UF");
  w.CheckUF(place.UF, ids.UF, "UF", "Sigla da UF");
  // The closing tag is built from the same group name, so locRet and locEnt each close themselves.
  g.WriteGroup("/" + std::string(ids.group));
}

}  // namespace grupos

// ---- Issuer ----

void TCTeW::WriteEmit() {
  const morvCTe::TEmit& emit = CTe.Emit;
  Gerador.WriteGroup("emit", "#097");
  // The issuer's IE is always required and cut down to digits. It is checked against the UF of the
  // issuer's address, which WriteEnderEmit writes after the names.
  Gerador.WriteCnpjField("#098", emit.CNPJ, 1058, true);
  Gerador.WriteField(fkString, "#099", "IE", 2, 14, 1, ZemoUtil::OnlyDigits(emit.IE), "Inscrição Estadual");
  CheckStateRegistration(emit.IE, emit.enderEmit.UF, "#099");
  Gerador.WriteField(fkString, "#100", "xNome", 1, 60, 1, emit.xNome, "Razão Social ou Nome");
  Gerador.WriteField(fkString, "#101", "xFant", 1, 60, 0, emit.xFant, "Nome de Fantasia");
  WriteEnderEmit();
  Gerador.WriteGroup("/emit");
}

// ---- Sender, shipper, receiver and recipient ----

namespace {

// What sets one of the four parties apart: its tag, its ids (empty where it has no such field)
// and how its IE is written.
struct TPartyLayout {
  // The four constants below fill these in declaration order. An empty id means the party has no
  // such element.
  std::string_view group, groupId, CNPJ, CPF, IE;
  bool ieOnlyWhenGiven;  // the recipient leaves an empty IE out, check included
  int ieDigitsOccurs;    // occurrence of an IE written as digits
  std::string_view xNome, xFant, fone, ISUF, email;
};

// The party's values, whichever group they come from.
struct TPartyValues {
  // These are views into the party's and address's strings, so a TPartyValues must not outlive the
  // party it came from. Each writer builds one and uses it within a single call.
  std::string_view CNPJCPF, IE, xNome, xFant, fone, ISUF, email;
  int cPais;
  std::string_view UF;  // of the party's own address, for the IE check
};

template <class Party>
TPartyValues PartyValues(const Party& p, const morvCTe::TEnderecoCompleto& address) {
  // xFant and ISUF start empty and are filled only for party types that have them.
  TPartyValues v{p.CNPJCPF, p.IE, p.xNome, {}, p.fone, {}, p.email, address.cPais, address.UF};
  // The requires-expression is decided at compile time, so a party type without xFant compiles to
  // nothing here instead of failing.
  if constexpr (requires { p.xFant; }) v.xFant = p.xFant;
  if constexpr (requires { p.ISUF; }) v.ISUF = p.ISUF;
  return v;
}

// Opens the party's group and writes it up to its e-mail; the caller adds what follows and closes.
void WritePartyHead(TCTeW& w, const TPartyLayout& l, const TPartyValues& v, void (TCTeW::*writeAddress)()) {
  kivGerador::TGerador& g = w.Gerador;
  g.WriteGroup(l.group, l.groupId);
  // WritePartyCnpjCpf chooses between CNPJ and CPF, using the country code of the party's address
  // as well as the number.
  w.WritePartyCnpjCpf(l.CNPJ, l.CPF, v.CNPJCPF, v.cPais);
  // The IE is written unless the layout says "only when given" and the IE is empty. The
  // recipient's empty IE is dropped together with its check, while the other three write an empty
  // IE.
  if (!l.ieOnlyWhenGiven || !v.IE.empty()) {
    const bool exempt = rtl::Trim(v.IE) == "ISENTO";
    // Minimum size is 0 for every party. An exempt IE (compared after trimming) forces occurrence
    // 1; otherwise the layout's occurrence applies. So exped with " ISENTO " gets 1, and with
    // "123" gets 0.
    g.WriteField(fkString, l.IE, "IE", 0, 14, exempt ? 1 : l.ieDigitsOccurs, TCTeW::StateRegistrationText(v.IE),
                 "Inscrição Estadual");
    w.CheckStateRegistration(v.IE, v.UF, l.IE);
  }
  // The name passes through PartyName before it is written.
  g.WriteField(fkString, l.xNome, "xNome", 1, 60, 1, w.PartyName(v.xNome), "Razão Social ou Nome");
  // Only parties whose layout has an xFant id get this field. For the others the id is empty and
  // nothing is written.
  if (!l.xFant.empty()) g.WriteField(fkString, l.xFant, "xFant", 1, 60, 0, v.xFant, "Nome de Fantasia");
  g.WriteField(fkString, l.fone, "fone", 7, 12, 0, ZemoUtil::OnlyDigits(v.fone), "Telefone");
  if (!l.ISUF.empty()) {
    g.WriteField(fkString, l.ISUF, "ISUF", 8, 9, 0, v.ISUF, "Inscrição na SUFRAMA");
    w.CheckSuframa(v.ISUF, l.ISUF, "ISUF", "Inscrição na SUFRAMA");
  }
  (w.*writeAddress)();
  g.WriteField(fkString, l.email, "email", 1, 60, 0, v.email, "Endereço de Email");
}

// Sender: the IE has occurrence 1, there is an xFant, and there is no ISUF.
constexpr TPartyLayout kRem{"rem", "#112", "#113", "#114", "#115", false, 1, "#116", "#117", "#118", "", "#130"};
// Shipper and receiver share one shape: no xFant, no ISUF, and IE occurrence 0.
constexpr TPartyLayout kExped{"exped", "#167", "#168", "#169", "#170", false, 0, "#171", "", "#172", "", "#184"};
constexpr TPartyLayout kReceb{"receb", "#185", "#186", "#187", "#188", false, 0, "#189", "", "#190", "", "#202"};
// Recipient: the IE is written only when given, there is an ISUF, and there is no xFant.
constexpr TPartyLayout kDest{"dest", "#203", "#204", "#205", "#206", true, 1, "#207", "", "#208", "#209", "#221"};

}  // namespace

void TCTeW::WriteRem() {
  const morvCTe::TRem& rem = CTe.Rem;
  // A sender with neither document number nor name is omitted, together with all its invoices.
  if (rem.CNPJCPF.empty() && rem.xNome.empty()) return;
  WritePartyHead(*this, kRem, PartyValues(rem, rem.enderReme), &TCTeW::WriteEnderReme);
  // The sender's documents go inside rem, after its e-mail and before its closing tag, in the
  // order NF, NF-e, other documents.
  WriteInfNF();
  WriteInfNFe();
  WriteInfOutros();
  Gerador.WriteGroup("/rem");
}

void TCTeW::WriteExped() {
  const morvCTe::TExped& exped = CTe.Exped;
  if (exped.CNPJCPF.empty() && exped.xNome.empty()) return;
  WritePartyHead(*this, kExped, PartyValues(exped, exped.enderExped), &TCTeW::WriteEnderExped);
  Gerador.WriteGroup("/exped");
}

void TCTeW::WriteReceb() {
  const morvCTe::TReceb& receb = CTe.Receb;
  if (receb.CNPJCPF.empty() && receb.xNome.empty()) return;
  WritePartyHead(*this, kReceb, PartyValues(receb, receb.enderReceb), &TCTeW::WriteEnderReceb);
  Gerador.WriteGroup("/receb");
}

void TCTeW::WriteDest() {
  const morvCTe::TDest& dest = CTe.Dest;
  if (dest.CNPJCPF.empty() && dest.xNome.empty()) return;
  WritePartyHead(*this, kDest, PartyValues(dest, dest.enderDest), &TCTeW::WriteEnderDest);
  // The delivery place goes inside dest, after its e-mail.
  WriteLocEnt();
  Gerador.WriteGroup("/dest");
}

// ---- The sender's documents and the delivery place ----

void TCTeW::WriteInfNF() {
  WriteRepeated(*this, CTe.Rem.infNF, {"infNF", "#131", "990", "Informações da Nota Fiscal"},
                [&](const morvCTe::TInfNFCollectionItem& nf) {
                  Gerador.WriteField(fkString, "#132", "nRoma", 1, 20, 0, nf.nRoma);
                  Gerador.WriteField(fkString, "#133", "nPed", 1, 20, 0, nf.nPed);
                  Gerador.WriteField(fkString, "#134", "mod", 2, 2, 1, NFModelToCode(nf.modelo));
                  Gerador.WriteField(fkString, "#135", "serie", 1, 3, 1, nf.serie, "Série do Documento Fiscal");
                  // nDoc is cut down to digits and written as fkDigits.
                  Gerador.WriteField(fkDigits, "#136", "nDoc", 1, 20, 1, ZemoUtil::OnlyDigits(nf.nDoc), "Número da Nota Fiscal");
                  Gerador.WriteField(fkDate, "#137", "dEmi", 10, 10, 1, nf.dEmi, "Data de emissão");
                  Gerador.WriteField(fkDecimal2, "#138", "vBC", 1, 15, 1, nf.vBC, "BC do ICMS");
                  Gerador.WriteField(fkDecimal2, "#139", "vICMS", 1, 15, 1, nf.vICMS, "Valor do ICMS");
                  Gerador.WriteField(fkDecimal2, "#140", "vBCST", 1, 15, 1, nf.vBCST, "Valor da BC do ICMS ST");
                  Gerador.WriteField(fkDecimal2, "#141", "vST", 1, 15, 1, nf.vST, "Valor TOTAL Icms substituição Tributária");
                  Gerador.WriteField(fkDecimal2, "#142", "vProd", 1, 15, 1, nf.vProd, "Valor Total Bruto dos Produtos ou Serviços");
                  Gerador.WriteField(fkDecimal2, "#143", "vNF", 1, 15, 1, nf.vNF, "Valor Total da NF-e");
                  Gerador.WriteField(fkInteger, "#144", "nCFOP", 4, 4, 1, nf.nCFOP, "CFOP");
                  Gerador.WriteField(fkDecimal3, "#145", "nPeso", 1, 15, 0, nf.nPeso, "Peso");
                  Gerador.WriteField(fkString, "#146", "PIN", 2, 9, 0, nf.PIN, "Inscrição na SUFRAMA");
                  // The check is called for every item, empty PIN included.
                  CheckSuframa(nf.PIN, "#146", "PIN", "Inscrição na SUFRAMA");
                  // Each NF may carry its own pickup place. WriteLocal skips it when both its
                  // document and its name are empty.
                  grupos::WriteLocal(*this, nf.locRet,
                                     {"locRet", "#147", "#148", "#149", "#150", "#151", "#152", "#153", "#154",
                                      "#155", "#156", "#157"});
                });
}

void TCTeW::WriteInfNFe() {
  WriteRepeated(*this, CTe.Rem.infNFe, {"infNFe", "#158", "990", "Informações da Nota Fiscal Eletrônica"},
                [&](const morvCTe::TInfNFECollectionItem& nfe) {
                  Gerador.WriteField(fkDigits, "#159", "chave", 44, 44, 1, ZemoUtil::OnlyDigits(nfe.chave),
                                     "Chave de acesso das NF-e referenciadas");
                  // The key written is digits only, and the check gets it as stored.
                  CheckAccessKey(nfe.chave, "#159", "chave", "Chave de acesso das NF-e referenciadas");
                  Gerador.WriteField(fkString, "#160", "PIN", 2, 9, 0, nfe.PIN, "Inscrição na SUFRAMA");
                  CheckSuframa(nfe.PIN, "#160", "PIN", "Inscrição na SUFRAMA");
                });
}

void TCTeW::WriteInfOutros() {
  WriteRepeated(*this, CTe.Rem.infOutros, {"infOutros", "#161", "990", "informações dos demais documentos"},
                [&](const morvCTe::TInfOutrosCollectionItem& doc) {
                  Gerador.WriteField(fkString, "#162", "tpDoc", 2, 2, 1, OtherDocumentTypeToCode(doc.tpDoc), "Tipo de documento originário");
                  Gerador.WriteField(fkString, "#163", "descOutros", 1, 100, 0, doc.descOutros, "Descrição");
                  Gerador.WriteField(fkString, "#164", "nDoc", 1, 20, 0, doc.nDoc, "Número");
                  Gerador.WriteField(fkDate, "#165", "dEmi", 10, 10, 1, doc.dEmi, "Data de emissão");
                  Gerador.WriteField(fkDecimal2, "#166", "vDocFisc", 1, 15, 0, doc.vDocFisc, "Valor do documento");
                });
}

void TCTeW::WriteLocEnt() {
  grupos::WriteLocal(*this, CTe.Dest.locEnt,
                     {"locEnt", "#222", "#223", "#224", "#225", "#226", "#227", "#228", "#229", "#230", "#231", "#232"});
}

// ---- Service values ----

void TCTeW::WriteVPrest() {
  Gerador.WriteGroup("vPrest", "#233");
  Gerador.WriteField(fkDecimal2, "#234", "vTPrest", 1, 15, 1, CTe.vPrest.vTPrest, "Valor total da prestação do serviço");
  Gerador.WriteField(fkDecimal2, "#235", "vRec", 1, 15, 1, CTe.vPrest.vRec, "Valor a Receber");
  WriteComp();
  Gerador.WriteGroup("/vPrest");
}

// Components reuse the shared WriteComponents with the component ids of vPrest.
void TCTeW::WriteComp() { grupos::WriteComponents(*this, CTe.vPrest.comp, {"Comp", "#236", "#237", "#238"}); }

// ---- Taxes ----

void TCTeW::WriteImp() {
  Gerador.WriteGroup("imp", "#239");
  // ICMS comes first in imp, followed by the optional tax total and the free text for the tax
  // authority.
  WriteICMS();
  Gerador.WriteField(fkDecimal2, "#275", "vTotTrib", 1, 15, 0, CTe.Imp.vTotTrib, grupos::TotalTaxesDescription);
  Gerador.WriteField(fkString, "#275", "infAdFisco", 1, 2000, 0, CTe.Imp.infAdFisco, "Informações adicionais de interesse do Fisco");
  Gerador.WriteGroup("/imp");
}

void TCTeW::WriteICMS() {
  using Writer = void (TCTeW::*)();
  // Indexed by grupos::TIcmsGroup.
  static constexpr Writer kWriters[] = {nullptr, &TCTeW::WriteICMS00, &TCTeW::WriteICMS20, &TCTeW::WriteICMS45,
                                        &TCTeW::WriteICMS60, &TCTeW::WriteICMS90, &TCTeW::WriteICMSOutraUF,
                                        &TCTeW::WriteICMSSN};
  // The table relies on TIcmsGroup values matching its positions, with None at 0 holding nullptr.
  // For example, cst41 maps to ICMS45, which is index 3, WriteICMS45. An unmapped CST gives None
  // and raises an alert instead.
  const TkivCSTIcms situation = CTe.Imp.ICMS.SituTrib;
  // The ICMS wrapper opens before the dispatch, so it is written even when the situation has no
  // group and only an alert is raised.
  Gerador.WriteGroup("ICMS", "#240");
  if (const Writer writer = kWriters[static_cast<int>(grupos::IcmsGroupOf(situation))])
    (this->*writer)();
  else
    grupos::AlertUnsupportedIcms(*this, situation, "#240", "ICMS");
  Gerador.WriteGroup("/ICMS");
}

// Each wrapper passes its own sub-record with the main id set. Only the one picked by SituTrib
// runs.
void TCTeW::WriteICMS00() { grupos::WriteIcms00(Gerador, CTe.Imp.ICMS.ICMS00, grupos::ImpIcmsIds); }
void TCTeW::WriteICMS20() { grupos::WriteIcms20(Gerador, CTe.Imp.ICMS.ICMS20, grupos::ImpIcmsIds); }
void TCTeW::WriteICMS45() { grupos::WriteIcms45(Gerador, CTe.Imp.ICMS.ICMS45, grupos::ImpIcmsIds); }
void TCTeW::WriteICMS60() { grupos::WriteIcms60(Gerador, CTe.Imp.ICMS.ICMS60, grupos::ImpIcmsIds); }
void TCTeW::WriteICMS90() { grupos::WriteIcms90(Gerador, CTe.Imp.ICMS.ICMS90, grupos::ImpIcmsIds); }
void TCTeW::WriteICMSOutraUF() { grupos::WriteIcmsOutraUF(Gerador, CTe.Imp.ICMS.ICMSOutraUF, grupos::ImpIcmsIds); }
void TCTeW::WriteICMSSN() { grupos::WriteIcmsSN(Gerador, CTe.Imp.ICMS.ICMSSN, grupos::ImpIcmsIds); }

// ---- The ICMS group family ----

namespace grupos {

// Seven id sets, one per ICMS group. Each starts with the group's id and then gives its fields'
// ids; ICMS00's five cover the group, CST, vBC, pICMS and vICMS.
const TIcmsIds ImpIcmsIds{
    {"#241", "#242", "#243", "#244", "#245"},
    {"#246", "#247", "#248", "#249", "#250", "#251"},
    {"#252", "#253"},
    {"#254", "#255", "#256", "#257", "#258", "#259"},
    {"#260", "#261", "#262", "#263", "#264", "#265", "#266"},
    {"#267", "#268", "#269", "#270", "#271", "#272"},
    {"#273", "#274"},
};

// These are the same shapes with the ids of the complement's tax group, so the writers below serve
// both.
const TIcmsIds ImpCompIcmsIds{
    {"#364", "#365", "#366", "#367", "#368"},
    {"#369", "#370", "#371", "#372", "#373", "#374"},
    {"#375", "#376"},
    {"#377", "#378", "#379", "#380", "#381", "#382"},
    {"#383", "#384", "#385", "#386", "#387", "#388", "#389"},
    {"#390", "#391", "#392", "#393", "#394", "#395"},
    {"#396", "#397"},
};

namespace {

struct TIcmsGroupEntry {
  TkivCSTIcms situation;
  TIcmsGroup group;
};

// CSTs 40, 41 and 51 all use the ICMS45 group, which writes only the CST. A CST not listed here
// falls to None.
constexpr TIcmsGroupEntry kIcmsGroups[] = {
    {cst00, TIcmsGroup::ICMS00},
    {cst20, TIcmsGroup::ICMS20},
    {cst40, TIcmsGroup::ICMS45},
    {cst41, TIcmsGroup::ICMS45},
    {cst51, TIcmsGroup::ICMS45},
    {cst60, TIcmsGroup::ICMS60},
    {cst90, TIcmsGroup::ICMS90},
    {cstICMSOutraUF, TIcmsGroup::ICMSOutraUF},
    {cstICMSSN, TIcmsGroup::ICMSSN},
};

constexpr std::string_view kCST = "Código da situação tributária";
constexpr std::string_view kBase = "Valor da BC do ICMS";
constexpr std::string_view kRate = "Alíquota do imposto";
constexpr std::string_view kAmount = "Valor do ICMS";
constexpr std::string_view kReduction = "Percentual da Redução de BC";
constexpr std::string_view kCredit = "Valor do Crédito outorgado/presumido";

}  // namespace

// This is a linear search over the table, and the first matching entry wins.
TIcmsGroup IcmsGroupOf(TkivCSTIcms situation) {
  for (const TIcmsGroupEntry& entry : kIcmsGroups)
    if (entry.situation == situation) return entry.group;
  return TIcmsGroup::None;
}

void AlertUnsupportedIcms(TCTeW& w, TkivCSTIcms situation, std::string_view id, std::string_view tag) {
  // When the CST has no code, the message says "sem código" instead of showing empty brackets.
  const std::string code = IcmsCstToCode(situation);
  w.Gerador.AddAlert(id, tag, "Situação tributária do ICMS",
                     "Situação tributária sem grupo no leiaute do CT-e [" + (code.empty() ? "sem código" : code) + "]");
}

void WriteIcms00(kivGerador::TGerador& g, const morvCTe::TCST00& v, const TIcmsIds& ids) {
  const auto& id = ids.ICMS00;
  g.WriteGroup("ICMS00", id.group);
  g.WriteField(fkString, id.CST, "CST", 2, 2, 1, IcmsCstToCode(v.CST), kCST);
  g.WriteField(fkDecimal2, id.vBC, "vBC", 1, 15, 1, v.vBC, kBase);
  g.WriteField(fkDecimal2, id.pICMS, "pICMS", 1, 5, 1, v.pICMS, kRate);
  g.WriteField(fkDecimal2, id.vICMS, "vICMS", 1, 15, 1, v.vICMS, kAmount);
  g.WriteGroup("/ICMS00");
}

void WriteIcms20(kivGerador::TGerador& g, const morvCTe::TCST20& v, const TIcmsIds& ids) {
  const auto& id = ids.ICMS20;
  g.WriteGroup("ICMS20", id.group);
  g.WriteField(fkString, id.CST, "CST", 2, 2, 1, IcmsCstToCode(v.CST), kCST);
  g.WriteField(fkDecimal2, id.pRedBC, "pRedBC", 1, 5, 1, v.pRedBC, kReduction);
  g.WriteField(fkDecimal2, id.vBC, "vBC", 1, 15, 1, v.vBC, kBase);
  g.WriteField(fkDecimal2, id.pICMS, "pICMS", 1, 5, 1, v.pICMS, kRate);
  g.WriteField(fkDecimal2, id.vICMS, "vICMS", 1, 15, 1, v.vICMS, kAmount);
  g.WriteGroup("/ICMS20");
}

void WriteIcms45(kivGerador::TGerador& g, const morvCTe::TCST45& v, const TIcmsIds& ids) {
  const auto& id = ids.ICMS45;
  g.WriteGroup("ICMS45", id.group);
  g.WriteField(fkString, id.CST, "CST", 2, 2, 1, IcmsCstToCode(v.CST), kCST);
  g.WriteGroup("/ICMS45");
}

void WriteIcms60(kivGerador::TGerador& g, const morvCTe::TCST60& v, const TIcmsIds& ids) {
  const auto& id = ids.ICMS60;
  g.WriteGroup("ICMS60", id.group);
  g.WriteField(fkString, id.CST, "CST", 2, 2, 1, IcmsCstToCode(v.CST), kCST);
  g.WriteField(fkDecimal2, id.vBCSTRet, "vBCSTRet", 1, 15, 1, v.vBCSTRet, kBase);
  g.WriteField(fkDecimal2, id.vICMSSTRet, "vICMSSTRet", 1, 15, 1, v.vICMSSTRet, kAmount);
  g.WriteField(fkDecimal2, id.pICMSSTRet, "pICMSSTRet", 1, 5, 1, v.pICMSSTRet, kRate);
  // vCred is written only when greater than a default Currency; otherwise the element is left out.
  if (v.vCred > Currency()) g.WriteField(fkDecimal2, id.vCred, "vCred", 1, 15, 1, v.vCred, kCredit);
  g.WriteGroup("/ICMS60");
}

void WriteIcms90(kivGerador::TGerador& g, const morvCTe::TCST90& v, const TIcmsIds& ids) {
  const auto& id = ids.ICMS90;
  g.WriteGroup("ICMS90", id.group);
  g.WriteField(fkString, id.CST, "CST", 2, 2, 1, IcmsCstToCode(v.CST), kCST);
  // Unlike ICMS20, where pRedBC is always written, here the reduction appears only when greater
  // than a default Currency.
  if (v.pRedBC > Currency()) g.WriteField(fkDecimal2, id.pRedBC, "pRedBC", 1, 5, 1, v.pRedBC, kReduction);
  g.WriteField(fkDecimal2, id.vBC, "vBC", 1, 15, 1, v.vBC, kBase);
  g.WriteField(fkDecimal2, id.pICMS, "pICMS", 1, 5, 1, v.pICMS, kRate);
  g.WriteField(fkDecimal2, id.vICMS, "vICMS", 1, 15, 1, v.vICMS, kAmount);
  if (v.vCred > Currency()) g.WriteField(fkDecimal2, id.vCred, "vCred", 1, 15, 1, v.vCred, kCredit);
  g.WriteGroup("/ICMS90");
}

void WriteIcmsOutraUF(kivGerador::TGerador& g, const morvCTe::TICMSOutraUF& v, const TIcmsIds& ids) {
  const auto& id = ids.ICMSOutraUF;
  g.WriteGroup("ICMSOutraUF", id.group);
  g.WriteField(fkString, id.CST, "CST", 2, 2, 1, IcmsCstToCode(v.CST), kCST);
  // The reduction for another state follows the same rule and is written only when positive.
  if (v.pRedBCOutraUF > Currency())
    g.WriteField(fkDecimal2, id.pRedBCOutraUF, "pRedBCOutraUF", 1, 5, 1, v.pRedBCOutraUF, kReduction);
  g.WriteField(fkDecimal2, id.vBCOutraUF, "vBCOutraUF", 1, 15, 1, v.vBCOutraUF, kBase);
  g.WriteField(fkDecimal2, id.pICMSOutraUF, "pICMSOutraUF", 1, 5, 1, v.pICMSOutraUF, kRate);
  g.WriteField(fkDecimal2, id.vICMSOutraUF, "vICMSOutraUF", 1, 15, 1, v.vICMSOutraUF, kAmount);
  g.WriteGroup("/ICMSOutraUF");
}

void WriteIcmsSN(kivGerador::TGerador& g, const morvCTe::TICMSSN& v, const TIcmsIds& ids) {
  const auto& id = ids.ICMSSN;
  g.WriteGroup("ICMSSN", id.group);
  // indSN is the only field of the simplified-regime group.
  g.WriteField(fkInteger, id.indSN, "indSN", 1, 1, 1, v.indSN);
  g.WriteGroup("/ICMSSN");
}

}  // namespace grupos

}  // namespace morvCTeW

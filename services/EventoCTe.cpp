// The event model's rules (authority, type code, description) and the writer of the event
// request: the common event fields, then the detail group of the event's type.
#include "services/EventoCTe.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "cte/CTeW.h"
#include "foundation/AccessKey.h"
#include "foundation/DocumentChecks.h"
#include "foundation/Rtl.h"
#include "foundation/StateRegistration.h"
#include "foundation/Util.h"
#include "foundation/XmlText.h"
#include "services/MessageHelpers.h"

namespace morvEventoCTe {

using namespace kivConversao;
using kivGerador::fkDecimal2;
using kivGerador::fkInteger;
using kivGerador::fkString;
using ZemoServiceMessages::Quoted;
using ZemoServiceMessages::RootGroup;

namespace {

// The event types this request knows, with the description it sends; their codes come from the
// shared event-type table.
struct TEventTypeRow {
  TkivTpEvento type;
  std::string_view description;
};
// EventTypeRow searches this table. A type absent here has no description, and GetEventTypeCode
// refuses it even when the shared table has a code for it.
constexpr std::array<TEventTypeRow, 6> kEventTypes = {{
    {teCCe, "Carta de Correcao"},
    {teCancelamento, "Cancelamento"},
    {teEPEC, "EPEC"},
    {teMultiModal, "Ocorrencias de Transito"},
    {teRegistroPassagem, "Registro de Passagem"},
    {teRegistroPassagemBRId, "Registro de Passagem BRId"},
}};

// Searches the six rows in order. The pointer refers to the static table, so it never dangles, and
// nullptr means the type is not supported here.
const TEventTypeRow* EventTypeRow(TkivTpEvento type) {
  const auto row = std::ranges::find(kEventTypes, type, &TEventTypeRow::type);
  return row == kEventTypes.end() ? nullptr : &*row;
}

// The state code at the head of a key: its first two characters as a number, 0 when they are
// not two digits.
int StateOfKey(std::string_view key) {
  // The raw key is read, not its digits only, so a key starting with a blank or punctuation gives
  // 0. For example, "3519..." gives 35.
  if (key.size() < 2 || !ZemoUtil::IsAsciiDigit(key[0]) || !ZemoUtil::IsAsciiDigit(key[1])) return 0;
  return (key[0] - '0') * 10 + (key[1] - '0');
}

// EPEC goes to one of two authorities by the key's state: these four to RS (43), the others
// that issue CT-e, and a key without a state, to SP (35).
constexpr std::array<int, 4> kEpecAtRS = {26, 35, 50, 51};
// 0 is listed so that an EPEC key without a readable state still goes to SP. Because GetOrgao
// checks kEpecAtRS first, a key of 35 goes to 43, and a key of 43, listed here, goes to 35.
constexpr std::array<int, 24> kEpecAtSP = {0,  11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24,
                                           25, 27, 28, 29, 31, 32, 33, 41, 42, 43, 52, 53};

// The sequence as at least two digits.
std::string TwoDigitSequence(int sequence) {
  char text[16];
  // "%.2d" pads with zeros to two digits: 5 gives "05", 12 stays "12" and 123 gives "123". Sixteen
  // bytes hold any int with its sign.
  std::snprintf(text, sizeof text, "%.2d", sequence);
  return text;
}

void CheckUF(kivGerador::TGerador& gerador, std::string_view uf, std::string_view id, std::string_view tag) {
  // Only adds an alert. The caller has already written the value, so an invalid abbreviation still
  // appears in the text.
  if (!kivAuxiliar::IsValidUFAbbreviation(uf)) gerador.AddAlert(id, tag, "Sigla da UF", "Conteúdo inválido");
}

void WriteCCe(kivGerador::TGerador& g, const TInfEvento& e) {
  const TDetEvento& d = e.detEvento;
  g.WriteGroup("evCCeCTe");
  // Minimum and maximum are both 17, the length of "Carta de Correcao".
  g.WriteField(fkString, "EP02", "descEvento", 17, 17, 1, e.GetEventDescription());
  // Writes one infCorrecao group per item, in collection order; an empty collection writes none.
  for (const TInfCorrecaoCollectionItem& item : d.infCorrecao) {
    g.WriteGroup("infCorrecao");
    g.WriteField(fkString, "EP04", "grupoAlterado", 1, 20, 1, item.grupoAlterado);
    g.WriteField(fkString, "EP05", "campoAlterado", 1, 20, 1, item.campoAlterado);
    g.WriteField(fkString, "EP06", "valorAlterado", 1, 500, 1, item.valorAlterado);
    g.WriteField(fkInteger, "EP07", "nroItemAlterado", 2, 2, 0, item.nroItemAlterado);
    g.WriteGroup("/infCorrecao");
  }
  // Written after every correction. SetCondUso supplies kCondicaoDeUsoCCe for empty text, but a
  // value assigned to xCondUso directly is written as it stands.
  g.WriteField(fkString, "EP08", "xCondUso", 1, 5000, 1, d.xCondUso);
  g.WriteGroup("/evCCeCTe");
}

void WriteCancellation(kivGerador::TGerador& g, const TInfEvento& e) {
  g.WriteGroup("evCancCTe");
  // Exactly 12 characters, the length of "Cancelamento".
  g.WriteField(fkString, "EP02", "descEvento", 12, 12, 1, e.GetEventDescription());
  g.WriteField(fkString, "EP03", "nProt", 15, 15, 1, e.detEvento.nProt);
  g.WriteField(fkString, "EP04", "xJust", 15, 255, 1, e.detEvento.xJust);
  g.WriteGroup("/evCancCTe");
}

void WriteEPEC(kivGerador::TGerador& g, const TInfEvento& e) {
  const TDetEvento& d = e.detEvento;
  g.WriteGroup("evEPECCTe");
  // Exactly 4 characters, the length of "EPEC".
  g.WriteField(fkString, "EP02", "descEvento", 4, 4, 1, e.GetEventDescription());
  g.WriteField(fkString, "EP04", "xJust", 15, 255, 1, d.xJust);
  g.WriteField(fkDecimal2, "EP05", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
  g.WriteField(fkDecimal2, "EP06", "vTPrest", 1, 15, 1, d.vTPrest, "Valor total da prestação do serviço");
  g.WriteField(fkDecimal2, "EP07", "vCarga", 1, 15, 1, d.vCarga, "Valor total da mercadoria");
  // toma04 wraps the taker's fields; it is closed only after the optional IE block.
  g.WriteGroup("toma04");
  g.WriteField(fkString, "EP09", "toma", 1, 1, 1, ServiceTakerToCode(d.toma), "Tomador do Serviço");
  g.WriteField(fkString, "EP10", "UF", 2, 2, 1, d.UF, "Sigla da UF");
  CheckUF(g, d.UF, "EP10", "UF");
  g.WriteCnpjCpfField("EP11", "EP12", d.CNPJCPF, 1058);
  // An empty IE writes nothing and skips its validation.
  if (!d.IE.empty()) {
    // The literal ISENTO, compared after trimming, is kept as given, blanks included. Any other
    // value loses its non-digits, so "123.456-7" becomes "1234567". The check below reads the raw
    // d.IE, not this form.
    const std::string ie = rtl::Trim(d.IE) == "ISENTO" ? d.IE : ZemoUtil::OnlyDigits(d.IE);
    g.WriteField(fkString, "EP13", "IE", 0, 14, 0, ie, "Inscrição Estadual");
    if (!kivAuxiliar::ValidateStateRegistration(d.IE, d.UF, true))
      g.AddAlert("EP13", "IE", "Inscrição Estadual", "Conteúdo inválido");
  }
  g.WriteGroup("/toma04");
  g.WriteField(fkString, "EP14", "modal", 2, 2, 1, TransportModeToCode(d.modal), "Tipo de Modal");
  g.WriteField(fkString, "EP15", "UFIni", 2, 2, 1, d.UFIni, "Sigla da UF");
  CheckUF(g, d.UFIni, "EP15", "UFIni");
  g.WriteField(fkString, "EP16", "UFFim", 2, 2, 1, d.UFFim, "Sigla da UF");
  CheckUF(g, d.UFFim, "EP16", "UFFim");
  g.WriteGroup("/evEPECCTe");
}

void WriteMultimodal(kivGerador::TGerador& g, const TInfEvento& e) {
  g.WriteGroup("evRegMultimodal");
  // Exactly 23 characters, the length of "Ocorrencias de Transito".
  g.WriteField(fkString, "EP02", "descEvento", 23, 23, 1, e.GetEventDescription());
  g.WriteField(fkString, "EP03", "xRegistro", 15, 1000, 1, e.detEvento.xRegistro);
  g.WriteField(fkString, "EP04", "nDoc", 1, 43, 0, e.detEvento.nDoc);
  g.WriteGroup("/evRegMultimodal");
}

// The detail writer of each type; the passage registrations have no detail group.
struct TDetailRow {
  TkivTpEvento type;
  void (*write)(kivGerador::TGerador&, const TInfEvento&);
};
// GenerateXml searches this table. A type without a row, such as either passage registration, gets
// an empty detEvento group.
constexpr std::array<TDetailRow, 4> kDetails = {{
    {teCCe, &WriteCCe},
    {teCancelamento, &WriteCancellation},
    {teEPEC, &WriteEPEC},
    {teMultiModal, &WriteMultimodal},
}};

}  // namespace

TkivTpEvento EventTypeOfCode(std::string_view code) {
  bool ok = false;
  // ok comes back false for an unknown or empty code; the type returned then is ignored, so no
  // such code is taken for a listed type.
  const TkivTpEvento type = CodeToEventType(ok, code);
  return ok ? type : teDesconhecido;
}

std::string_view EventTypeDescription(TkivTpEvento type) {
  const TEventTypeRow* row = EventTypeRow(type);
  return row == nullptr ? std::string_view() : row->description;
}

void TDetEvento::SetCondUso(std::string_view text) {
  xCondUso = text.empty() ? std::string(kCondicaoDeUsoCCe) : std::string(text);
}

int TInfEvento::GetOrgao() const {
  // Computed before the branch because both the EPEC rule and the fallback use it.
  const int keyState = StateOfKey(chCTe);
  // For EPEC, cOrgao is ignored. A key state found in neither list, for example 99, gives 0
  // without an exception.
  if (tpEvento == teEPEC) {
    if (std::ranges::find(kEpecAtRS, keyState) != kEpecAtRS.end()) return 43;
    if (std::ranges::find(kEpecAtSP, keyState) != kEpecAtSP.end()) return 35;
    return 0;
  }
  // A non-zero cOrgao wins. Otherwise a key "31..." gives 31, and a key without two leading digits
  // throws.
  if (cOrgao != 0) return cOrgao;
  if (keyState == 0) throw EventoException("Campo cOrgao não informado.");
  return keyState;
}

std::string TInfEvento::GetEventTypeCode() const {
  // Checked against this file's table, so an unsupported type throws before any code is produced.
  if (EventTypeRow(tpEvento) == nullptr) throw EventoException("Tipo do Evento não Implementado!");
  return EventTypeToCode(tpEvento);
}

std::string TInfEvento::GetEventDescription() const {
  const std::string_view description = EventTypeDescription(tpEvento);
  if (description.empty()) throw EventoException("Descrição do Evento não Implementado!");
  return std::string(description);
}

std::string TInfEvento::GetEventVersion() const { return "2.00"; }

bool TEventoCTe::GenerateXml() {
  // Exceptions thrown further down leave the text written up to that point.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.WriteGroup(RootGroup("eventoCTe", morvCTeW::CTeNamespace, "1.04"));
  // Throws when Evento is empty. The reference lets the Id built below be stored in the item
  // itself.
  TInfEvento& e = SentEvent().InfEvento;
  // Taken before any event field is written, so an unsupported type throws with only the root
  // group in the text.
  const std::string typeCode = e.GetEventTypeCode();
  // With a six-digit code, 44 key digits and sequence 3, the Id is 2 + 6 + 44 + 2 = 54 characters,
  // ending in "03".
  e.Id = "ID" + typeCode + ZemoUtil::OnlyDigits(e.chCTe) + TwoDigitSequence(e.nSeqEvento);
  Gerador.WriteGroup("infEvento " + Quoted("Id", e.Id));
  // A key with fewer than 44 digits makes the Id shorter than 54 and adds the alert. A longer key
  // or a three-digit sequence is not caught here.
  if (e.Id.size() < 54) Gerador.AddAlert("EP04", "ID", "", "ID de Evento inválido");
  // GetOrgao may throw here, after infEvento is already open.
  Gerador.WriteField(fkInteger, "EP05", "cOrgao", 1, 2, 1, e.GetOrgao());
  Gerador.WriteField(fkString, "EP06", "tpAmb", 1, 1, 1, EnvironmentToCode(e.tpAmb), "Identificação do Ambiente");
  // Only the digits count. Eleven digits write CPF, fourteen write CNPJ, and any other length
  // writes neither and adds no alert.
  const std::string author = ZemoUtil::OnlyDigits(e.CNPJ);
  if (author.size() == 11) {
    Gerador.WriteField(fkString, "EP07", "CPF", 11, 11, 1, author, "CPF");
    if (!kivAuxiliar::ValidateCpf(author)) Gerador.AddAlert("HP11", "CPF", "CPF", "Conteúdo inválido");
  } else if (author.size() == 14) {
    Gerador.WriteField(fkString, "EP07", "CNPJ", 14, 14, 1, author, "CNPJ(MF)");
    if (!kivAuxiliar::ValidateCnpj(author)) Gerador.AddAlert("HP10", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
  }
  // The key is written as given, not reduced to digits, while the check below uses only its
  // digits.
  Gerador.WriteField(fkString, "EP08", "chCTe", 44, 44, 1, e.chCTe, "Chave da NFe");
  if (!kivAuxiliar::ValidateAccessKey("NFe" + ZemoUtil::OnlyDigits(e.chCTe)))
    Gerador.AddAlert("EP08", "chCTe", "", "Chave de CTe inválida");
  Gerador.WriteField(fkString, "EP09", "dhEvento", 1, 27, 1, kivAuxiliar::FormatXmlDateTime(e.dhEvento));
  // The same code that went into the Id.
  Gerador.WriteField(fkInteger, "EP10", "tpEvento", 6, 6, 1, typeCode);
  Gerador.WriteField(fkInteger, "EP11", "nSeqEvento", 1, 2, 1, e.nSeqEvento);
  Gerador.WriteGroup("detEvento " + Quoted("versaoEvento", "1.04"));
  // Searched by type; types without a detail writer leave the detEvento group empty.
  const auto detail = std::ranges::find(kDetails, e.tpEvento, &TDetailRow::type);
  if (detail != kDetails.end()) detail->write(Gerador, e);
  Gerador.WriteGroup("/detEvento");
  Gerador.WriteGroup("/infEvento");
  Gerador.WriteGroup("/eventoCTe");
  return Gerador.ListaDeAlertas.Count() == 0;
}

}  // namespace morvEventoCTe

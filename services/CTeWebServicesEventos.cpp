// The taxpayer-register query and the event submission: what each keeps and reports once its
// exchange is done, and the event-with-protocol document of the event that was sent.
#include <string>
#include <string_view>

#include "cte/CTeComponent.h"
#include "cte/CTeConfiguracoes.h"
#include "foundation/AccessKey.h"
#include "foundation/Conversao.h"
#include "foundation/Text1252.h"
#include "services/CTeWebServices.h"
#include "services/EventoCTe.h"
#include "services/ServiceRecords.h"

namespace ZemoCTeWebServices {

using ZemoServiceRecords::SummaryDateTime;
using ZemoServiceRecords::SummaryLines;

// ---------------------------------------------------------------------------------------------
// TCTeConsultaCadastro
// ---------------------------------------------------------------------------------------------

bool TCTeConsultaCadastro::Execute() {
  // Drops any answer kept from an earlier call first, so that an exchange that fails before
  // AfterExchange leaves no earlier answer for callers to read.
  retConsCad_.reset();
  TWebServicesBase::Execute();
  // Zeroed after the base Execute, so a call that never reaches AfterExchange reports status 0
  // rather than the previous call's code.
  cStat = 0;
  return Exchange();
}

bool TCTeConsultaCadastro::AfterExchange() {
  // A new answer object is made for each exchange and stays owned by this client until the next
  // Execute resets it.
  retConsCad_ = std::make_unique<morvRetConsCad::TRetConsCad>();
  morvRetConsCad::TRetConsCad& answer = *retConsCad_;
  ReadReply(answer);
  // The component goes back to idle as soon as the reply is read, before the summary is reported.
  OwnerComponent().SetStatus(0);

  Report(SummaryLines({{"Versão Aplicativo : ", answer.verAplic},
                       {"Status Código : ", std::to_string(answer.cStat)},
                       {"Status Descrição : ", answer.xMotivo},
                       {"UF : ", kivAuxiliar::UFCodeToAbbreviation(answer.cUF)}}) +
         "Consulta : " + SummaryDateTime(answer.dhCons, false));

  // These values are kept whatever the code, so callers can read the status and reason of a
  // refused query too.
  verAplic = answer.verAplic;
  cStat = answer.cStat;
  xMotivo = answer.xMotivo;
  dhCons = answer.dhCons;
  cUF = answer.cUF;
  ResultMessage = answer.xMotivo;
  // The register fields are copied only on 111, so on any other code UF, IE, CNPJ and CPF keep
  // what they held before this call.
  if (cStat == 111) {
    UF = answer.UF;
    IE = answer.IE;
    CNPJ = answer.CNPJ;
    CPF = answer.CPF;
  }
  // Both 111 and 112 count as success; any other code returns false, with status and reason still
  // kept above.
  return cStat == 111 || cStat == 112;
}

// ---------------------------------------------------------------------------------------------
// TCTeEnvEvento
// ---------------------------------------------------------------------------------------------

namespace {

// The folder of the correction-letter or cancellation copies while the event folder is not
// chosen for them; empty for the other types, which get no such copy.
std::string KindFolder(const ZemoCTeConfiguracoes::TArquivosConf& files, kivConversao::TkivTpEvento type) {
  // For example, a correction letter gets ResolvePathCCe(0) and any type other than the two gets
  // an empty string, which callers take as no copy.
  if (type == kivConversao::teCCe) return files.ResolvePathCCe(0);
  if (type == kivConversao::teCancelamento) return files.ResolvePathCan(0);
  return {};
}

}  // namespace

bool TCTeEnvEvento::Execute() {
  // The batch number is copied into the event batch before the exchange, so the request carries
  // the caller's current value.
  events_.idLote = idLote;
  retEventoCTe_.reset();
  TWebServicesBase::Execute();
  cStat = 0;
  return Exchange();
}

void TCTeEnvEvento::SaveRequestCopies(std::string_view envelope) {
  auto& settings = Settings();
  const TExchangeRow& row = Row();
  RequestFileName = CopyPrefix() + std::string(row.requestSuffix);
  if (settings.Geral().Salvar) settings.Geral().SaveFile(RequestFileName, RequestData);
  std::string envelopeName;
  if (settings.WebServices().Salvar) SaveCopy(row.requestSuffix, true, envelope, envelopeName);
  const auto& files = settings.Arquivos();
  if (files.Salvar) {
    const kivConversao::TkivTpEvento type = events_.SentEvent().InfEvento.tpEvento;
    // For example, a cancellation with SalvarCCeCanEvento false goes to ResolvePathCan(0); with it
    // true, it goes to ResolvePathEvento(teCancelamento, 0), like every other type.
    const bool ownFolder =
        !files.SalvarCCeCanEvento && (type == kivConversao::teCCe || type == kivConversao::teCancelamento);
    settings.Geral().SaveFile(RequestFileName, RequestData,
                              ownFolder ? KindFolder(files, type) : files.ResolvePathEvento(type, 0));
  }
}

void TCTeEnvEvento::SaveResponseCopies(std::string_view result, std::string_view soap, TCopyForm form) {
  auto& settings = Settings();
  const TExchangeRow& row = Row();
  ResponseFileName = CopyPrefix() + std::string(row.responseSuffix);
  if (settings.Geral().Salvar) WriteCopy(ResponseFileName, result, "", form);
  const auto& files = settings.Arquivos();
  // The kind-folder copy is written only when the event folder is not chosen; types other than the
  // two give an empty folder and are skipped.
  if (files.Salvar && !files.SalvarCCeCanEvento) {
    const std::string folder = KindFolder(files, events_.SentEvent().InfEvento.tpEvento);
    if (!folder.empty()) WriteCopy(ResponseFileName, result, folder, form);
  }
  std::string envelopeName;
  if (settings.WebServices().Salvar) SaveCopy(row.responseSuffix, true, soap, envelopeName, form);
}

bool TCTeEnvEvento::AfterExchange() {
  auto& settings = Settings();
  const auto& files = settings.Arquivos();
  morvEventoCTe::TInfEventoCollectionItem& sent = events_.SentEvent();
  const kivConversao::TkivTpEvento type = sent.InfEvento.tpEvento;

  retEventoCTe_ = std::make_unique<morvRetEventoCTe::TRetEventoCTe>();
  morvRetEventoCTe::TRetEventoCTe& answer = *retEventoCTe_;
  const bool read = ReadReply(answer);
  OwnerComponent().SetStatus(0);

  // Without a single result there is nothing to report on or to pair with the event.
  if (!read || answer.retEvento.Count() == 0 || answer.retEvento[0].RetInfEvento.XML.empty()) {
    cStat = 0;
    xMotivo.clear();
    ResultMessage = "A resposta do Envio de Evento não contém nenhum resultado.";
    Report(ResultMessage);
    return false;
  }

  const morvEventoCTe::TRetInfEvento& first = answer.retEvento[0].RetInfEvento;
  Report(SummaryLines({{"Ambiente : ", kivConversao::EnvironmentToCode(first.tpAmb)},
                       {"Versão Aplicativo : ", first.verAplic},
                       {"Status Código : ", std::to_string(first.cStat)},
                       {"Status Descrição : ", first.xMotivo}}) +
         "Recebimento : " + SummaryDateTime(first.dhRegEvento, true));

  cStat = first.cStat;
  xMotivo = first.xMotivo;
  tpAmb = first.tpAmb;
  ResultMessage = first.xMotivo;
  // Any other code returns false here, after status, reason and environment were kept, and without
  // touching the sent event.
  const bool result = cStat == 128 || cStat == 134 || cStat == 135 || cStat == 136;
  if (!result) return false;

  // Only the request's first event was sent, so it alone is paired, with the first result of
  // its key. Results that name only other keys (or names that are no key) are about another
  // document: nothing is paired or written, and this event was not registered by the call.
  morvEventoCTe::TRetInfEvento* registered = nullptr;
  std::string otherKey;
  // Stops at the first result with the sent key; otherKey keeps the first key that did not match.
  // For example, results [B, A] for a sent key A pair the second result, and B is ignored.
  for (int j = 0; j < answer.retEvento.Count() && registered == nullptr; ++j) {
    morvEventoCTe::TRetInfEvento& candidate = answer.retEvento[j].RetInfEvento;
    if (ZemoServiceRecords::IsQueriedKey(candidate.chCTe, sent.InfEvento.chCTe))
      registered = &candidate;
    else if (otherKey.empty())
      otherKey = candidate.chCTe;
  }
  if (registered == nullptr) {
    // Results that name no key at all keep what their code says.
    if (otherKey.empty()) return true;
    ResultMessage = ZemoServiceRecords::ForeignKeyMessage(otherKey, sent.InfEvento.chCTe);
    return false;
  }

  // The protocol fields are copied into the sent event even if the procEventoCTe document below
  // cannot be built.
  sent.RetInfEvento.nProt = registered->nProt;
  sent.RetInfEvento.dhRegEvento = registered->dhRegEvento;
  sent.RetInfEvento.cStat = registered->cStat;
  sent.RetInfEvento.chCTe = registered->chCTe;

  // Built from the signed request and the matching result; an empty or malformed document leaves
  // both XML fields as they were, and the call still returns true with a note added.
  const std::string document = ZemoServiceRecords::ProcEventoCTe(RequestData, registered->XML);
  std::string error;
  if (document.empty() || !ZemoServiceRecords::IsWellFormed(document, error)) {
    ResultMessage += " (procEventoCTe não gerado: falta o evento, a assinatura ou o resultado)";
    return true;
  }
  // Only a well-formed document replaces the result's own XML and the sent event's XML.
  registered->XML = document;
  sent.RetInfEvento.XML = document;

  const std::string name = ZemoServiceRecords::ProcEventoFileName(sent.InfEvento);
  // The document is converted to UTF-8 once, and the same bytes are written to every folder below.
  const std::string bytes = text1252::ToUtf8(document);
  if (settings.Geral().Salvar) settings.Geral().SaveFile(name, bytes);
  if (files.Salvar && !files.SalvarCCeCanEvento) {
    const std::string folder = KindFolder(files, type);
    if (!folder.empty()) settings.Geral().SaveFile(name, bytes, folder);
  }
  // When SalvarCCeCanEvento is true, every type, the two kinds included, is written to its own
  // event folder instead of the kind folder.
  if (files.SalvarCCeCanEvento) settings.Geral().SaveFile(name, bytes, files.ResolvePathEvento(type, 0));
  return true;
}

}  // namespace ZemoCTeWebServices

// The four clients that carry a batch of CT-e documents: the service status, the batch
// submission, the batch result with its waits and the confirmation of the documents, and the
// stand-alone receipt query.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cte/CTeComponent.h"
#include "cte/CTeConfiguracoes.h"
#include "cte/CTeConhecimentos.h"
#include "cte/ProcCTe.h"
#include "foundation/AccessKey.h"
#include "foundation/Conversao.h"
#include "foundation/DateTime.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"
#include "services/CTeWebServices.h"
#include "services/RetConsReciCTe.h"
#include "services/RetConsStatServ.h"
#include "services/RetEnvCTe.h"
#include "services/ServiceRecords.h"

namespace ZemoCTeWebServices {

using ZemoCTe::TZemoCTe;
using ZemoCTeConhecimentos::Conhecimento;
using ZemoCTeConhecimentos::TConhecimentos;
using morvRetConsReciCTe::TProtCTeCollection;
using morvRetConsReciCTe::TRetConsReciCTe;
using ZemoServiceRecords::SummaryDateTime;
using ZemoServiceRecords::SummaryLines;

namespace {

constexpr std::string_view CRLF = "\r\n";

// The batch result and the receipt query show the same lines.
std::string ReceiptSummary(const TRetConsReciCTe& answer) {
  return SummaryLines({{"Ambiente : ", kivConversao::EnvironmentToCode(answer.tpAmb)},
                       {"Versão Aplicativo : ", answer.verAplic},
                       {"Recibo : ", answer.nRec},
                       {"Status Código : ", rtl::IntToStr(answer.cStat)},
                       {"Status Descrição : ", answer.xMotivo},
                       {"UF : ", kivAuxiliar::UFCodeToAbbreviation(answer.cUF)}});
}

// The values of a receipt answer that both receipt clients keep.
template <class Client>
void KeepReceiptValues(Client& client, const TRetConsReciCTe& answer) {
  client.tpAmb = answer.tpAmb;
  client.verAplic = answer.verAplic;
  client.cStat = answer.cStat;
  client.cUF = answer.cUF;
  client.xMotivo = answer.xMotivo;
  client.ResultMessage = answer.xMotivo;
}

// Runs the exchange; whatever it raises comes back as one error, `prefix` followed by its
// message, passed to the log first when `logTo` is given.
template <class F>
void RethrowWithPrefix(F&& action, const std::string& prefix, const TZemoCTe* logTo) {
  std::string cause;
  try {
    action();
    return;
  } catch (const std::exception& e) {
    cause = e.what();
  }
  const std::string text = prefix + cause;
  if (logTo != nullptr && logTo->OnGerarLog) logTo->OnGerarLog(text);
  throw Exception(text);
}

// Puts the component back to idle however the call ends.
class IdleOnExit {
 public:
  explicit IdleOnExit(TZemoCTe& component) : component_(component) {}
  ~IdleOnExit() { component_.SetStatus(0); }
  IdleOnExit(const IdleOnExit&) = delete;
  IdleOnExit& operator=(const IdleOnExit&) = delete;

 private:
  TZemoCTe& component_;
};

// The document's key: its Id without the first "CTe" (in any case).
std::string KeyOf(const Conhecimento& document) {
  return rtl::StringReplace(document.CTe.infCTe.ID, "CTe", "", false, true);
}

}  // namespace

void SleepMilliseconds(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint32_t WaitFromTMed(std::int64_t tMed) {
  // Seconds to milliseconds in 64 bits, after the bound, so no value of any size overflows.
  const std::int64_t seconds = std::clamp<std::int64_t>(tMed, 0, MaxAguardarConsultaRet / 1000);
  return static_cast<std::uint32_t>(seconds * 1000);
}

// ---------------------------------------------------------------------------------------------
// TCTeStatusServico
// ---------------------------------------------------------------------------------------------

bool TCTeStatusServico::Execute() {
  TWebServicesBase::Execute();
  cStat = 0;
  bool result = false;
  RethrowWithPrefix([&] { result = Exchange(); },
                    "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n- ",
                    &OwnerComponent());
  return result;
}

bool TCTeStatusServico::AfterExchange() {
  morvRetConsStatServ::TRetConsStatServ answer;
  ReadReply(answer);
  Report(SummaryLines({{"Ambiente : ", kivConversao::EnvironmentToCode(answer.tpAmb)},
                       {"Versão Aplicativo : ", answer.verAplic},
                       {"Status Código : ", rtl::IntToStr(answer.cStat)},
                       {"Status Descrição : ", answer.xMotivo},
                       {"UF : ", kivAuxiliar::UFCodeToAbbreviation(answer.cUF)},
                       {"Recebimento : ", SummaryDateTime(answer.dhRecbto, true)},
                       {"Tempo Médio : ", rtl::IntToStr(answer.tMed)},
                       {"Retorno : ", SummaryDateTime(answer.dhRetorno, true)}}) +
         "Observação : " + answer.xObs);

  tpAmb = answer.tpAmb;
  verAplic = answer.verAplic;
  cStat = answer.cStat;
  xMotivo = answer.xMotivo;
  cUF = answer.cUF;
  dhRecbto = answer.dhRecbto;
  tMed = answer.tMed;
  dhRetorno = answer.dhRetorno;
  xObs = answer.xObs;
  // The authority's figure is outside input: bounded, so that a garbled or huge value can
  // neither overflow nor hold the next batch-result query for hours.
  if (Settings().WebServices().AjustaAguardaConsultaRet) Settings().WebServices().AguardarConsultaRet = WaitFromTMed(tMed);
  ResultMessage = xMotivo + std::string(CRLF) + xObs;
  return cStat == 107;
}

// ---------------------------------------------------------------------------------------------
// TCTeRecepcao
// ---------------------------------------------------------------------------------------------

bool TCTeRecepcao::Execute() {
  TWebServicesBase::Execute();
  cStat = 0;
  bool result = false;
  // The submission raises its failure without logging it.
  RethrowWithPrefix([&] { result = Exchange(); },
                    "WebService Retorno de Recepção:\r\n- Inativo ou Inoperante tente novamente.\r\n- ", nullptr);
  return result;
}

bool TCTeRecepcao::AfterExchange() {
  morvRetEnvCTe::TretEnvCTe answer;
  ReadReply(answer);
  Report(SummaryLines({{"Ambiente : ", kivConversao::EnvironmentToCode(answer.tpAmb)},
                       {"Versão Aplicativo : ", answer.verAplic},
                       {"Status Código : ", rtl::IntToStr(answer.cStat)},
                       {"Status Descrição : ", answer.xMotivo},
                       {"UF : ", kivAuxiliar::UFCodeToAbbreviation(answer.cUF)},
                       {"Recebimento : ", SummaryDateTime(answer.infRec.dhRecbto, true)},
                       {"Tempo Médio : ", rtl::IntToStr(answer.infRec.tMed)}}) +
         "Número Recibo: " + answer.infRec.nRec);

  tpAmb = answer.tpAmb;
  verAplic = answer.verAplic;
  cStat = answer.cStat;
  xMotivo = answer.xMotivo;
  cUF = answer.cUF;
  dhRecbto = answer.infRec.dhRecbto;
  tMed = answer.infRec.tMed;
  nRec = answer.infRec.nRec;
  ResultMessage = xMotivo;
  return cStat == 103;
}

// ---------------------------------------------------------------------------------------------
// TCteRetRecepcao
// ---------------------------------------------------------------------------------------------

TCteRetRecepcao::~TCteRetRecepcao() = default;

bool TCteRetRecepcao::Execute() {
  TWebServicesBase::Execute();
  bool result = false;
  cStat = 0;
  OwnerComponent().SetStatus(3);
  {
    // A failed query leaves at once, without further attempts, with the component idle.
    IdleOnExit idle(OwnerComponent());
    const auto& ws = Settings().WebServices();
    // A sleeper taken away by the caller means the real pause.
    const auto wait = [this](std::uint32_t milliseconds) {
      if (Sleeper)
        Sleeper(milliseconds);
      else
        SleepMilliseconds(milliseconds);
    };
    if (ws.AguardarConsultaRet > 0) wait(ws.AguardarConsultaRet);
    // Every answer 105, the last one included, is followed by a wait.
    for (int count = 1; QueryOnce(); ++count) {
      wait(ws.IntervaloTentativas() == 0 ? 1000 : ws.IntervaloTentativas());
      if (count > ws.Tentativas()) break;
    }
  }
  if (retConsReciCTe_ && retConsReciCTe_->cStat == 104) {
    result = ConfirmDocuments(retConsReciCTe_->ProtCTe);
    if (retConsReciCTe_->ProtCTe.Count() > 0) {
      const auto& first = retConsReciCTe_->ProtCTe[0];
      chCTe = first.chCTe;
      nProt = first.nProt;
      cStat = first.cStat;
    }
  }
  return result;
}

bool TCteRetRecepcao::QueryOnce() {
  retConsReciCTe_.reset();
  return Exchange();
}

bool TCteRetRecepcao::AfterExchange() {
  retConsReciCTe_ = std::make_unique<TRetConsReciCTe>();
  TRetConsReciCTe& answer = *retConsReciCTe_;
  ReadReply(answer);
  Report(ReceiptSummary(answer));
  KeepReceiptValues(*this, answer);
  if (cStat == 104 && answer.ProtCTe.Count() > 0) {
    xMotivo = answer.ProtCTe[0].xMotivo;
    ResultMessage = xMotivo;
  }
  return cStat == 105;
}

bool TCteRetRecepcao::ConfirmDocuments(const TProtCTeCollection& protocols) {
  auto& settings = Settings();
  const std::string answerNRec = retConsReciCTe_ ? retConsReciCTe_->nRec : nRec;
  bool confirmedNow = false;
  // The documents the protocols reached, each once, in the order first reached.
  std::vector<Conhecimento*> reached;

  for (const auto& protocol : protocols) {
    // A protocol without a key (the empty one a reply without protocols reads as) is for no
    // document, not for one that has no key yet.
    if (protocol.chCTe.empty()) continue;
    Conhecimento* document = nullptr;
    for (int i = 0; i < documents_.Count(); ++i) {
      if (KeyOf(documents_[i]) == protocol.chCTe) {
        document = &documents_[i];
        break;
      }
    }
    if (document == nullptr) continue;

    document->Confirmed = protocol.cStat == 100;
    document->StatusText = protocol.xMotivo;
    if (document->Confirmed) confirmedNow = true;

    morvProcCTe::TProcCTe& proc = document->CTe.procCTe;
    proc.tpAmb = protocol.tpAmb;
    proc.verAplic = protocol.verAplic;
    proc.chCTe = protocol.chCTe;
    proc.dhRecbto = protocol.dhRecbto;
    proc.nProt = protocol.nProt;
    proc.digVal = protocol.digVal;
    proc.cStat = protocol.cStat;
    proc.xMotivo = protocol.xMotivo;
    proc.Id = protocol.Id;
    if (std::find(reached.begin(), reached.end(), document) == reached.end()) reached.push_back(document);
  }

  // The files of a document are written once, after its last protocol: the authorised document
  // is made from the saved reply, whatever protocol was applied last, and the document's own file
  // from its model as the last protocol left it. So a reply that repeats a key thousands of times
  // costs one document's work, not a whole reply's reading per repetition.
  // The authority has already decided: a file that cannot be written must not hide that, nor go
  // unnoticed. The protocol stays in the document's model, so it can be written again.
  std::string saveFailures;
  for (Conhecimento* document : reached) {
    const std::string key = KeyOf(*document);
    if (settings.Geral().Salvar || !document->SavedFileName.empty()) {
      const std::string folder = ZemoUtil::WithTrailingPathDelimiter(settings.Geral().PathSalvar());
      const std::string cteFile = folder + key + "-cte.xml";
      const std::string answerFile = folder + answerNRec + "-pro-rec.xml";
      if (rtl::FileExists(cteFile) && rtl::FileExists(answerFile)) {
        morvProcCTe::TProcCTe builder;
        builder.PathCTe = cteFile;
        builder.PathRetConsReciCTe = answerFile;
        builder.GenerateXml();
        const std::string& authorised = builder.Gerador.ArquivoFormatoXML;
        const std::string target = document->SavedFileName.empty() ? cteFile : document->SavedFileName;
        std::string error;
        // The authorised document replaces the signed CT-e: one the reply made malformed must not.
        if (!authorised.empty() && !ZemoServiceRecords::IsWellFormed(authorised, error))
          saveFailures += "CT-e autorizado não gravado (a resposta não forma um documento XML válido): " + target +
                          std::string(CRLF);
        else if (!authorised.empty() && !builder.Gerador.SaveToFile(target))
          saveFailures += "Erro ao salvar o CT-e autorizado: " + target + std::string(CRLF);
      }
    }

    if (settings.Arquivos().Salvar) {
      const TDateTime date = settings.Arquivos().EmissaoPathCTe ? document->CTe.Ide.dhEmi : 0;
      const std::string folder = ZemoUtil::WithTrailingPathDelimiter(settings.Arquivos().ResolvePathCTe(date));
      if (!document->SaveToFile(folder + key + "-cte.xml"))
        saveFailures += "Erro ao salvar o CT-e autorizado: " + document->LastSaveError() + std::string(CRLF);
    }
  }

  std::string unconfirmed;
  for (int i = 0; i < documents_.Count(); ++i) {
    const Conhecimento& document = documents_[i];
    if (!document.Confirmed)
      unconfirmed += rtl::IntToStr(document.CTe.Ide.nCT) + "->" + document.StatusText + std::string(CRLF);
  }
  if (!unconfirmed.empty()) ResultMessage = "Conhecimento(s) não confirmado(s):" + std::string(CRLF) + unconfirmed;
  if (!saveFailures.empty()) {
    ResultMessage += std::string(CRLF) + saveFailures;
    if (OwnerComponent().OnGerarLog) OwnerComponent().OnGerarLog(saveFailures);
  }

  // Decided from this answer's protocols alone: a document confirmed by an earlier call does
  // not make a batch whose documents were all refused look accepted.
  return confirmedNow;
}

// ---------------------------------------------------------------------------------------------
// TCteRecibo
// ---------------------------------------------------------------------------------------------

TCteRecibo::TCteRecibo(TZemoCTe& owner) : TWebServicesBase(owner) {}
TCteRecibo::~TCteRecibo() = default;

bool TCteRecibo::Execute() {
  TWebServicesBase::Execute();
  retConsReciCTe_.reset();
  return Exchange();
}

bool TCteRecibo::AfterExchange() {
  retConsReciCTe_ = std::make_unique<TRetConsReciCTe>();
  ReadReply(*retConsReciCTe_);
  Report(ReceiptSummary(*retConsReciCTe_));
  KeepReceiptValues(*this, *retConsReciCTe_);
  return cStat == 104;
}

}  // namespace ZemoCTeWebServices

// The clients that concern one CT-e after its submission or a range of unused numbers: the
// situation query, the cancellation and the number voiding. What each keeps, reports, updates
// and writes once its exchange is done.
#include <string>
#include <string_view>
#include <utility>

#include "cte/CTeComponent.h"
#include "cte/CTeConfiguracoes.h"
#include "cte/CTeConhecimentos.h"
#include "foundation/AccessKey.h"
#include "foundation/Conversao.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "foundation/Text1252.h"
#include "foundation/Util.h"
#include "services/CTeWebServices.h"
#include "services/RetConsSitCTe.h"
#include "services/RetInutCTe.h"
#include "services/ServiceRecords.h"

namespace ZemoCTeWebServices {

using ZemoCTeConhecimentos::Conhecimento;
using ZemoServiceRecords::SummaryDateTime;
using ZemoServiceRecords::SummaryLines;

namespace {

constexpr std::string_view CRLF = "\r\n";

// The text without its first "CTe" (in any case).
std::string WithoutFirstCTe(const std::string& id) {
  const std::size_t at = rtl::UpperCase(id).find("CTE");
  return at == std::string::npos ? id : id.substr(0, at) + id.substr(at + 3);
}

// The first document of the collection whose key is `key`; null when none is. Only a real key
// is looked for, so that a document without an Id never stands for an answer without a key.
Conhecimento* MatchingDocument(ZemoCTe::TZemoCTe& component, const std::string& key) {
  if (key.empty()) return nullptr;
  auto& documents = component.Conhecimentos();
  for (int i = 0; i < documents.Count(); ++i)
    if (WithoutFirstCTe(documents[i].CTe.infCTe.ID) == key) return &documents[i];
  return nullptr;
}

// The CT-e folder of a document, ending in "/".
std::string DocumentFolder(const ZemoCTeConfiguracoes::TConfiguracoes& settings, const Conhecimento& document) {
  const auto& files = settings.Arquivos();
  const TDateTime date = files.EmissaoPathCTe ? document.CTe.Ide.dhEmi : 0;
  return ZemoUtil::WithTrailingPathDelimiter(files.ResolvePathCTe(date));
}

std::string DocumentFileName(const Conhecimento& document) {
  return WithoutFirstCTe(document.CTe.infCTe.ID) + "-cte.xml";
}

// Records are written as the UTF-8 their declaration names, so that the signatures in them verify.
void SaveRecord(const ZemoCTeConfiguracoes::TConfiguracoes& settings, const std::string& name,
                const std::string& record, const std::string& folder) {
  settings.Geral().SaveFile(name, text1252::ToUtf8(record), folder);
}

// A record that would not be well-formed XML is not kept; the reason joins the result message.
bool KeepRecord(const std::string& record, std::string& resultMessage) {
  std::string error;
  if (!record.empty() && ZemoServiceRecords::IsWellFormed(record, error)) return true;
  resultMessage += " (registro não gerado: a resposta não forma um documento XML válido)";
  return false;
}

// The record of an accepted request ("procCancCTe", "procInutCTe"): the request and its reply,
// or empty, the reason told, when they do not make one. It replaces the record of the last
// accepted call; a refused call keeps that record.
std::string AcceptedRecord(std::string_view root, const std::string& request, const std::string& reply,
                           std::string& resultMessage) {
  std::string record = ZemoServiceRecords::ProcRecord(root, request, reply);
  return KeepRecord(record, resultMessage) ? record : std::string();
}

// A document or file that could not be written is told in the result message and the log, so
// that a call that updated nothing on disk does not read as one that did.
void TellSaveFailure(ZemoCTe::TZemoCTe& component, std::string& resultMessage, const std::string& why) {
  resultMessage += " (" + why + ")";
  if (component.OnGerarLog) component.OnGerarLog(why);
}

void SaveDocument(ZemoCTe::TZemoCTe& component, std::string& resultMessage, Conhecimento& document,
                  const std::string& path) {
  if (!document.SaveToFile(path)) TellSaveFailure(component, resultMessage, document.LastSaveError());
}

void SaveAuthorised(ZemoCTe::TZemoCTe& component, std::string& resultMessage, const morvProcCTe::TProcCTe& builder) {
  if (!builder.Gerador.SaveToFile(builder.PathCTe))
    TellSaveFailure(component, resultMessage, "Erro ao gravar o arquivo: " + builder.PathCTe);
}

// The code and description an answered event is reported with. The type is the echoed event's
// (the result's when the reply echoed none); a type without a description of ours is described
// by the reply's xEvento, else by its code, and an unlisted type keeps the code as read, so that
// no event the authority lists is lost from the report or shown as another.
std::pair<std::string, std::string> EventCodeAndDescription(const morvEventoCTe::TInfEvento& event,
                                                            const morvEventoCTe::TRetInfEvento& result) {
  const bool echoed = !event.tpEventoCodigo.empty();
  const kivConversao::TkivTpEvento type = echoed ? event.tpEvento : result.tpEvento;
  const std::string code = type == kivConversao::teDesconhecido ? (echoed ? event.tpEventoCodigo : result.tpEventoCodigo)
                                                                : kivConversao::EventTypeToCode(type);
  std::string description(morvEventoCTe::EventTypeDescription(type));
  if (description.empty()) description = !result.xEvento.empty() ? result.xEvento : code;
  return {code, description};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TCTeConsulta
// ---------------------------------------------------------------------------------------------

bool TCTeConsulta::Execute() {
  TWebServicesBase::Execute();
  cStat = 0;
  return Exchange();
}

bool TCTeConsulta::AfterExchange() {
  auto& settings = Settings();
  morvRetConsSitCTe::TRetConsSitCTe answer;
  ReadReply(answer);
  bool cancelled = false;

  const int eventCount = answer.procEventoCTe.Count();
  std::string events;
  if (eventCount > 0)
    events = std::string(53, '=') + std::string(CRLF) + std::string(18, '=') + " Eventos do CT-e " +
             std::string(18, '=') + std::string(CRLF) + std::string(53, '=') + std::string(CRLF) + std::string(CRLF) +
             "Quantidade total de eventos: " + std::to_string(eventCount);

  // The key stays the queried one: an answer's key is only trusted once it is checked below.
  const std::string answeredKey = answer.chCTe;
  tpAmb = answer.tpAmb;
  verAplic = answer.verAplic;
  cStat = answer.cStat;
  xMotivo = answer.xMotivo;
  cUF = answer.cUF;
  ResultMessage = answer.xMotivo;

  if (answer.retCancCTe.cStat > 0) {
    retCancCTe.tpAmb = answer.retCancCTe.tpAmb;
    retCancCTe.verAplic = answer.retCancCTe.verAplic;
    retCancCTe.cStat = answer.retCancCTe.cStat;
    retCancCTe.xMotivo = answer.retCancCTe.xMotivo;
    retCancCTe.cUF = answer.retCancCTe.cUF;
    retCancCTe.chCTe = answer.retCancCTe.chCTe;
    retCancCTe.dhRecbto = answer.retCancCTe.dhRecbto;
    retCancCTe.nProt = answer.retCancCTe.nProt;
    cancelled = true;
    nProt = answer.retCancCTe.nProt;
    dhRecbto = answer.retCancCTe.dhRecbto;
    ResultMessage = answer.xMotivo;
  }

  const morvProcCTe::TProcCTe& protocol = answer.protCTe;
  protCTe.PathCTe = protocol.PathCTe;
  protCTe.PathRetConsReciCTe = protocol.PathRetConsReciCTe;
  protCTe.PathRetConsSitCTe = protocol.PathRetConsSitCTe;
  protCTe.tpAmb = protocol.tpAmb;
  protCTe.verAplic = protocol.verAplic;
  protCTe.chCTe = protocol.chCTe;
  protCTe.dhRecbto = protocol.dhRecbto;
  protCTe.nProt = protocol.nProt;
  protCTe.digVal = protocol.digVal;
  protCTe.cStat = protocol.cStat;
  protCTe.xMotivo = protocol.xMotivo;

  if (eventCount > 0) {
    procEventoCTe = answer.procEventoCTe;
    for (int i = 0; i < eventCount; ++i) {
      const morvRetEventoCTe::TRetEventoCTe& event = answer.procEventoCTe[i].RetEventoCTe;
      for (int j = 0; j < event.retEvento.Count(); ++j) {
        const morvEventoCTe::TRetInfEvento& result = event.retEvento[j].RetInfEvento;
        const auto [code, description] = EventCodeAndDescription(event.InfEvento, result);
        events += std::string(CRLF) + std::string(CRLF) +
                  SummaryLines({{"Número de sequência: ", std::to_string(event.InfEvento.nSeqEvento)},
                                {"Código do evento: ", code},
                                {"Descrição do evento: ", description},
                                {"Status do evento: ", std::to_string(result.cStat)},
                                {"Descrição do status: ", result.xMotivo},
                                {"Protocolo: ", result.nProt}}) +
                  "Data / hora do registro: " + SummaryDateTime(result.dhRegEvento, false);
        if (result.tpEvento == kivConversao::teCancelamento) {
          cancelled = true;
          nProt = result.nProt;
          dhRecbto = result.dhRegEvento;
          ResultMessage = result.xMotivo;
        }
      }
    }
  }

  if (!cancelled) {
    nProt = protocol.nProt;
    dhRecbto = protocol.dhRecbto;
    // Only answers 100 and 101 carry a protocol that is read; any other (a denial, an unknown
    // CT-e, a refusal) keeps its own reason rather than an empty message.
    if (protocol.cStat > 0 || !protocol.xMotivo.empty()) ResultMessage = protocol.xMotivo;
  }
  OwnerComponent().SetStatus(0);

  std::string summary = SummaryLines({{"Identificador : ", chCTe},
                                      {"Ambiente : ", kivConversao::EnvironmentToCode(tpAmb)},
                                      {"Versão Aplicativo : ", verAplic},
                                      {"Status Código : ", std::to_string(cStat)},
                                      {"Status Descrição : ", xMotivo},
                                      {"UF : ", kivAuxiliar::UFCodeToAbbreviation(cUF)},
                                      {"Chave Acesso : ", chCTe},
                                      {"Recebimento : ", SummaryDateTime(dhRecbto, false)},
                                      {"Protocolo : ", nProt},
                                      {"Digest Value : ", protocol.digVal}});
  if (!events.empty()) summary += std::string(CRLF) + events;
  Report(summary);

  const bool result = cStat == 100 || cStat == 101 || cStat == 110;

  // An answer without a key (an unknown CT-e, a denial) has nothing to pair: it keeps its result
  // and changes no document and no file.
  if (answeredKey.empty()) return result;
  // Files are named and documents found by the key; one that is not the queried key (a reply
  // naming "../x", or another document) must not choose either, and is no answer to this query.
  if (!ZemoServiceRecords::IsQueriedKey(answeredKey, chCTe)) {
    ResultMessage = ZemoServiceRecords::ForeignKeyMessage(answeredKey, chCTe);
    return false;
  }

  // The authorised document takes the protocol of this answer (the cancellation's, for a
  // cancelled CT-e), never a reply file that an earlier call may have left behind.
  const bool byCancellation = answer.cStat == 101 && answer.retCancCTe.cStat > 0;
  const auto authorise = [&](const std::string& cteFile) {
    auto builder = std::make_unique<morvProcCTe::TProcCTe>();
    builder->PathCTe = cteFile;
    if (byCancellation) {
      builder->Id = answer.retCancCTe.Id;
      builder->tpAmb = answer.retCancCTe.tpAmb;
      builder->verAplic = answer.retCancCTe.verAplic;
      builder->dhRecbto = answer.retCancCTe.dhRecbto;
      builder->nProt = answer.retCancCTe.nProt;
      builder->cStat = answer.retCancCTe.cStat;
      builder->xMotivo = answer.retCancCTe.xMotivo;
    } else if (protocol.cStat > 0) {
      builder->Id = protocol.Id;
      builder->tpAmb = protocol.tpAmb;
      builder->verAplic = protocol.verAplic;
      builder->dhRecbto = protocol.dhRecbto;
      builder->nProt = protocol.nProt;
      builder->digVal = protocol.digVal;
      builder->cStat = protocol.cStat;
      builder->xMotivo = protocol.xMotivo;
    } else {
      return std::unique_ptr<morvProcCTe::TProcCTe>();
    }
    if (!builder->GenerateXml()) builder->Gerador.ArquivoFormatoXML.clear();
    return builder;
  };

  const std::string P = ZemoUtil::WithTrailingPathDelimiter(settings.Geral().PathSalvar());
  const std::string savedDocument = P + chCTe + "-cte.xml";
  const auto& files = settings.Arquivos();

  // CTeDFeXml holds the combined text of the last call that composed one: each branch that
  // composes starts it anew, and a call that takes neither leaves it.
  if (Conhecimento* document = MatchingDocument(OwnerComponent(), chCTe)) {
    CTeDFeXml.clear();
    const bool update = !(answer.cStat == 101 && !settings.Geral().AtualizarXMLCancelado);
    document->Confirmed = answer.cStat == 100;
    if (update) {
      document->StatusText = answer.xMotivo;
      morvProcCTe::TProcCTe& p = document->CTe.procCTe;
      p.tpAmb = answer.tpAmb;
      p.cStat = answer.cStat;
      p.xMotivo = answer.xMotivo;
      p.verAplic = protocol.verAplic;
      p.digVal = protocol.digVal;
      p.chCTe = chCTe;
      p.dhRecbto = dhRecbto;
      p.nProt = nProt;
    }

    std::string authorised;
    if (rtl::FileExists(savedDocument) || !document->SavedFileName.empty()) {
      const std::string cteFile = document->SavedFileName.empty() ? savedDocument : document->SavedFileName;
      if (auto builder = authorise(cteFile)) {
        authorised = builder->Gerador.ArquivoFormatoXML;
        if (!authorised.empty() && update) SaveAuthorised(OwnerComponent(), ResultMessage, *builder);
      }
    } else {
      authorised = document->GenerateXml();
    }
    if (!authorised.empty()) CTeDFeXml = ZemoServiceRecords::CTeDFe(authorised, ResultXml);
    if (!CTeDFeXml.empty() && !KeepRecord(CTeDFeXml, ResultMessage)) CTeDFeXml.clear();

    const std::string folder = DocumentFolder(settings, *document);
    if (files.Salvar && update)
      SaveDocument(OwnerComponent(), ResultMessage, *document, folder + DocumentFileName(*document));
    if (files.Salvar && !CTeDFeXml.empty()) SaveRecord(settings, chCTe + "-CTeDFe.xml", CTeDFeXml, folder);
  } else if (OwnerComponent().Conhecimentos().Count() == 0 && rtl::FileExists(savedDocument)) {
    CTeDFeXml.clear();
    std::string authorised;
    if (auto builder = authorise(savedDocument)) {
      authorised = builder->Gerador.ArquivoFormatoXML;
      if (settings.Geral().Salvar && !authorised.empty()) SaveAuthorised(OwnerComponent(), ResultMessage, *builder);
    }
    if (!authorised.empty()) CTeDFeXml = ZemoServiceRecords::CTeDFe(authorised, ResultXml);
    if (!CTeDFeXml.empty() && !KeepRecord(CTeDFeXml, ResultMessage)) CTeDFeXml.clear();
    // No document gives an emission date here: the monthly folder is the current month's.
    if (files.Salvar && !CTeDFeXml.empty())
      SaveRecord(settings, chCTe + "-CTeDFe.xml", CTeDFeXml,
                 ZemoUtil::WithTrailingPathDelimiter(files.ResolvePathCTe(0)));
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// TCTeCancelamento
// ---------------------------------------------------------------------------------------------

bool TCTeCancelamento::Execute() {
  TWebServicesBase::Execute();
  cStat = 0;
  return Exchange();
}

bool TCTeCancelamento::AfterExchange() {
  auto& settings = Settings();
  morvRetCancCTe::TRetCancCTe answer;
  ReadReply(answer);
  OwnerComponent().SetStatus(0);

  Report(SummaryLines({{"Identificador : ", answer.chCTe},
                       {"Ambiente : ", kivConversao::EnvironmentToCode(answer.tpAmb)},
                       {"Versão Aplicativo : ", answer.verAplic},
                       {"Status Código : ", std::to_string(answer.cStat)},
                       {"Status Descrição : ", answer.xMotivo},
                       {"UF : ", kivAuxiliar::UFCodeToAbbreviation(answer.cUF)},
                       {"Chave Acesso : ", answer.chCTe},
                       {"Recebimento : ", SummaryDateTime(answer.dhRecbto, true)},
                       {"Protocolo : ", answer.nProt}}));

  tpAmb = answer.tpAmb;
  verAplic = answer.verAplic;
  cStat = answer.cStat;
  xMotivo = answer.xMotivo;
  cUF = answer.cUF;
  dhRecbto = answer.dhRecbto;
  nProt = answer.nProt;
  ResultMessage = answer.xMotivo;
  const bool result = cStat == 101;

  // An answer without a key keeps its result but pairs with no document and writes no file; its
  // record, made of the request sent and this reply, is still the last accepted call's.
  if (answer.chCTe.empty()) {
    if (result) ProcCancCTeXml = AcceptedRecord("procCancCTe", RequestData, ResultXml, ResultMessage);
    return result;
  }
  // A cancellation of another key than the one sent is no answer to this request: it neither
  // updates a document nor makes a record.
  if (!ZemoServiceRecords::IsQueriedKey(answer.chCTe, chCTe)) {
    ResultMessage = ZemoServiceRecords::ForeignKeyMessage(answer.chCTe, chCTe);
    return false;
  }

  const bool updateCancelled = settings.Geral().AtualizarXMLCancelado;
  if (Conhecimento* document = MatchingDocument(OwnerComponent(), answer.chCTe)) {
    if (updateCancelled) {
      document->StatusText = xMotivo;
      morvProcCTe::TProcCTe& p = document->CTe.procCTe;
      p.tpAmb = answer.tpAmb;
      p.verAplic = answer.verAplic;
      p.chCTe = answer.chCTe;
      p.dhRecbto = answer.dhRecbto;
      p.nProt = answer.nProt;
      p.cStat = answer.cStat;
      p.xMotivo = answer.xMotivo;
    }
    if ((settings.Arquivos().Salvar || !document->SavedFileName.empty()) && cStat == 101 && updateCancelled)
      SaveDocument(OwnerComponent(), ResultMessage, *document,
                   !document->SavedFileName.empty() ? document->SavedFileName
                                                    : DocumentFolder(settings, *document) + DocumentFileName(*document));
  }

  if (result) {
    ProcCancCTeXml = AcceptedRecord("procCancCTe", RequestData, ResultXml, ResultMessage);
    if (settings.Arquivos().Salvar && !ProcCancCTeXml.empty())
      SaveRecord(settings, chCTe + "-ProcCancCTe.xml", ProcCancCTeXml, settings.Arquivos().ResolvePathCan(0));
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// TCTeInutilizacao
// ---------------------------------------------------------------------------------------------

bool TCTeInutilizacao::Execute() {
  TWebServicesBase::Execute();
  cStat = 0;
  return Exchange();
}

bool TCTeInutilizacao::AfterExchange() {
  auto& settings = Settings();
  morvRetInutCTe::TRetInutCTe answer;
  ReadReply(answer);
  OwnerComponent().SetStatus(0);

  Report(SummaryLines({{"Ambiente : ", kivConversao::EnvironmentToCode(answer.tpAmb)},
                       {"Versão Aplicativo : ", answer.verAplic},
                       {"Status Código : ", std::to_string(answer.cStat)},
                       {"Status Descrição : ", answer.xMotivo},
                       {"UF : ", kivAuxiliar::UFCodeToAbbreviation(answer.cUF)}}) +
         "Recebimento : " + SummaryDateTime(answer.dhRecbto, true));

  tpAmb = answer.tpAmb;
  verAplic = answer.verAplic;
  cStat = answer.cStat;
  xMotivo = answer.xMotivo;
  cUF = answer.cUF;
  dhRecbto = answer.dhRecbto;
  nProt = answer.nProt;
  ResultMessage = answer.xMotivo;

  if (cStat == 102) {
    ProcInutCTeXml = AcceptedRecord("procInutCTe", RequestData, ResultXml, ResultMessage);
    // The name is the request's own Id (digits only), never a text of the reply.
    if (settings.Arquivos().Salvar && !ProcInutCTeXml.empty())
      SaveRecord(settings, CopyPrefix() + "-ProcInutCTe.xml", ProcInutCTeXml, settings.Arquivos().ResolvePathInu(0));
  }
  return cStat == 102;
}

}  // namespace ZemoCTeWebServices

// The request builders of TWebServicesBase: one message per client kind, signed and validated
// where the kind asks for it, left in RequestData (single-byte text, like every library text;
// the exchange posts it as UTF-8).
#include <string>
#include <string_view>

#include "cte/CTeComponent.h"
#include "cte/CTeConfiguracoes.h"
#include "cte/CTeConhecimentos.h"
#include "foundation/Util.h"
#include "services/CTeUtil.h"
#include "services/CTeWebServices.h"
#include "services/CancCTe.h"
#include "services/ConsCad.h"
#include "services/ConsReciCTe.h"
#include "services/ConsSitCTe.h"
#include "services/ConsStatServ.h"
#include "services/EventoCTe.h"
#include "services/InutCTe.h"

namespace ZemoCTeWebServices {

namespace {

// The namespace written on the root element of the batch that BuildBatchRequest builds.
constexpr std::string_view CTeNs = "http://www.portalfiscal.inf.br/cte";

// Every occurrence of each declaration the generator or a document may carry, in this order.
std::string StripDeclarations(std::string text) {
  for (std::string_view declaration : {R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)",
                                       R"(<?xml version="1.0" encoding="UTF-8"?>)", R"(<?xml version="1.0"?>)"})
    text = ZemoUtil::RemoveString(declaration, text);
  return text;
}

// Each failure text ends in CRLF, so the reason that SignRequest or ValidateRequest appends after
// it starts on its own line.
constexpr std::string_view CancellationSignFailure = "Falha ao assinar Cancelamento Conhecimento Eletrônico \r\n";
constexpr std::string_view VoidingSignFailure = "Falha ao assinar Inutilização Conhecimento Eletrônico \r\n";
constexpr std::string_view EventSignFailure = "Falha ao assinar o Envio de Evento \r\n";
constexpr std::string_view CancellationInvalid = "Falha na validação dos dados do cancelamento \r\n";
constexpr std::string_view EventInvalid = "Falha na validação dos dados do Envio de Evento \r\n";

}  // namespace

// Clears RequestData and ResultMessage, signs `text` with the configured certificate and returns
// the signed text. A failed signing goes to LogAndRaise with `failure` followed by the reason, and
// componentException is passed through unchanged. Because RequestData is cleared here, callers
// assign the returned text to it only after this call.
std::string TWebServicesBase::SignRequest(const std::string& text, std::string_view failure, bool componentException) {
  RequestData.clear();
  ResultMessage.clear();
  const auto certificate = settings_.Certificados().GetCertificate();
  std::string signedXml;
  bool signedOk = false;
  try {
    // Sign reports a failure either by returning false with its reason in ResultMessage or by
    // raising an exception; both paths end at the check below.
    signedOk = CTeUtil::Sign(text, *certificate, signedXml, ResultMessage);
  } catch (const Exception& e) {
    // The signing raises its reason instead of returning it: the reason completes the text.
    ResultMessage = e.Message();
  }
  if (!signedOk) LogAndRaise(std::string(failure) + ResultMessage, componentException);
  return signedXml;
}

void TWebServicesBase::ValidateRequest(std::string_view failure, bool componentException) {
  // Validates RequestData rather than a parameter, so the signed text must already be assigned to
  // it. The schemas come from the PathSchemas setting, and the reason Validate leaves in
  // ResultMessage follows `failure`.
  if (!CTeUtil::Validate(RequestData, ResultMessage, settings_.Geral().PathSchemas))
    LogAndRaise(std::string(failure) + ResultMessage, componentException);
}

// The environment and state code come from the web-service settings. The generator's text is kept
// whole, declaration included, as in the receipt message.
void TWebServicesBase::BuildServiceStatusRequest() {
  morvConsStatServ::TConsStatServ message;
  message.tpAmb = settings_.WebServices().Ambiente();
  message.cUF = settings_.WebServices().UFCodigo();
  message.GenerateXml();
  RequestData = message.Gerador.ArquivoFormatoXML;
}

void TWebServicesBase::BuildReceiptResultRequest(const std::string& nRec) {
  morvConsReciCTe::TConsReciCTe message;
  message.tpAmb = settings_.WebServices().Ambiente();
  message.nRec = nRec;
  message.GenerateXml();
  RequestData = message.Gerador.ArquivoFormatoXML;
}

// The receipt query sends exactly the message of the receipt result.
void TWebServicesBase::BuildReceiptQueryRequest(const std::string& nRec) { BuildReceiptResultRequest(nRec); }

void TWebServicesBase::BuildSituationQueryRequest(const std::string& chCTe) {
  morvConsSitCTe::TConsSitCTe message;
  message.tpAmb = settings_.WebServices().Ambiente();
  message.chCTe = chCTe;
  message.GenerateXml();
  // Unlike the status and receipt messages, this request leaves with its XML declarations removed.
  RequestData = StripDeclarations(message.Gerador.ArquivoFormatoXML);
}

void TWebServicesBase::BuildCancellationRequest(const std::string& chCTe, const std::string& nProt,
                                                const std::string& xJust) {
  morvCancCTe::TcancCTe message;
  message.tpAmb = settings_.WebServices().Ambiente();
  message.chCTe = chCTe;
  message.nProt = nProt;
  message.xJust = xJust;
  message.GenerateXml();
  // The order matters: SignRequest has just cleared RequestData, and ValidateRequest reads
  // RequestData, so the signed text must be assigned before validating.
  RequestData = SignRequest(message.Gerador.ArquivoFormatoXML, CancellationSignFailure, false);
  ValidateRequest(CancellationInvalid, false);
}

std::string TWebServicesBase::BuildVoidingRequest(const std::string& CNPJ, int ano, int modelo, int serie, int nCTIni,
                                                  int nCTFin, const std::string& xJust) {
  morvInutCTe::TinutCTe message;
  message.tpAmb = settings_.WebServices().Ambiente();
  message.cUF = settings_.WebServices().UFCodigo();
  message.ano = ano;
  message.CNPJ = CNPJ;
  message.modelo = modelo;
  message.serie = serie;
  message.nCTIni = nCTIni;
  message.nCTFin = nCTFin;
  message.xJust = xJust;
  message.GenerateXml();
  // The declarations are removed from the signed text, after the signing, and no schema check
  // follows.
  RequestData = StripDeclarations(SignRequest(message.Gerador.ArquivoFormatoXML, VoidingSignFailure, false));
  // RequestData now holds the request; the caller receives the message's ID().
  return message.ID();
}

void TWebServicesBase::BuildRegisterQueryRequest(const std::string& UF, const std::string& IE, const std::string& CNPJ,
                                                 const std::string& CPF) {
  morvConsCad::TConsCad message;
  message.UF = UF;
  message.IE = IE;
  message.CNPJ = CNPJ;
  message.CPF = CPF;
  message.GenerateXml();
  RequestData = StripDeclarations(message.Gerador.ArquivoFormatoXML);
}

// Builds a new batch numbered `idLote` holding a copy of the caller's sent event. The environment
// is taken from the settings rather than from the event, and cOrgao comes from GetOrgao(). Beyond
// the common fields, only the detail fields of the event's type are copied.
void TWebServicesBase::BuildEventRequest(morvEventoCTe::TEventoCTe& events, int idLote) {
  using namespace kivConversao;
  morvEventoCTe::TEventoCTe message;
  message.idLote = idLote;
  // Only the first event is ever sent (the request's contract): that one alone is copied, so
  // that a later event can neither route the call nor receive an Id it was never given.
  const morvEventoCTe::TInfEvento& source = events.SentEvent().InfEvento;
  morvEventoCTe::TInfEvento& target = message.Evento.Add().InfEvento;
  target.tpAmb = settings_.WebServices().Ambiente();
  target.CNPJ = source.CNPJ;
  target.chCTe = source.chCTe;
  target.dhEvento = source.dhEvento;
  target.tpEvento = source.tpEvento;
  target.nSeqEvento = source.nSeqEvento;
  target.cOrgao = source.GetOrgao();
  const morvEventoCTe::TDetEvento& from = source.detEvento;
  morvEventoCTe::TDetEvento& to = target.detEvento;
  // Event types without a case below carry only the common fields.
  switch (source.tpEvento) {
    case teCCe:
      to.SetCondUso(from.xCondUso);
      for (const auto& item : from.infCorrecao) {
        auto& copy = to.infCorrecao.Add();
        copy.grupoAlterado = item.grupoAlterado;
        copy.campoAlterado = item.campoAlterado;
        copy.valorAlterado = item.valorAlterado;
        copy.nroItemAlterado = item.nroItemAlterado;
      }
      break;
    case teCancelamento:
      to.nProt = from.nProt;
      to.xJust = from.xJust;
      break;
    case teEPEC:
      // An EPEC event also sets EpecRouting on this object; the other cases leave it as it was.
      EpecRouting = true;
      to.xJust = from.xJust;
      to.vICMS = from.vICMS;
      to.vTPrest = from.vTPrest;
      to.vCarga = from.vCarga;
      to.toma = from.toma;
      to.UF = from.UF;
      to.CNPJCPF = from.CNPJCPF;
      to.IE = from.IE;
      to.modal = from.modal;
      to.UFIni = from.UFIni;
      to.UFFim = from.UFFim;
      break;
    case teMultiModal:
      to.xRegistro = from.xRegistro;
      to.nDoc = from.nDoc;
      break;
    default:
      break;
  }
  message.GenerateXml();
  // Here signing and validation failures are raised with componentException true, unlike the
  // cancellation and voiding requests.
  RequestData = SignRequest(message.Gerador.ArquivoFormatoXML, EventSignFailure, true);
  ValidateRequest(EventInvalid, true);
  // The Id the generator gave the copy is written back to the caller's sent event, only once
  // signing and validation have passed.
  events.SentEvent().InfEvento.Id = message.SentEvent().InfEvento.Id;
  // The declarations come off only after validation, so the schema check saw the signed text
  // exactly as generated.
  RequestData = StripDeclarations(RequestData);
}

// Wraps the documents in one enviCTe batch, version 1.04. The lot number keeps only its digits
// ("L-12" gives 12, and no digits gives "0"). Each document's XML is concatenated in index order,
// with both spellings of the declaration removed, with and without a blank before "?>".
void TWebServicesBase::BuildBatchRequest(const std::string& lote, ZemoCTeConhecimentos::TConhecimentos& documents) {
  std::string number = ZemoUtil::KeepOnlyDigits(lote);
  if (number.empty()) number = "0";
  std::string joined;
  for (int i = 0; i < documents.Count(); ++i) joined += documents[i].GenerateXml();
  joined = ZemoUtil::RemoveString(R"(<?xml version="1.0" encoding="UTF-8" ?>)", joined);
  joined = ZemoUtil::RemoveString(R"(<?xml version="1.0" encoding="UTF-8"?>)", joined);
  RequestData = "<enviCTe xmlns=\"" + std::string(CTeNs) + "\" versao=\"1.04\"><idLote>" + number + "</idLote>" + joined +
                "</enviCTe>";
  // The check uses the byte count of the whole batch, wrapper included. The message reports whole
  // kilobytes, rounded down: 600000 bytes gives 585.
  if (RequestData.size() > MaxBatchSize)
    LogAndRaise("ERRO: Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                std::to_string(RequestData.size() / 1024) + " Kbytes");
}

}  // namespace ZemoCTeWebServices


#include "services/CTeWebServices.h"

#include <charconv>

#include "cte/CTeComponent.h"
#include "cte/CTeConfiguracoes.h"
#include "cte/CTeConhecimentos.h"
#include "foundation/AccessKey.h"
#include "foundation/DateTime.h"
#include "foundation/Rtl.h"
#include "foundation/Text1252.h"
#include "foundation/Util.h"
#include "services/Certificados.h"
#include "services/EventoCTe.h"

namespace ZemoCTeWebServices {

using ZemoCTe::TZemoCTe;
using ZemoCTeConhecimentos::TConhecimentos;
using ZemoHttpTransport::ETransportError;
using ZemoHttpTransport::THttpReply;
using ZemoHttpTransport::TTransportOptions;

namespace {

constexpr std::string_view CTeNs = "http://www.portalfiscal.inf.br/cte";
constexpr std::string_view NFeNs = "http://www.portalfiscal.inf.br/nfe";

// status, layout namespace, service name, operation, result element, request and response suffix
constexpr TExchangeRow StatusRow{1, CTeNs, "CteStatusServico", "cteStatusServicoCT", "cteStatusServicoCTResult",
                                 "-ped-sta.xml", "-sta.xml"};
constexpr TExchangeRow BatchRow{2, CTeNs, "CteRecepcao", "cteRecepcaoLote", "cteRecepcaoLoteResult", "-env-lot.xml",
                                "-rec.xml"};
constexpr TExchangeRow ReceiptRow{3, CTeNs, "CteRetRecepcao", "cteRetRecepcao", "cteRetRecepcaoResult",
                                  "-ped-rec.xml", "-pro-rec.xml"};
constexpr TExchangeRow SituationRow{4, CTeNs, "CteConsulta", "cteConsultaCT", "cteConsultaCTResult", "-ped-sit.xml",
                                    "-sit.xml"};
constexpr TExchangeRow CancellationRow{5, CTeNs, "CteCancelamento", "cteCancelamentoCT", "cteCancelamentoCTResult",
                                       "-ped-can.xml", "-can.xml"};
constexpr TExchangeRow VoidingRow{6, CTeNs, "CteInutilizacao", "cteInutilizacaoCT", "cteInutilizacaoCTResult",
                                  "-ped-inu.xml", "-inu.xml"};
constexpr TExchangeRow RegisterRow{8, NFeNs, "CadConsultaCadastro2", "", "consultaCadastro2Result", "-ped-cad.xml",
                                   "-cad.xml"};
constexpr TExchangeRow EventRow{11, CTeNs, "CteRecepcaoEvento", "cteRecepcaoEvento", "cteRecepcaoEventoResult",
                                "-ped-evento.xml", "-eve.xml"};
constexpr TExchangeRow NoRow{0, CTeNs, "", "", "", "", ""};

// The characters of codes 0 to 32 removed at both ends.
std::string TrimControls(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
  return std::string(text.substr(first, last - first));
}

// The current time as the copies of the status and register queries are named.
std::string TimeStamp() { return rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()); }

// One level of XML character references decoded: the five named ones and numeric ones (code
// points beyond the code page become its nearest character). Anything else stays as it is.
std::string DecodeOneLevel(std::string_view text) {
  constexpr std::pair<std::string_view, char> named[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') {
      bool done = false;
      for (const auto& [reference, character] : named) {
        if (text.substr(i, reference.size()) == reference) {
          out += character;
          i += reference.size();
          done = true;
          break;
        }
      }
      if (!done && text.substr(i, 2) == "&#") {
        const bool hex = text.substr(i, 3) == "&#x" || text.substr(i, 3) == "&#X";
        const std::size_t start = i + (hex ? 3 : 2);
        const std::size_t end = text.find(';', start);
        std::uint32_t code = 0;
        if (end != std::string_view::npos && end > start && end - start <= 8) {
          const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, code, hex ? 16 : 10);
          if (ec == std::errc() && ptr == text.data() + end && code > 0 && code <= 0x10FFFF) {
            out += static_cast<char>(text1252::FromUnicode(static_cast<char32_t>(code)));
            i = end + 1;
            done = true;
          }
        }
      }
      if (done) continue;
    }
    out += text[i++];
  }
  return out;
}

// "-ped-sta.xml" -> "-ped-sta-soap.xml".
std::string SoapName(std::string_view suffix) {
  constexpr std::string_view xml = ".xml";
  if (suffix.size() >= xml.size() && suffix.substr(suffix.size() - xml.size()) == xml)
    return std::string(suffix.substr(0, suffix.size() - xml.size())) + "-soap.xml";
  return std::string(suffix) + "-soap";
}

// A reply with a document type declaration: SOAP forbids one, and its entities are the way of
// the attacks that such replies carry.
ETransportError DocumentTypeRefused(const std::string& url) {
  return ETransportError("A resposta do WebService " + url +
                   " contém uma declaração de tipo de documento (<!DOCTYPE), que uma mensagem SOAP não pode ter, e "
                   "foi recusada.");
}

// Puts the component's status back to idle however the exchange ends.
class StatusScope {
 public:
  StatusScope(TZemoCTe& component, std::uint8_t status) : component_(component) { component_.SetStatus(status); }
  ~StatusScope() { component_.SetStatus(0); }
  StatusScope(const StatusScope&) = delete;
  StatusScope& operator=(const StatusScope&) = delete;

 private:
  TZemoCTe& component_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TWebServicesBase
// ---------------------------------------------------------------------------------------------

TWebServicesBase::TWebServicesBase(TZemoCTe& owner)
    : TransportFactory([](const TTransportOptions& options) {
        return std::unique_ptr<ZemoHttpTransport::THttpTransport>(new ZemoHttpTransport::TCurlTransport(options));
      }),
      owner_(owner),
      settings_(owner.Configuracoes()) {}

TWebServicesBase::~TWebServicesBase() = default;

bool TWebServicesBase::Execute() {
  EpecRouting = false;
  BuildRequest();
  LoadUrl();
  return false;
}

void TWebServicesBase::LoadUrl() {
  const auto kind = ServiceKind();
  if (!kind) return;
  const auto& ws = settings_.WebServices();
  const int form = settings_.Geral().FormaEmissaoCodigo();
  Url = CTeUtil::GetServiceUrl(ws.UFCodigo(), ws.AmbienteCodigo(), form, *kind);
  if (EpecRouting) Url = CTeUtil::GetServiceUrl(ws.UFCodigo(), ws.AmbienteCodigo(), form, ZemoCTeUtil::skRecepcaoEventoEPEC);
}

TTransportOptions TWebServicesBase::ConfigureTransport() {
  const auto& ws = settings_.WebServices();
  TTransportOptions options;
  options.CABundle = ws.CABundle;
  // Proxy credentials only mean something with a proxy: without ProxyHost none is used at all.
  if (!ws.ProxyHost.empty()) {
    options.ProxyHost = ws.ProxyHost;
    options.ProxyPort = ws.ProxyPort;
    if (!rtl::Trim(ws.ProxyUser).empty()) options.ProxyUser = ws.ProxyUser;
    if (!rtl::Trim(ws.ProxyPass).empty()) options.ProxyPass = ws.ProxyPass;
  }
  // The certificate that signs also identifies the client to the server; its key stays where it
  // is (in memory, or on its token).
  options.ClientCertificate = ClientCertificateOf(*settings_.Certificados().GetCertificate());
  return options;
}

ZemoHttpTransport::TClientCertificate TWebServicesBase::ClientCertificateOf(
    const ZemoCertificados::TCertificado& certificate) const {
  ZemoHttpTransport::TClientCertificate client(certificate.Certificado(), certificate.ChavePrivada(),
                                               certificate.Cadeia());
  if (client.Empty()) {
    const std::string reason = "o certificado " + certificate.NumeroSerie() + " não pode ser usado na conexão";
    if (owner_.OnGerarLog) owner_.OnGerarLog("ERRO: Erro OnBeforePost: " + reason);
    throw Exception("Erro OnBeforePost: " + reason);
  }
  if (const auto& device = certificate.Dispositivo())
    client.SetTokenKey(device->SomentePkcs1(), [device] { return device->TomarFalha(); });
  return client;
}

const TExchangeRow& TWebServicesBase::Row() const { return NoRow; }

TEnvelopeParts TWebServicesBase::EnvelopeParts() const {
  TEnvelopeParts parts;
  parts.cUF = settings_.WebServices().UFCodigo();
  return parts;
}

std::string TWebServicesBase::BuildEnvelope(const TEnvelopeParts& parts, std::string_view serviceNamespace,
                                            std::string_view requestData) {
  const std::string p(parts.prefix);
  const std::string ns(serviceNamespace);
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<" + p + ":Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:" + p + "=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<" + p + ":Header>"
         "<" + std::string(parts.headerElement) + " xmlns=\"" + ns + "\">"
         "<cUF>" + std::to_string(parts.cUF) + "</cUF>"
         "<versaoDados>" + std::string(parts.versaoDados) + "</versaoDados>"
         "</" + std::string(parts.headerElement) + ">"
         "</" + p + ":Header>"
         "<" + p + ":Body>"
         "<" + std::string(parts.bodyElement) + " xmlns=\"" + ns + "\">" + std::string(requestData) +
         "</" + std::string(parts.bodyElement) + ">"
         "</" + p + ":Body>"
         "</" + p + ":Envelope>";
}

void TWebServicesBase::SaveCopy(std::string_view suffix, bool soap, std::string_view content, std::string& fileName,
                                TCopyForm form) const {
  fileName = CopyPrefix() + (soap ? SoapName(suffix) : std::string(suffix));
  WriteCopy(fileName, content, "", form);
}

void TWebServicesBase::WriteCopy(const std::string& fileName, std::string_view content, const std::string& folder,
                                 TCopyForm form) const {
  if (form == TCopyForm::Bytes)
    settings_.Geral().SaveBytes(fileName, content, folder);
  else
    settings_.Geral().SaveFile(fileName, content, folder);
}

void TWebServicesBase::SaveRequestCopies(std::string_view envelope) {
  const TExchangeRow& row = Row();
  if (settings_.Geral().Salvar) SaveCopy(row.requestSuffix, false, RequestData, RequestFileName);
  if (settings_.WebServices().Salvar) SaveCopy(row.requestSuffix, true, envelope, RequestFileName);
}

void TWebServicesBase::SaveResponseCopies(std::string_view result, std::string_view soap, TCopyForm form) {
  const TExchangeRow& row = Row();
  if (settings_.Geral().Salvar) SaveCopy(row.responseSuffix, false, result, ResponseFileName, form);
  if (settings_.WebServices().Salvar) SaveCopy(row.responseSuffix, true, soap, ResponseFileName, form);
}

bool TWebServicesBase::Exchange() {
  const TExchangeRow& row = Row();
  const std::string serviceNamespace = std::string(row.layoutNamespace) + "/wsdl/" + std::string(row.serviceName);
  const std::string envelope = BuildEnvelope(EnvelopeParts(), serviceNamespace, RequestData);

  StatusScope status(owner_, row.status);
  SaveRequestCopies(envelope);

  const auto transport = TransportFactory(ConfigureTransport());
  const std::string url = TrimControls(Url);
  const std::string action = row.operation.empty() ? serviceNamespace : serviceNamespace + "/" + std::string(row.operation);
  // The one place the request becomes UTF-8: what was signed and validated is what is sent.
  const THttpReply reply = transport->Post(url, action, text1252::ToUtf8(envelope));

  // What no authority sends is refused before anything of it is read or kept, whichever
  // transport brought it.
  if (reply.Body.size() > ZemoHttpTransport::MaxReplyBytes) throw ZemoHttpTransport::ReplyTooLarge(url);
  if (ZemoHttpTransport::HasDocumentType(reply.Body)) throw DocumentTypeRefused(url);
  if (reply.Status < 200 || reply.Status > 299) {
    std::string text = "O WebService respondeu com o status HTTP " + std::to_string(reply.Status);
    text += reply.FaultReason.empty() ? "." : ": " + reply.FaultReason;
    throw ETransportError(text);
  }
  // A fault may come with a success status too; only a body naming a Fault is parsed for it.
  if (ZemoHttpTransport::MayBeSoapFault(reply.Body)) {
    if (const auto reason = ZemoHttpTransport::SoapFault(reply.Body)) {
      std::string text = "O WebService respondeu com o status HTTP " + std::to_string(reply.Status) + " e uma falha SOAP";
      text += reason->empty() ? " sem motivo." : ": " + *reason;
      throw ETransportError(text);
    }
  }
  const auto decoded = text1252::FromUtf8(reply.Body);
  if (!decoded) {
    // The bytes are kept exactly as they came, so that what came can still be looked at: a line
    // list would end the text at its first NUL, which UTF-16 and compressed bodies hold near
    // their start, and remake its line ends.
    SaveResponseCopies(reply.Body, reply.Body, TCopyForm::Bytes);
    throw ETransportError("A resposta do WebService " + url + " não está codificada em UTF-8.");
  }
  // A success status over a page of a proxy or of a server under maintenance, or over a fault
  // XML cannot read, is no answer: read as one, it would be an answer that says nothing. It is
  // refused as the other replies no authority sends are, and nothing of it is kept.
  if (!ZemoHttpTransport::IsSoapEnvelope(reply.Body)) throw ZemoHttpTransport::NotSoapReply(url, reply.ContentType);
  // The envelope keeps its character references, so that it stays well-formed; only a result
  // whose content is itself escaped XML is decoded, one level.
  std::string soapResponse = ZemoUtil::ReplaceAccentedChars(*decoded);
  std::string resultXml = ZemoUtil::ExtractElement(soapResponse, row.resultElement, false);
  if (TrimControls(resultXml).rfind("&lt;", 0) == 0) {
    resultXml = ZemoUtil::ReplaceAccentedChars(DecodeOneLevel(resultXml));
    if (ZemoHttpTransport::HasDocumentType(resultXml)) throw DocumentTypeRefused(url);
  }
  SoapResponse = std::move(soapResponse);
  ResultXml = std::move(resultXml);

  SaveResponseCopies(ResultXml, SoapResponse, TCopyForm::Lines);
  return AfterExchange();
}

void TWebServicesBase::Report(const std::string& summary) const {
  if (settings_.WebServices().Visualizar && owner_.ShowMessage) owner_.ShowMessage(summary);
  if (owner_.OnGerarLog) owner_.OnGerarLog(summary);
}

void TWebServicesBase::LogAndRaise(const std::string& text, bool componentException) const {
  if (owner_.OnGerarLog) owner_.OnGerarLog(text);
  if (componentException) throw ZemoCTe::EZemoCTeException(text);
  throw Exception(text);
}

// ---------------------------------------------------------------------------------------------
// The clients
// ---------------------------------------------------------------------------------------------

const TExchangeRow& TCTeStatusServico::Row() const { return StatusRow; }
std::string TCTeStatusServico::CopyPrefix() const { return TimeStamp(); }

TCTeRecepcao::TCTeRecepcao(TZemoCTe& owner, TConhecimentos& documents) : TWebServicesBase(owner), documents_(documents) {}
const TExchangeRow& TCTeRecepcao::Row() const { return BatchRow; }

TCteRetRecepcao::TCteRetRecepcao(TZemoCTe& owner, TConhecimentos& documents)
    : TWebServicesBase(owner), documents_(documents) {}
const TExchangeRow& TCteRetRecepcao::Row() const { return ReceiptRow; }

const TExchangeRow& TCteRecibo::Row() const { return ReceiptRow; }

const TExchangeRow& TCTeConsulta::Row() const { return SituationRow; }

const TExchangeRow& TCTeCancelamento::Row() const { return CancellationRow; }

const TExchangeRow& TCTeInutilizacao::Row() const { return VoidingRow; }
std::string TCTeInutilizacao::CopyPrefix() const {
  const std::size_t at = rtl::UpperCase(ID).find("ID");
  if (at == std::string::npos) return ID;
  return ID.substr(0, at) + ID.substr(at + 2);
}

const TExchangeRow& TCTeConsultaCadastro::Row() const { return RegisterRow; }
TEnvelopeParts TCTeConsultaCadastro::EnvelopeParts() const {
  TEnvelopeParts parts;
  parts.headerElement = "nfeCabecMsg";
  parts.bodyElement = "nfeDadosMsg";
  parts.cUF = kivAuxiliar::UFAbbreviationToCode(UF);
  parts.versaoDados = "2.00";
  return parts;
}
std::string TCTeConsultaCadastro::CopyPrefix() const { return TimeStamp(); }

TCTeEnvEvento::TCTeEnvEvento(TZemoCTe& owner, morvEventoCTe::TEventoCTe& events) : TWebServicesBase(owner), events_(events) {}
const TExchangeRow& TCTeEnvEvento::Row() const { return EventRow; }
std::string TCTeEnvEvento::CopyPrefix() const { return std::to_string(events_.idLote); }
TEnvelopeParts TCTeEnvEvento::EnvelopeParts() const {
  TEnvelopeParts parts = TWebServicesBase::EnvelopeParts();
  if (parts.cUF == 51) parts.prefix = "soap";
  return parts;
}

// ---------------------------------------------------------------------------------------------
// TWebServices
// ---------------------------------------------------------------------------------------------

TWebServices::TWebServices(TZemoCTe& owner) : TWebServicesBase(owner) {
  statusService_ = std::make_unique<TCTeStatusServico>(owner);
  batchSubmission_ = std::make_unique<TCTeRecepcao>(owner, owner.Conhecimentos());
  batchResult_ = std::make_unique<TCteRetRecepcao>(owner, owner.Conhecimentos());
  receiptQuery_ = std::make_unique<TCteRecibo>(owner);
  situationQuery_ = std::make_unique<TCTeConsulta>(owner);
  cancellation_ = std::make_unique<TCTeCancelamento>(owner);
  voiding_ = std::make_unique<TCTeInutilizacao>(owner);
  registerQuery_ = std::make_unique<TCTeConsultaCadastro>(owner);
  eventSubmission_ = std::make_unique<TCTeEnvEvento>(owner, owner.EventoCTe());
}

TWebServices::~TWebServices() {
  // Freed in the order they were made.
  statusService_.reset();
  batchSubmission_.reset();
  batchResult_.reset();
  receiptQuery_.reset();
  situationQuery_.reset();
  cancellation_.reset();
  voiding_.reset();
  registerQuery_.reset();
  eventSubmission_.reset();
}

void TWebServices::SetTransportFactory(const ZemoHttpTransport::TTransportFactory& factory) {
  TransportFactory = factory;
  for (TWebServicesBase* client :
       std::initializer_list<TWebServicesBase*>{statusService_.get(), batchSubmission_.get(), batchResult_.get(),
                                                receiptQuery_.get(), situationQuery_.get(), cancellation_.get(),
                                                voiding_.get(), registerQuery_.get(), eventSubmission_.get()})
    client->TransportFactory = factory;
}

}  // namespace ZemoCTeWebServices

// The component's container is made here, on first use, with the component it belongs to: the
// clients keep references to its settings, collection and event request, which it makes in its
// constructor.
ZemoCTeWebServices::TWebServices& ZemoCTe::TZemoCTe::WebServices() const {
  if (!webServices_) webServices_ = std::make_shared<ZemoCTeWebServices::TWebServices>(const_cast<TZemoCTe&>(*this));
  return *webServices_;
}

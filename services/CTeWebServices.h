// The CT-e service clients (namespace ZemoCTeWebServices): TWebServicesBase builds each client's
// request (signed and validated where the kind asks for it), chooses the URL and performs the
// SOAP exchange over HTTPS; TWebServices is the component's container of the nine clients.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cte/ProcCTe.h"
#include "foundation/Conversao.h"
#include "foundation/DateTime.h"
#include "services/CTeUtil.h"
#include "services/HttpTransport.h"
#include "services/RetCancCTe.h"
#include "services/RetConsCad.h"
#include "services/RetConsReciCTe.h"
#include "services/RetEventoCTe.h"

namespace ZemoCTe {
class TZemoCTe;
}
namespace ZemoCTeConfiguracoes {
class TConfiguracoes;
}
namespace ZemoCTeConhecimentos {
class TConhecimentos;
}
namespace morvEventoCTe {
class TEventoCTe;
}
namespace ZemoCertificados {
class TCertificado;
}

namespace ZemoCTeWebServices {

// The batch text a submission may carry, in characters.
inline constexpr std::size_t MaxBatchSize = 512000;

// What one client's exchange uses (the envelope, the status, the copies).
struct TExchangeRow {
  std::uint8_t status;                 // the component's status while the call runs
  std::string_view layoutNamespace;    // CT-e, or NF-e for the register query
  std::string_view serviceName;        // "/wsdl/" + this after the layout namespace
  std::string_view operation;          // the SOAP action's last part; empty: the namespace alone
  std::string_view resultElement;      // the element of the reply that holds the answer
  std::string_view requestSuffix;      // of the request copy, such as "-ped-sta.xml"
  std::string_view responseSuffix;     // of the response copy, such as "-sta.xml"
};

// How a copy keeps its content.
enum class TCopyForm {
  Lines,  // single-byte text, each line ended by CR LF (TGeralConf::SaveFile)
  Bytes,  // the exact bytes given (TGeralConf::SaveBytes)
};

// The parts of the SOAP envelope that differ between clients.
struct TEnvelopeParts {
  std::string_view prefix = "soap12";          // of the Envelope, Header and Body elements
  std::string_view headerElement = "cteCabecMsg";
  std::string_view bodyElement = "cteDadosMsg";
  int cUF = 0;
  std::string_view versaoDados = "1.04";
};

class TWebServicesBase {
 public:
  // Keeps the component and its settings (neither owned).
  explicit TWebServicesBase(ZemoCTe::TZemoCTe& owner);
  virtual ~TWebServicesBase();
  TWebServicesBase(const TWebServicesBase&) = delete;
  TWebServicesBase& operator=(const TWebServicesBase&) = delete;

  // Clears EpecRouting, builds the request of the client's kind, sets Url; returns false. Every
  // client's own Execute runs it first, then the exchange.
  virtual bool Execute();

  std::string RequestData;     // the request XML (no declaration) put into the SOAP body
  std::string SoapResponse;    // the whole reply, decoded
  std::string ResultXml;       // the content of the result element of the reply
  std::string ResultMessage;   // a short result or failure text
  std::string Url;             // the service URL
  std::string ResponseFileName;  // the response copy saved last
  std::string RequestFileName;   // the request copy saved last
  bool EpecRouting = false;    // an EPEC event is being sent: the contingency authority's URL

  ZemoCTeConfiguracoes::TConfiguracoes& Settings() const { return settings_; }
  ZemoCTe::TZemoCTe& OwnerComponent() const { return owner_; }

  // Makes the transport of each exchange from the options ConfigureTransport gives; libcurl
  // unless a caller (a test) puts another in its place.
  ZemoHttpTransport::TTransportFactory TransportFactory;

  // The SOAP envelope around `requestData`, one line, as every client sends it.
  static std::string BuildEnvelope(const TEnvelopeParts& parts, std::string_view serviceNamespace,
                                   std::string_view requestData);

 protected:
  // The service kind of the client's URL; none for the container.
  virtual std::optional<ZemoCTeUtil::TServiceKind> ServiceKind() const { return std::nullopt; }
  // Runs the request builder of the client's kind; the container builds nothing.
  virtual void BuildRequest() {}
  // Sets Url from the settings' state, environment and emission form and the client's kind,
  // then, with EpecRouting, with the EPEC kind instead.
  void LoadUrl();
  // The options of the transport of one post: the CA bundle, the client certificate from the
  // certificate lookup, the proxy (only when ProxyHost is set) and the time-outs.
  ZemoHttpTransport::TTransportOptions ConfigureTransport();
  // The signing certificate as the client certificate of a post; one without its certificate or
  // key is logged as "ERRO: Erro OnBeforePost: " + why and raised as "Erro OnBeforePost: " + why.
  ZemoHttpTransport::TClientCertificate ClientCertificateOf(const ZemoCertificados::TCertificado& certificate) const;

  // The row of the client's exchange; the container has none.
  virtual const TExchangeRow& Row() const;
  // The envelope parts of the client: "soap12", "cteCabecMsg" with the configured state's code.
  virtual TEnvelopeParts EnvelopeParts() const;
  // The start of the copies' names, asked anew for each copy.
  virtual std::string CopyPrefix() const { return {}; }
  // Steps 11 to 13 of the exchange (read the reply, report, copy the values); returns the
  // call's result. The base reads nothing and returns false.
  virtual bool AfterExchange() { return false; }
  // The request copies, once the status is the client's and before the post: RequestData
  // (Geral.Salvar) and the envelope (WebServices.Salvar), each named by CopyPrefix and the
  // row's request suffix ("-soap" before ".xml" for the envelope); RequestFileName is the last
  // one saved.
  virtual void SaveRequestCopies(std::string_view envelope);
  // The response copies, after the reply is decoded: `result` (Geral.Salvar) and `soap`
  // (WebServices.Salvar), named as the request copies with the response suffix, in `form`;
  // ResponseFileName is the last one saved.
  virtual void SaveResponseCopies(std::string_view result, std::string_view soap, TCopyForm form);
  // Saves `content` in `form` as CopyPrefix + `suffix` (with "-soap" before ".xml" when `soap`)
  // into the save folder; `fileName` gets that name.
  void SaveCopy(std::string_view suffix, bool soap, std::string_view content, std::string& fileName,
                TCopyForm form = TCopyForm::Lines) const;
  // Saves `content` in `form` as `fileName` into `folder` (the save folder when empty).
  void WriteCopy(const std::string& fileName, std::string_view content, const std::string& folder,
                 TCopyForm form) const;

  // The exchange after the request is built: envelope, status, request copies, post, decoding,
  // response copies, then AfterExchange; the status goes back to 0 on every path. Raises what
  // the transport raises; a refused reply raises ZemoHttpTransport::ETransportError too: a clear
  // error for an HTTP error status or a SOAP fault (with its reason), and one naming the URL for
  // a body past ZemoHttpTransport::MaxReplyBytes, a reply carrying a document type declaration
  // (in the body or in an escaped result), one that is not UTF-8, and a success reply whose body
  // is no SOAP envelope (ZemoHttpTransport::IsSoapEnvelope), with the content type it came with.
  // No copy is made of a refused reply, except of one that is not UTF-8: its response copies
  // hold the exact bytes that came.
  bool Exchange();

  // Step 11: the reply (ResultXml) read into a message of its kind; what the reader returns.
  template <class Answer>
  auto ReadReply(Answer& answer) const {
    answer.Leitor.Arquivo = ResultXml;
    return answer.ReadXml();
  }
  // Step 12: shows the summary when WebServices.Visualizar is set and passes it to OnGerarLog.
  void Report(const std::string& summary) const;
  // Passes the text to OnGerarLog when assigned, then raises it (as EZemoCTeException when
  // asked).
  [[noreturn]] void LogAndRaise(const std::string& text, bool componentException = false) const;

  // The request builders of the nine kinds; each leaves its request in RequestData.
  void BuildServiceStatusRequest();
  void BuildBatchRequest(const std::string& lote, ZemoCTeConhecimentos::TConhecimentos& documents);
  void BuildReceiptResultRequest(const std::string& nRec);
  void BuildReceiptQueryRequest(const std::string& nRec);
  void BuildSituationQueryRequest(const std::string& chCTe);
  void BuildCancellationRequest(const std::string& chCTe, const std::string& nProt, const std::string& xJust);
  // Returns the Id the voiding request was given.
  std::string BuildVoidingRequest(const std::string& CNPJ, int ano, int modelo, int serie, int nCTIni, int nCTFin,
                                  const std::string& xJust);
  void BuildRegisterQueryRequest(const std::string& UF, const std::string& IE, const std::string& CNPJ,
                                 const std::string& CPF);
  // The component's event request, copied into a request of its own with the batch number.
  void BuildEventRequest(morvEventoCTe::TEventoCTe& events, int idLote);

 private:
  // The generated text of a signed request, signed; raises `prefix` + the reason on failure.
  // The generated text of a request, signed with the settings' certificate; a signing failure
  // is logged and raised as `failure` + its reason.
  std::string SignRequest(const std::string& text, std::string_view failure, bool componentException);
  // Validates RequestData; a failure is logged and raised as `failure` + its reason.
  void ValidateRequest(std::string_view failure, bool componentException);

  ZemoCTe::TZemoCTe& owner_;
  ZemoCTeConfiguracoes::TConfiguracoes& settings_;
};

// ---------------------------------------------------------------------------------------------
// The nine clients. Each runs TWebServicesBase::Execute and the exchange of its row; what a
// client reads from its reply, reports and returns is its own.
// ---------------------------------------------------------------------------------------------

// Pauses the calling thread for the given milliseconds; the batch result waits through one, so
// that a caller (a test) can put another in its place.
using TSleeper = std::function<void(std::uint32_t milliseconds)>;
// The real pause of the calling thread.
void SleepMilliseconds(std::uint32_t milliseconds);

// The longest wait before a batch-result query that an authority's average time may ask for.
inline constexpr std::uint32_t MaxAguardarConsultaRet = 60000;
// The authority's average time `tMed` (seconds) as the wait before the first batch-result query,
// in milliseconds: 0 for a negative time, never more than MaxAguardarConsultaRet.
std::uint32_t WaitFromTMed(std::int64_t tMed);

class TCTeStatusServico : public TWebServicesBase {
 public:
  using TWebServicesBase::TWebServicesBase;
  // Queries the service status; true when cStat is 107. With AjustaAguardaConsultaRet the
  // answer's tMed (bounded, WaitFromTMed) becomes AguardarConsultaRet. A failure of the post or
  // of the answer is logged and raised as "WebService Consulta Status serviço:" + the cause.
  bool Execute() override;

  // The last answer.
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  int tMed = 0;  // seconds
  TDateTime dhRetorno = 0;
  std::string xObs;

 protected:
  std::optional<ZemoCTeUtil::TServiceKind> ServiceKind() const override { return ZemoCTeUtil::skStatusServico; }
  void BuildRequest() override { BuildServiceStatusRequest(); }
  const TExchangeRow& Row() const override;
  std::string CopyPrefix() const override;
  bool AfterExchange() override;
};

class TCTeRecepcao : public TWebServicesBase {
 public:
  TCTeRecepcao(ZemoCTe::TZemoCTe& owner, ZemoCTeConhecimentos::TConhecimentos& documents);
  // Sends the collection as one batch; true when cStat is 103 (received), with the receipt in
  // nRec. A failure of the post or of the answer is raised as "WebService Retorno de
  // Recepção:" + the cause.
  bool Execute() override;

  std::string Lote;  // the batch number
  const std::string& GetLote() const { return Lote; }

  // The last answer; dhRecbto, tMed and nRec are the receipt's.
  std::string nRec;
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  int cUF = 0;
  std::string xMotivo;
  TDateTime dhRecbto = 0;
  int tMed = 0;

 protected:
  std::optional<ZemoCTeUtil::TServiceKind> ServiceKind() const override { return ZemoCTeUtil::skRecepcao; }
  void BuildRequest() override { BuildBatchRequest(Lote, documents_); }
  const TExchangeRow& Row() const override;
  std::string CopyPrefix() const override { return Lote; }
  bool AfterExchange() override;

  ZemoCTeConhecimentos::TConhecimentos& documents_;
};

class TCteRetRecepcao : public TWebServicesBase {
 public:
  TCteRetRecepcao(ZemoCTe::TZemoCTe& owner, ZemoCTeConhecimentos::TConhecimentos& documents);
  ~TCteRetRecepcao() override;
  // Waits AguardarConsultaRet, then queries the receipt while the authority answers 105 (in
  // process), at most Tentativas + 1 times, waiting IntervaloTentativas (1000 when 0) after each
  // such answer. On 104 the documents are confirmed from the protocols; true when this answer
  // confirmed at least one. A failure of a query leaves at once.
  bool Execute() override;
  // One query of the receipt; true while the batch is still in process (105).
  bool QueryOnce();
  // Applies the protocols to the documents of the collection (matched by key), builds and saves
  // their authorised documents where the settings say; true when one of these protocols
  // confirmed a document. Lists every unconfirmed document in ResultMessage, then every file
  // that could not be written (also passed to OnGerarLog).
  bool ConfirmDocuments(const morvRetConsReciCTe::TProtCTeCollection& protocols);

  std::string nRec;  // the receipt number to query
  TSleeper Sleeper = SleepMilliseconds;  // every wait goes through it

  // The last answer; after a 104, chCTe, nProt and cStat are its first protocol's.
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  int cUF = 0;
  std::string xMotivo;
  std::string chCTe;
  std::string nProt;
  // The last answer read; none before the first query.
  morvRetConsReciCTe::TRetConsReciCTe* RetConsReciCTe() const { return retConsReciCTe_.get(); }

 protected:
  std::optional<ZemoCTeUtil::TServiceKind> ServiceKind() const override { return ZemoCTeUtil::skRetRecepcao; }
  void BuildRequest() override { BuildReceiptResultRequest(nRec); }
  const TExchangeRow& Row() const override;
  std::string CopyPrefix() const override { return nRec; }
  bool AfterExchange() override;

  ZemoCTeConhecimentos::TConhecimentos& documents_;

 private:
  std::unique_ptr<morvRetConsReciCTe::TRetConsReciCTe> retConsReciCTe_;
};

class TCteRecibo : public TWebServicesBase {
 public:
  explicit TCteRecibo(ZemoCTe::TZemoCTe& owner);
  ~TCteRecibo() override;
  // Queries the receipt once; true when cStat is 104. Confirms no document.
  bool Execute() override;

  std::string nRec;  // the receipt number to query

  // The last answer.
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  // The last answer read; none before the first query.
  morvRetConsReciCTe::TRetConsReciCTe* RetConsReciCTe() const { return retConsReciCTe_.get(); }

 protected:
  std::optional<ZemoCTeUtil::TServiceKind> ServiceKind() const override { return ZemoCTeUtil::skRetRecepcao; }
  void BuildRequest() override { BuildReceiptQueryRequest(nRec); }
  const TExchangeRow& Row() const override;
  std::string CopyPrefix() const override { return nRec; }
  bool AfterExchange() override;

 private:
  std::unique_ptr<morvRetConsReciCTe::TRetConsReciCTe> retConsReciCTe_;
};

class TCTeConsulta : public TWebServicesBase {
 public:
  using TWebServicesBase::TWebServicesBase;
  // The exchange, then: the answer's values kept; the matching document of the collection brought
  // up to date (confirmation, status text, protocol), the authorised document and the combined
  // document-and-events file made from this call's answer and written where the settings say.
  // Documents and files are touched only when the answer names the queried key (44 digits). An
  // answer naming another key returns false and ResultMessage says why; an answer naming no key
  // (a denial) keeps its result and its reason and touches nothing. True for cStat 100, 101 or 110.
  bool Execute() override;

  std::string chCTe;       // the access key to query (kept: an answer never replaces it)
  std::string nProt;       // the authorisation protocol, or the cancellation's when cancelled
  TDateTime dhRecbto = 0;  // the time of that protocol
  std::string xMotivo;
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  int cUF = 0;
  std::string CTeDFeXml;   // the combined document-and-events text of the last call that made one

  morvProcCTe::TProcCTe protCTe;                              // the answer's protocol
  morvRetCancCTe::TRetCancCTe retCancCTe;                     // the answer's cancellation
  morvRetEventoCTe::TRetEventoCTeCollection procEventoCTe;    // copies of the answer's events

 protected:
  std::optional<ZemoCTeUtil::TServiceKind> ServiceKind() const override { return ZemoCTeUtil::skConsulta; }
  void BuildRequest() override { BuildSituationQueryRequest(chCTe); }
  const TExchangeRow& Row() const override;
  std::string CopyPrefix() const override { return chCTe; }
  bool AfterExchange() override;
};

class TCTeCancelamento : public TWebServicesBase {
 public:
  using TWebServicesBase::TWebServicesBase;
  // The exchange, then the answer's values; on cStat 101 the matching document is updated and
  // saved as the settings say and the cancellation record "procCancCTe" is made and written. An
  // answer about another key than the one sent touches nothing and returns false; an answer
  // without a key keeps its result and touches no document or file (on 101 its record is still
  // kept in ProcCancCTeXml). A refused call keeps the last accepted call's record.
  bool Execute() override;

  std::string chCTe;  // the access key of the CT-e to cancel
  std::string nProt;  // its authorisation protocol; the cancellation's protocol afterwards
  std::string xJust;  // the justification
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  std::string ProcCancCTeXml;  // the cancellation record of the last accepted call

 protected:
  std::optional<ZemoCTeUtil::TServiceKind> ServiceKind() const override { return ZemoCTeUtil::skCancelamento; }
  void BuildRequest() override { BuildCancellationRequest(chCTe, nProt, xJust); }
  const TExchangeRow& Row() const override;
  std::string CopyPrefix() const override { return chCTe; }
  bool AfterExchange() override;
};

class TCTeInutilizacao : public TWebServicesBase {
 public:
  using TWebServicesBase::TWebServicesBase;
  // The exchange, then the answer's values; on cStat 102 the voiding record "procInutCTe" is made
  // and written as the settings say. True for cStat 102.
  bool Execute() override;

  std::string CNPJ;
  int ano = 0;
  int modelo = 0;
  int serie = 0;
  int nCTIni = 0;
  int nCTFin = 0;
  std::string xJust;
  std::string ID;  // the request's Id, set by the request builder
  std::string nProt;
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  std::string ProcInutCTeXml;  // the voiding record of the last accepted call

 protected:
  std::optional<ZemoCTeUtil::TServiceKind> ServiceKind() const override { return ZemoCTeUtil::skInutilizacao; }
  void BuildRequest() override { ID = BuildVoidingRequest(CNPJ, ano, modelo, serie, nCTIni, nCTFin, xJust); }
  const TExchangeRow& Row() const override;
  // The Id without its first "ID" (in any case).
  std::string CopyPrefix() const override;
  bool AfterExchange() override;
};

class TCTeConsultaCadastro : public TWebServicesBase {
 public:
  using TWebServicesBase::TWebServicesBase;
  // The exchange, then the answer's values (on cStat 111 also UF, IE, CNPJ and CPF); the answer
  // is kept. True for cStat 111 or 112.
  bool Execute() override;

  std::string UF;  // the state whose register is queried
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhCons = 0;

  // The answer of the last call; null before the first and while a call runs.
  const morvRetConsCad::TRetConsCad* RetConsCad() const { return retConsCad_.get(); }

 protected:
  // The configured state's URL, whatever state is queried.
  std::optional<ZemoCTeUtil::TServiceKind> ServiceKind() const override { return ZemoCTeUtil::skConsultaCadastro; }
  void BuildRequest() override { BuildRegisterQueryRequest(UF, IE, CNPJ, CPF); }
  const TExchangeRow& Row() const override;
  // The NF-e header with the queried state's code and data version "2.00".
  TEnvelopeParts EnvelopeParts() const override;
  std::string CopyPrefix() const override;
  bool AfterExchange() override;

 private:
  std::unique_ptr<morvRetConsCad::TRetConsCad> retConsCad_;
};

class TCTeEnvEvento : public TWebServicesBase {
 public:
  TCTeEnvEvento(ZemoCTe::TZemoCTe& owner, morvEventoCTe::TEventoCTe& events);
  // The exchange (with copies into the event folders as the settings say), then the values of
  // the first result. When that result registered the event (cStat 128, 134, 135 or 136), the
  // event that was sent (the request's first) is paired with the first result of its key, takes
  // its values and its "procEventoCTe" document, which is written as the settings say. An answer
  // without any result returns false with a message; one whose results name keys, none of them
  // the key sent, writes nothing and returns false with a message naming both keys; one whose
  // results name no key at all writes nothing and keeps the result of its code.
  bool Execute() override;

  int idLote = 0;  // the batch number of the events
  int cStat = 0;
  std::string xMotivo;
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;

  // The answer of the last call; null before the first and while a call runs.
  const morvRetEventoCTe::TRetEventoCTe* RetEventoCTe() const { return retEventoCTe_.get(); }

 protected:
  std::optional<ZemoCTeUtil::TServiceKind> ServiceKind() const override { return ZemoCTeUtil::skRecepcaoEvento; }
  void BuildRequest() override { BuildEventRequest(events_, idLote); }
  const TExchangeRow& Row() const override;
  // "soap" instead of "soap12" for the MT authority (state code 51).
  TEnvelopeParts EnvelopeParts() const override;
  std::string CopyPrefix() const override;
  bool AfterExchange() override;
  // The request copy is always named without "-soap" (the envelope's name is not kept) and is
  // also saved into the event's folder when Arquivos.Salvar is set.
  void SaveRequestCopies(std::string_view envelope) override;
  // The response copy is always named without "-soap"; the result is also saved into the
  // correction-letter or cancellation folder while the event folder is not chosen for them.
  void SaveResponseCopies(std::string_view result, std::string_view soap, TCopyForm form) override;

  morvEventoCTe::TEventoCTe& events_;

 private:
  std::unique_ptr<morvRetEventoCTe::TRetEventoCTe> retEventoCTe_;
};

// The component's container of the nine clients, created in this order and freed in this order.
class TWebServices : public TWebServicesBase {
 public:
  explicit TWebServices(ZemoCTe::TZemoCTe& owner);
  ~TWebServices() override;

  TCTeStatusServico& StatusService() const { return *statusService_; }
  TCTeRecepcao& BatchSubmission() const { return *batchSubmission_; }
  TCteRetRecepcao& BatchResult() const { return *batchResult_; }
  TCteRecibo& ReceiptQuery() const { return *receiptQuery_; }
  TCTeConsulta& SituationQuery() const { return *situationQuery_; }
  TCTeCancelamento& Cancellation() const { return *cancellation_; }
  TCTeInutilizacao& Voiding() const { return *voiding_; }
  TCTeConsultaCadastro& RegisterQuery() const { return *registerQuery_; }
  TCTeEnvEvento& EventSubmission() const { return *eventSubmission_; }

  // Puts the factory into every client (tests post to a fake or a loopback server this way).
  void SetTransportFactory(const ZemoHttpTransport::TTransportFactory& factory);

 private:
  std::unique_ptr<TCTeStatusServico> statusService_;
  std::unique_ptr<TCTeRecepcao> batchSubmission_;
  std::unique_ptr<TCteRetRecepcao> batchResult_;
  std::unique_ptr<TCteRecibo> receiptQuery_;
  std::unique_ptr<TCTeConsulta> situationQuery_;
  std::unique_ptr<TCTeCancelamento> cancellation_;
  std::unique_ptr<TCTeInutilizacao> voiding_;
  std::unique_ptr<TCTeConsultaCadastro> registerQuery_;
  std::unique_ptr<TCTeEnvEvento> eventSubmission_;
};

}  // namespace ZemoCTeWebServices

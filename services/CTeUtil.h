// CTeUtil: class-only operations of the CT-e web services (namespace ZemoCTeUtil). Each group of
// operations lives in its own source file and its own section below; this one declares the
// service endpoints (CTeUtil.cpp), document kinds and schema validation (CTeUtilSchemas.cpp),
// enveloped signing (CTeUtilAssinatura.cpp) and the test-only redirection of every host to this
// machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/Certificados.h"

namespace ZemoCTeUtil {

// The CT-e services; every other value of the byte has no URL.
enum TServiceKind : std::uint8_t {
  skRecepcao = 16,            // batch submission
  skRetRecepcao = 17,         // batch result (also the receipt query)
  skCancelamento = 18,        // cancellation
  skInutilizacao = 19,        // number voiding
  skConsulta = 20,            // situation query
  skStatusServico = 21,       // service status
  skConsultaCadastro = 22,    // taxpayer-register query
  skRecepcaoEvento = 23,      // event submission at the state's own authority
  skRecepcaoEventoEPEC = 24,  // EPEC event submission at the contingency authority
};

class CTeUtil {
 public:
  CTeUtil() = delete;

  // -------------------------------------------------------------------------------------------
  // Service endpoints (CTeUtil.cpp)
  // -------------------------------------------------------------------------------------------

  // The URL of the service for the state code, the environment code (1 production, anything
  // else homologation) and the emission-form code (1, 4, 5 by state; 7 and 8 the two
  // contingency authorities); never empty: raises Exception "URL não disponível para o Estado
  // solicitado." where there is none.
  static std::string GetServiceUrl(int ufCode, int environmentCode, int emissionFormCode, TServiceKind kind);

  // The table routines behind GetServiceUrl, each taking (environment code, kind) and giving the
  // URL or the empty text. The authority tables:
  static std::string GetUrlShared(int environmentCode, TServiceKind kind);
  static std::string GetUrlMG(int environmentCode, TServiceKind kind);
  static std::string GetUrlRS(int environmentCode, TServiceKind kind);
  static std::string GetUrlSP(int environmentCode, TServiceKind kind);
  static std::string GetUrlMS(int environmentCode, TServiceKind kind);
  static std::string GetUrlMT(int environmentCode, TServiceKind kind);
  static std::string GetUrlPR(int environmentCode, TServiceKind kind);
  // The states served by another authority: the register row is the state's own (empty where
  // the state has none), every other kind goes to the parent table.
  static std::string GetUrlAC(int environmentCode, TServiceKind kind);
  static std::string GetUrlAL(int environmentCode, TServiceKind kind);
  static std::string GetUrlAP(int environmentCode, TServiceKind kind);
  static std::string GetUrlAM(int environmentCode, TServiceKind kind);
  static std::string GetUrlBA(int environmentCode, TServiceKind kind);
  static std::string GetUrlCE(int environmentCode, TServiceKind kind);
  static std::string GetUrlDF(int environmentCode, TServiceKind kind);
  static std::string GetUrlES(int environmentCode, TServiceKind kind);
  static std::string GetUrlGO(int environmentCode, TServiceKind kind);
  static std::string GetUrlMA(int environmentCode, TServiceKind kind);
  static std::string GetUrlPA(int environmentCode, TServiceKind kind);
  static std::string GetUrlPB(int environmentCode, TServiceKind kind);
  static std::string GetUrlPE(int environmentCode, TServiceKind kind);
  static std::string GetUrlPI(int environmentCode, TServiceKind kind);
  static std::string GetUrlRJ(int environmentCode, TServiceKind kind);
  static std::string GetUrlRN(int environmentCode, TServiceKind kind);
  static std::string GetUrlRO(int environmentCode, TServiceKind kind);
  static std::string GetUrlRR(int environmentCode, TServiceKind kind);
  static std::string GetUrlSC(int environmentCode, TServiceKind kind);
  static std::string GetUrlSE(int environmentCode, TServiceKind kind);
  static std::string GetUrlTO(int environmentCode, TServiceKind kind);

  // -------------------------------------------------------------------------------------------
  // Document kinds, schema validation (CTeUtilSchemas.cpp) and enveloped signing
  // (CTeUtilAssinatura.cpp)
  // -------------------------------------------------------------------------------------------

  // Texts are the library's single-byte (Windows-1252) texts; validation and signing work on
  // their UTF-8 form, the form the transport sends.

  // The document kind: 1 CT-e ("<infCte"), 2 cancellation ("<infCanc"), 3 number voiding
  // ("<infInut"), events ("<infEvento") by their "tpEvento": 6 "110111", 7 "110113", 8 "210200",
  // 9 "210210", 10 "210220", 11 "210240", 5 any other; 4 none. `position` is the 1-based
  // position of the marker found, 0 for kind 4.
  static int GetDocumentKind(std::string_view xml, int& position);

  // Validates the whole document against the schema of its kind in `schemaFolder` ("Schemas"
  // beside the program when empty). False with the first problem's text in `message` when the
  // document does not satisfy it or is not well-formed; true with an empty message otherwise.
  // Raises "Diretório de Schemas não encontrado" + CR LF + folder, "Arquivo de Schema não
  // encontrado:" + CR LF + file (empty for kind 4), and, for a schema that does not compile,
  // "Erro ao carregar o Schema " + file + ": " + reason.
  static bool ValidateSchema(std::string_view xml, std::string& message, const std::string& schemaFolder);
  // Validates the modal group of a normal CT-e ("aereo", "aquav", "duto", "ferrov", "rodo",
  // "multimodal"), else the detail group of an event ("evEPECCTe", "evCancCTe",
  // "evRegMultimodal", "evCCeCTe"), against its own schema; raises "Modal não encontrado no
  // XML." when there is neither, and the errors of ValidateSchema.
  static bool ValidatePart(std::string_view xml, std::string& message, const std::string& schemaFolder);
  // A normal CT-e or an event: the whole document, then (when it passes) its part; anything
  // else: the whole document only.
  static bool Validate(std::string_view xml, std::string& message, const std::string& schemaFolder);

  // Empties both outputs and signs (SignXml); `message` stays empty, failures are raised.
  static bool Sign(std::string_view xml, const ZemoCertificados::TCertificado& certificate, std::string& signedXml,
                   std::string& message);
  // Signs the "Id" element of a CT-e, cancellation, voiding or event text with the
  // certificate: line breaks are removed first, then the Signature (C14N 1.0, RSA-SHA1, SHA-1,
  // enveloped, the signing certificate alone in X509Data) goes before the closing root tag, or
  // fills the Signature template the text already holds. The rest of the text is kept byte for
  // byte. True with `signedXml` set; failures raise "Não encontrei inicio do URI: Id=", "...:
  // aspas inicial", "...: aspas final" (no Id from the sixth character on, no opening or closing
  // double quote), "Não foi possível carregar o arquivo: " + the text with its template (not
  // well-formed; the text is empty for a text of no known kind), "Falha ao setar assinatura."
  // (no Signature in the signature namespace), "Erro ao criar a chave do CSP." (the key is not
  // usable) or "Assinatura Falhou." (the values could not be computed: a reference outside the
  // document, another algorithm). The digest covers the UTF-8 form of the result.
  static bool SignXml(std::string_view xml, const ZemoCertificados::TCertificado& certificate, std::string& signedXml);
};

// ---------------------------------------------------------------------------------------------
// Test support (CTeUtil.cpp)
// ---------------------------------------------------------------------------------------------

// While an object lives, every URL of the endpoint tables keeps its path but goes to `baseUrl`,
// which must be "http://" or "https://" followed by "127.0.0.1" or "localhost" and an optional
// ":port" (1 to 65535), nothing else. Any other text raises Exception and changes nothing, so a
// test can never reach an authority's host. The destructor restores the previous setting.
class TLocalServiceHost {
 public:
  explicit TLocalServiceHost(std::string_view baseUrl);
  ~TLocalServiceHost();
  TLocalServiceHost(const TLocalServiceHost&) = delete;
  TLocalServiceHost& operator=(const TLocalServiceHost&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace ZemoCTeUtil

using ZemoCTeUtil::CTeUtil;

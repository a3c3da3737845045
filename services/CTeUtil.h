// CTeUtil: the class-only operations of the CT-e web services.
#pragma once

#include <string>
#include <string_view>

#include "services/Certificados.h"

class CTeUtil {
 public:
  CTeUtil() = delete;

  // ---- Document kinds, schema validation and enveloped signing ------------------------------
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
  // ---- end of document kinds, schema validation and enveloped signing -----------------------
};

// Enveloped signing. xmlsec computes the digest and the signature over the document parsed from
// its UTF-8 form; the filled Signature element is then put into the original text, which is
// otherwise kept byte for byte. Line breaks are removed before anything is signed, since removing
// them afterwards would change an indented document's digest.
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <string>

#include "foundation/DFeUtil.h"
#include "foundation/Exceptions.h"
#include "foundation/Text1252.h"
#include "services/CTeUtil.h"
#include "services/RsaSha1.h"
#include "services/XmlEngine.h"

namespace {

constexpr std::string_view kDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// The template inserted when the document holds none; X509Data is filled with the signing
// certificate before the values are computed.
std::string SignatureTemplate(std::string_view id) {
  const std::string ns(kDSigNamespace);
  const std::string c14n(kC14N);
  return "<Signature xmlns=\"" + ns + "\"><SignedInfo><CanonicalizationMethod Algorithm=\"" + c14n +
         "\" /><SignatureMethod Algorithm=\"" + ns + "rsa-sha1\" /><Reference URI=\"#" + std::string(id) +
         "\"><Transforms><Transform Algorithm=\"" + ns + "enveloped-signature\" /><Transform Algorithm=\"" + c14n +
         "\" /></Transforms><DigestMethod Algorithm=\"" + ns +
         "sha1\" /><DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
         "<KeyInfo></KeyInfo></Signature>";
}

std::string_view ClosingTag(int kind) {
  switch (kind) {
    case 1: return "</CTe>";
    case 2: return "</cancCTe>";
    case 3: return "</inutCTe>";
    case 4: return {};
    default: return "</eventoCTe>";
  }
}

// xmlsec's own diagnostics would go to stderr; every failure here raises its own message.
void Silent(const char*, int, const char*, const char*, const char*, int, const char*) {}

// xmlsec with its OpenSSL back end, set up once and shut down when the process ends.
class XmlSecEngine {
 public:
  XmlSecEngine() {
    ZemoXmlEngine::EnsureInitialised();
    ok_ = xmlSecInit() >= 0 && xmlSecTransformIdsRegister(ZemoRsaSha1::Transform()) >= 0 && xmlSecCheckVersion() == 1 &&
          xmlSecCryptoAppInit(nullptr) >= 0 && xmlSecCryptoInit() >= 0;
    xmlSecErrorsSetCallback(Silent);
    // No line breaks inside the computed values.
    xmlSecBase64SetDefaultLineSize(0);
  }
  ~XmlSecEngine() {
    if (!ok_) return;
    xmlSecCryptoShutdown();
    xmlSecCryptoAppShutdown();
    xmlSecShutdown();
  }
  bool Ok() const { return ok_; }

 private:
  bool ok_ = false;
};

bool XmlSecReady() {
  static XmlSecEngine engine;
  return engine.Ok();
}

struct DSigCtxDeleter {
  void operator()(xmlSecDSigCtx* ctx) const { xmlSecDSigCtxDestroy(ctx); }
};

// Replaces the children of KeyInfo by X509Data holding the signing certificate alone, whatever
// the template held.
bool PutCertificate(xmlNodePtr signature, const ZemoCertificados::TCertificado& certificate) {
  xmlNodePtr keyInfo = xmlSecFindChild(signature, xmlSecNodeKeyInfo, xmlSecDSigNs);
  if (keyInfo == nullptr) return false;
  while (keyInfo->children != nullptr) {
    xmlNodePtr child = keyInfo->children;
    xmlUnlinkNode(child);
    xmlFreeNode(child);
  }
  xmlNodePtr data = xmlNewChild(keyInfo, keyInfo->ns, BAD_CAST "X509Data", nullptr);
  const std::string base64 = certificate.CertificadoBase64();
  return data != nullptr && !base64.empty() &&
         xmlNewTextChild(data, keyInfo->ns, BAD_CAST "X509Certificate", BAD_CAST base64.c_str()) != nullptr;
}

// Computes the Signature element in the document; the messages are those of the failures.
void SignDocument(xmlDocPtr doc, const ZemoCertificados::TCertificado& certificate) {
  xmlNodePtr root = xmlDocGetRootElement(doc);
  xmlNodePtr signature = root ? xmlSecFindNode(root, xmlSecNodeSignature, xmlSecDSigNs) : nullptr;
  if (signature == nullptr || !PutCertificate(signature, certificate)) throw Exception("Falha ao setar assinatura.");
  const xmlChar* ids[] = {BAD_CAST "Id", nullptr};
  xmlSecAddIDs(doc, root, ids);

  std::unique_ptr<xmlSecDSigCtx, DSigCtxDeleter> ctx(xmlSecDSigCtxCreate(nullptr));
  if (!ctx) throw Exception("Assinatura Falhou.");
  // Only what this signature uses: no reference outside the document, no other transform.
  ctx->enabledReferenceUris = static_cast<xmlSecTransformUriType>(xmlSecTransformUriTypeSameDocument);
  if (xmlSecDSigCtxEnableSignatureTransform(ctx.get(), xmlSecTransformInclC14NId) < 0 ||
      xmlSecDSigCtxEnableSignatureTransform(ctx.get(), ZemoRsaSha1::Transform()) < 0 ||
      xmlSecDSigCtxEnableReferenceTransform(ctx.get(), xmlSecTransformEnvelopedId) < 0 ||
      xmlSecDSigCtxEnableReferenceTransform(ctx.get(), xmlSecTransformInclC14NId) < 0 ||
      xmlSecDSigCtxEnableReferenceTransform(ctx.get(), xmlSecTransformSha1Id) < 0)
    throw Exception("Assinatura Falhou.");

  EVP_PKEY* pkey = certificate.ChavePrivada();
  if (pkey == nullptr || EVP_PKEY_up_ref(pkey) != 1) throw Exception("Erro ao criar a chave do CSP.");
  xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(pkey);
  if (value == nullptr) {
    EVP_PKEY_free(pkey);
    throw Exception("Erro ao criar a chave do CSP.");
  }
  xmlSecKeyPtr key = xmlSecKeyCreate();
  if (key == nullptr || xmlSecKeySetValue(key, value) < 0) {
    xmlSecKeyDataDestroy(value);
    if (key) xmlSecKeyDestroy(key);
    throw Exception("Erro ao criar a chave do CSP.");
  }
  ctx->signKey = key;  // destroyed with the context
  // A key on a token fails for reasons of the token's (pulled out, a PIN refused): the message
  // says which.
  const auto& device = certificate.Dispositivo();
  if (device) device->TomarFalha();
  // A signature method that made no value has failed, whatever the context says.
  if (xmlSecDSigCtxSign(ctx.get(), signature) < 0 || ctx->status != xmlSecDSigStatusSucceeded || ctx->result == nullptr ||
      xmlSecBufferGetSize(ctx->result) == 0) {
    const std::string why = device ? device->TomarFalha() : std::string();
    throw Exception(why.empty() ? "Assinatura Falhou." : "Assinatura Falhou. " + why);
  }
}

// The Signature element of the signed document as text, without line breaks; the blanks after
// the signature value (outside what is signed) are dropped too.
std::string SignatureText(xmlDocPtr doc) {
  xmlNodePtr signature = xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature, xmlSecDSigNs);
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
  if (signature == nullptr || !buffer || xmlNodeDump(buffer.get(), doc, signature, 0, 0) < 0)
    throw Exception("Assinatura Falhou.");
  const std::string dumped(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                           static_cast<std::size_t>(xmlBufferLength(buffer.get())));
  std::string text;
  const std::size_t valueAt = dumped.find("<SignatureValue>");
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const char c = dumped[i];
    if (c == '\n' || c == '\r') continue;
    if (c == ' ' && valueAt != std::string::npos && i > valueAt) continue;
    text += c;
  }
  return text;
}

}  // namespace

bool CTeUtil::Sign(std::string_view xml, const ZemoCertificados::TCertificado& certificate, std::string& signedXml,
                   std::string& message) {
  signedXml.clear();
  message.clear();
  return SignXml(xml, certificate, signedXml);
}

bool CTeUtil::SignXml(std::string_view xml, const ZemoCertificados::TCertificado& certificate, std::string& signedXml) {
  std::string text;
  text.reserve(xml.size() + 4096);
  for (char c : xml)
    if (c != '\n' && c != '\r') text += c;

  if (text.find("<Signature") == std::string::npos) {
    int position = 0;
    const int kind = GetDocumentKind(text, position);
    const std::size_t idAt = DFeUtil::PosFrom("Id=", text, 6);
    if (idAt == 0) throw Exception("Não encontrei inicio do URI: Id=");
    const std::size_t open = text.find('"', idAt + 1);
    if (open == std::string::npos) throw Exception("Não encontrei inicio do URI: aspas inicial");
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string::npos) throw Exception("Não encontrei inicio do URI: aspas final");
    const std::string id = text.substr(open + 1, close - open - 1);
    const std::string_view closing = ClosingTag(kind);
    if (closing.empty()) {
      text.clear();
    } else {
      const std::size_t at = text.find(closing);
      text = (at == std::string::npos ? std::string() : text.substr(0, at)) + SignatureTemplate(id) + std::string(closing);
    }
  }

  std::string parseError;
  ZemoXmlEngine::DocPtr doc = ZemoXmlEngine::Parse(text1252::ToUtf8(text), parseError);
  if (!doc) throw Exception("Não foi possível carregar o arquivo: " + text);
  if (!XmlSecReady()) throw Exception("Assinatura Falhou.");
  SignDocument(doc.get(), certificate);

  // The template's text is the first "<Signature" up to its closing tag, as the parser saw it.
  const std::size_t from = text.find("<Signature");
  const std::size_t end = text.find("</Signature>", from);
  if (end == std::string::npos) throw Exception("Falha ao setar assinatura.");
  signedXml = text.substr(0, from) + SignatureText(doc.get()) + text.substr(end + 12);
  return true;
}

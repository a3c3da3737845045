#include "foundation/Signature.h"

#include <string>

namespace kivSignature {

namespace {

constexpr std::string_view kNamespace = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view kCanonicalXml = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr std::string_view kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr std::string_view kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr std::string_view kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

// A self-closing group still raises the generator's level, so the group that follows each of
// them is listed here to come back one level. The Canonical XML entry must not match the
// enveloped-signature Transform, which follows a group that is not self-closing.
std::string OutdentList() {
  return "|Reference URI|SignatureMethod|Transform Algorithm=\"" + std::string(kCanonicalXml) +
         "\"|/Transforms|/Reference|";
}

std::string WithAlgorithm(std::string_view element, std::string_view algorithm) {
  return std::string(element) + " Algorithm=\"" + std::string(algorithm) + "\" /";
}

}  // namespace

bool TSignature::GenerateXmlNFe() { return GenerateXml("#NFe"); }

bool TSignature::GenerateXmlCTe() { return GenerateXml("#CTe"); }

bool TSignature::GenerateXml(std::string_view referencePrefix) {
  using kivGerador::fkString;
  kivGerador::TGerador& g = Gerador;
  // The alert list and tag path are kept on purpose: a caller that ignored an earlier alert
  // still sees a false result.
  g.ArquivoFormatoXML.clear();
  // Signature consumers expect empty values as an opening and a closing tag.
  g.Opcoes.TagVaziaNoFormatoResumido = false;
  g.OutdentTags = OutdentList();

  g.WriteGroup("Signature xmlns=\"" + std::string(kNamespace) + "\"", "XS01", true);
  g.WriteGroup("SignedInfo", "XS02", true);
  g.WriteGroup(WithAlgorithm("CanonicalizationMethod", kCanonicalXml), "XS03", true);
  g.WriteGroup(WithAlgorithm("SignatureMethod", kRsaSha1), "XS05", true);
  g.WriteGroup("Reference URI=\"" + std::string(referencePrefix) + URI + "\"", "XS07", true);
  g.WriteGroup("Transforms", "XS10", true);
  g.WriteGroup(WithAlgorithm("Transform", kEnveloped), "SX12", true);
  g.WriteGroup(WithAlgorithm("Transform", kCanonicalXml), "SX12", true);
  g.WriteGroup("/Transforms", "", true);
  g.WriteGroup(WithAlgorithm("DigestMethod", kSha1), "XS15", true);
  g.WriteField(fkString, "XS17", "DigestValue", 0, 999, 1, DigestValue, "Digest Value");
  g.WriteGroup("/Reference", "", true);
  g.WriteGroup("/SignedInfo", "", true);
  g.WriteField(fkString, "XS18", "SignatureValue", 0, 999, 1, SignatureValue, "Signature Value");
  g.WriteGroup("KeyInfo", "XS19", true);
  g.WriteGroup("X509Data", "XS20", true);
  g.WriteField(fkString, "XS21", "X509Certificate", 0, 999, 1, X509Certificate, "X509 Certificate");
  g.WriteGroup("/X509Data", "", true);
  g.WriteGroup("/KeyInfo", "", true);
  g.WriteGroup("/Signature", "", true);

  return g.ListaDeAlertas.Count() == 0;
}

}  // namespace kivSignature

// Helpers of the service-message tests: the requests are validated as they go out, signed, so a
// placeholder signature is put where the signing layer puts the real one.
#pragma once

#include <string>
#include <string_view>

namespace servicestest {

inline const std::string kCanon = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// A well-formed signature element referring to `uri` (values are placeholders).
inline std::string SignatureOf(const std::string& uri) {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"" + kCanon + "\" />"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
         "<Reference URI=\"#" + uri + "\"><Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
         "<Transform Algorithm=\"" + kCanon + "\" />"
         "</Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
         "<DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo>"
         "<SignatureValue>c2lnbmF0dXJl</SignatureValue>"
         "<KeyInfo><X509Data><X509Certificate>Y2VydGlmaWNhdGU=</X509Certificate></X509Data></KeyInfo>"
         "</Signature>";
}

// The request with a signature element just before the root's closing tag `</root>`.
inline std::string Signed(const std::string& xml, const std::string& root, const std::string& uri) {
  const std::string closing = "</" + root + ">";
  const std::size_t at = xml.rfind(closing);
  if (at == std::string::npos) return xml;
  return xml.substr(0, at) + SignatureOf(uri) + xml.substr(at);
}

// The element `tag` of the text as a document of its own in the CT-e namespace (an event's
// detail inherits the namespace of the event it stands in).
inline std::string DetailDocument(const std::string& xml, const std::string& tag) {
  const std::size_t start = xml.find("<" + tag + ">");
  const std::string closing = "</" + tag + ">";
  const std::size_t end = xml.find(closing);
  if (start == std::string::npos || end == std::string::npos) return "";
  return "<" + tag + " xmlns=\"http://www.portalfiscal.inf.br/cte\">" +
         xml.substr(start + tag.size() + 2, end - start - tag.size() - 2) + closing;
}

}  // namespace servicestest

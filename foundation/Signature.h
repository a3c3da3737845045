// TSignature: the four values of an enveloped XML signature of a document. The values are
// computed elsewhere (the signing layer); this holds them and writes the Signature element.
#pragma once

#include <string>

namespace kivSignature {

class TSignature {
 public:
  // Digits of the signed element's Id (the access key); the reference URI is built from it.
  std::string URI;
  // Base64 digest value.
  std::string DigestValue;
  // Base64 signature value.
  std::string SignatureValue;
  // Base64 signing certificate.
  std::string X509Certificate;
};

}  // namespace kivSignature

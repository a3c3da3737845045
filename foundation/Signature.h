// TSignature: the four values of an enveloped XML signature of a document and the writing of
// its Signature element (Canonical XML 1.0, RSA-SHA1, SHA-1, enveloped-signature transform). The
// values are computed elsewhere (the signing layer); this only holds and writes them.
#pragma once

#include <string>
#include <string_view>

#include "foundation/Gerador.h"

namespace kivSignature {

class TSignature {
 public:
  // The generator the element is written into; its alerts accumulate across generations.
  kivGerador::TGerador Gerador;
  // Digits of the signed element's Id (the access key); the reference URI is built from it.
  std::string URI;
  // Base64 digest value.
  std::string DigestValue;
  // Base64 signature value.
  std::string SignatureValue;
  // Base64 signing certificate.
  std::string X509Certificate;

  // Rewrites Gerador.ArquivoFormatoXML with the element referring to "#NFe" + URI; true when
  // Gerador.ListaDeAlertas is empty.
  bool GenerateXmlNFe();
  // As GenerateXmlNFe, referring to "#CTe" + URI.
  bool GenerateXmlCTe();

 private:
  bool GenerateXml(std::string_view referencePrefix);
};

}  // namespace kivSignature

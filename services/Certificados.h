// The signing certificates: a folder of PKCS#12 files (".pfx" or ".p12") stands for the user's
// certificate store. A certificate is found by its serial number and kept, with its private key,
// in a process-wide cache shared by every settings object and thread. Files encrypted with the
// older algorithms (RC2-40, 3DES) are read too, through OpenSSL's legacy provider loaded into a
// library context of the store's own; the rest of the process never sees that provider.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace ZemoCertificados {

// One certificate of the store with its private key; immutable and shared.
class TCertificado {
 public:
  // Takes ownership of `leaf`, `key` and `chain`; `origem` is kept alive as long as this object
  // (whatever the key depends on: the library context it was read with, a token's module).
  TCertificado(X509* leaf, EVP_PKEY* key, std::vector<X509*> chain, std::string arquivo,
               std::shared_ptr<const void> origem = nullptr);
  ~TCertificado();
  TCertificado(const TCertificado&) = delete;
  TCertificado& operator=(const TCertificado&) = delete;

  // Upper-case hex of the serial integer, without leading zeros.
  const std::string& NumeroSerie() const { return numeroSerie_; }
  // The subject, most specific part first ("CN=..., OU=..., O=..., C=BR"), Windows-1252.
  const std::string& SubjectName() const { return subjectName_; }
  // The end of the validity (notAfter), local time.
  TDateTime DataVenc() const { return dataVenc_; }
  // The digits of the subject-alternative-name otherName 2.16.76.1.3.3; empty when absent.
  const std::string& CNPJ() const { return cnpj_; }
  // The file the certificate was read from.
  const std::string& Arquivo() const { return arquivo_; }
  // Base64 of the certificate's DER form, one line (the X509Certificate of a signature).
  std::string CertificadoBase64() const;

  // For the TLS client and the signing: the signing certificate, its private key and the other
  // certificates of its file (CA certificates). Owned here and valid while this object lives;
  // never write the key anywhere (take a reference with EVP_PKEY_up_ref to keep it longer).
  X509* Certificado() const { return leaf_; }
  EVP_PKEY* ChavePrivada() const { return key_; }
  const std::vector<X509*>& Cadeia() const { return chain_; }

 private:
  X509* leaf_;
  EVP_PKEY* key_;
  std::vector<X509*> chain_;
  std::string arquivo_;
  std::shared_ptr<const void> origem_;
  std::string numeroSerie_;
  std::string subjectName_;
  TDateTime dataVenc_ = 0;
  std::string cnpj_;
};

using PCertificado = std::shared_ptr<const TCertificado>;

// A serial number as the store compares it: blanks removed, upper case, no leading zeros.
std::string NormalisedSerial(std::string_view serial);
// The serial number of a certificate as the store compares it.
std::string SerialNumberOf(const X509* certificate);

// The certificate whose serial number is `serial` (any case, blanks and leading zeros ignored)
// from the PKCS#12 files of `folder`, read in sorted file-name order; the first match wins.
// Served from the cache once found (the password is still checked against the file it came
// from). Null when no file holds it. Raises Exception when the matching file (or, with no
// match, some file) rejects the password or cannot be read, or the matching file holds no
// private key; a file that needs OpenSSL's legacy provider when that provider cannot be loaded
// gets its own message. The password appears in no message.
PCertificado FindCertificate(const std::string& folder, std::string_view serial, const std::string& password);

// Empties the cache, the token certificates' too (the certificates still held by callers stay
// valid).
void ClearCache();

// ---------------------------------------------------------------------------------------------
// Test support
// ---------------------------------------------------------------------------------------------

// While an object lives, PKCS#12 files are read with OpenSSL's provider modules looked for in
// `folder` (a test names one without the legacy module); the destructor restores the folder
// used before. Certificates already read stay valid.
class TProviderModulesFolder {
 public:
  explicit TProviderModulesFolder(std::string folder);
  ~TProviderModulesFolder();
  TProviderModulesFolder(const TProviderModulesFolder&) = delete;
  TProviderModulesFolder& operator=(const TProviderModulesFolder&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace ZemoCertificados

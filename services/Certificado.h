// A signing certificate with its private key, as the certificate stores hand it out (a folder of
// PKCS#12 files, the tokens of a PKCS#11 module), and the serial numbers they are found by.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace ZemoCertificados {

// Frees a C library's object with the function that library gives for it.
template <auto Free>
struct FreedWith {
  template <typename T>
  void operator()(T* object) const { Free(object); }
};
template <typename T, auto Free>
using Owned = std::unique_ptr<T, FreedWith<Free>>;

// The device a private key lives on when it is not in this process's memory (a token, a smart
// card): what the users of the key need to know of it.
class TDispositivoChave {
 public:
  virtual ~TDispositivoChave() = default;
  // True when the device signs with PKCS#1 v1.5 padding only (it offers no raw RSA), so that a
  // TLS handshake must use TLS 1.2's rsa_pkcs1 signatures.
  virtual bool SomentePkcs1() const = 0;
  // What went wrong on the device when this thread last used the key, naming the device, and
  // forgets it; empty when the last use did not fail there. Never holds a PIN.
  virtual std::string TomarFalha() const = 0;
};

// One certificate of a store with its private key; immutable and shared.
class TCertificado {
 public:
  // Takes ownership of `leaf`, `key` and `chain`; `origem` is kept alive as long as this object
  // (whatever the key depends on: the library context it was read with, a token's session);
  // `dispositivo` is the device the key lives on, none for a key held in memory.
  TCertificado(X509* leaf, EVP_PKEY* key, std::vector<X509*> chain, std::string arquivo,
               std::shared_ptr<const void> origem = nullptr,
               std::shared_ptr<const TDispositivoChave> dispositivo = nullptr);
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
  // The file the certificate was read from (a token's PKCS#11 module).
  const std::string& Arquivo() const { return arquivo_; }
  // Base64 of the certificate's DER form, one line (the X509Certificate of a signature).
  std::string CertificadoBase64() const;

  // For the TLS client and the signing: the signing certificate, its private key and the other
  // certificates of its file (CA certificates). Owned here and valid while this object lives;
  // never write the key anywhere (take a reference with EVP_PKEY_up_ref to keep it longer).
  X509* Certificado() const { return leaf_; }
  EVP_PKEY* ChavePrivada() const { return key_; }
  const std::vector<X509*>& Cadeia() const { return chain_; }
  // The device the key lives on; null when the key is in memory.
  const std::shared_ptr<const TDispositivoChave>& Dispositivo() const { return dispositivo_; }

 private:
  X509* leaf_;
  EVP_PKEY* key_;
  std::vector<X509*> chain_;
  std::string arquivo_;
  std::shared_ptr<const void> origem_;
  std::shared_ptr<const TDispositivoChave> dispositivo_;
  std::string numeroSerie_;
  std::string subjectName_;
  TDateTime dataVenc_ = 0;
  std::string cnpj_;
};

using PCertificado = std::shared_ptr<const TCertificado>;

// A serial number as the stores compare it: blanks removed, upper case, no leading zeros.
std::string NormalisedSerial(std::string_view serial);
// The serial number of a certificate as the stores compare it.
std::string SerialNumberOf(const X509* certificate);

}  // namespace ZemoCertificados

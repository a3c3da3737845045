/*
 * Reads a certificate's serial number, subject, expiry and CNPJ once, at construction, and keeps
 * them as plain fields. The object owns the leaf, the key and the chain certificates, and frees
 * them in its destructor. The DER Base64 is produced afresh on each call. When a property cannot
 * be read it falls back to an empty text or a zero date instead of failing.
 */
#include "services/Certificado.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "foundation/Rtl.h"
#include "foundation/Text1252.h"
#include "foundation/Util.h"

namespace ZemoCertificados {

namespace {

// The certificate field that holds the legal entity's CNPJ.
constexpr const char* kCnpjOid = "2.16.76.1.3.3";

using BioPtr = Owned<BIO, BIO_free_all>;

// As the user's store shows it: most specific part first, parts separated by ", ", UTF-8 kept
// as characters (then stored single-byte like every text of the library).
std::string SubjectOf(const X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // The flags give ", " separators, reversed order and short names. The RFC 2253 string flags are
  // kept without ESC_MSB, so UTF-8 bytes stay raw instead of being escaped.
  const unsigned long flags = XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN |
                              (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  if (!bio || X509_NAME_print_ex(bio.get(), X509_get_subject_name(cert), 0, flags) < 0) return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  std::string utf8(data, static_cast<std::size_t>(size));
  // When the UTF-8 text has no single-byte form, the UTF-8 itself is returned.
  return text1252::FromUtf8(utf8).value_or(utf8);
}

// Converts notAfter from UTC to local time and returns 0 when any step fails.
TDateTime ExpiryOf(const X509* cert) {
  std::tm utc{};
  if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &utc) != 1) return 0;
  const std::time_t when = ::timegm(&utc);
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return 0;
  TDateTime date = 0;
  if (!rtl::TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) return 0;
  // tm_sec may be 60 on a leap second; it is held to 59.
  return date + rtl::EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0);
}

// The digits of the first otherName 2.16.76.1.3.3 of the subject alternative names, whatever
// string type carries them.
std::string CnpjOf(const X509* cert) {
  // The decoded name list belongs to this function and is freed before returning.
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  if (names == nullptr) return {};
  std::string cnpj;
  // The flag 1 accepts only the dotted numeric form. If the object cannot be made, the loop never
  // runs and the result is empty.
  ASN1_OBJECT* wanted = OBJ_txt2obj(kCnpjOid, 1);
  for (int i = 0; wanted && i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
    if (name->type != GEN_OTHERNAME || OBJ_cmp(name->d.otherName->type_id, wanted) != 0) continue;
    const ASN1_TYPE* value = name->d.otherName->value;
    // These three types store their value outside asn1_string, so they are skipped rather than
    // read as text.
    if (value == nullptr || value->type == V_ASN1_BOOLEAN || value->type == V_ASN1_NULL ||
        value->type == V_ASN1_OBJECT)
      continue;
    const ASN1_STRING* s = value->value.asn1_string;
    cnpj = ZemoUtil::KeepOnlyDigits(
        std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), static_cast<std::size_t>(ASN1_STRING_length(s))));
    break;
  }
  ASN1_OBJECT_free(wanted);
  GENERAL_NAMES_free(names);
  return cnpj;
}

}  // namespace

std::string NormalisedSerial(std::string_view serial) {
  // Blanks are removed and the text upper-cased; then leading zeros go. For example, " 00a 1b"
  // gives "A1B", "000" gives "0", and an empty text stays empty.
  std::string text = rtl::Trim(rtl::UpperCase(ZemoUtil::RemoveString(" ", serial)));
  const std::size_t first = text.find_first_not_of('0');
  if (first == std::string::npos) return text.empty() ? text : "0";
  return text.substr(first);
}

std::string SerialNumberOf(const X509* cert) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
  if (bn == nullptr) return {};
  // BN_bn2hex yields upper-case hex, which NormalisedSerial then strips of leading zeros.
  char* hex = BN_bn2hex(bn);
  std::string text = hex ? hex : "";
  OPENSSL_free(hex);
  BN_free(bn);
  return NormalisedSerial(text);
}

TCertificado::TCertificado(X509* leaf, EVP_PKEY* key, std::vector<X509*> chain, std::string arquivo,
                           std::shared_ptr<const void> origem, std::shared_ptr<const TDispositivoChave> dispositivo)
    : leaf_(leaf),
      key_(key),
      chain_(std::move(chain)),
      arquivo_(std::move(arquivo)),
      origem_(std::move(origem)),
      dispositivo_(std::move(dispositivo)) {
  // The derived fields are computed from leaf_ once; the getters only return them.
  numeroSerie_ = SerialNumberOf(leaf_);
  subjectName_ = SubjectOf(leaf_);
  dataVenc_ = ExpiryOf(leaf_);
  cnpj_ = CnpjOf(leaf_);
}

TCertificado::~TCertificado() {
  for (X509* c : chain_) X509_free(c);
  EVP_PKEY_free(key_);
  X509_free(leaf_);
}

std::string TCertificado::CertificadoBase64() const {
  unsigned char* der = nullptr;
  const int size = i2d_X509(leaf_, &der);
  if (size <= 0) return {};
  // Base64 needs 4 characters per started 3 bytes, plus 1 for the terminator EVP_EncodeBlock
  // writes. For example, 1000 DER bytes reserve 1337 characters, of which 1336 are written.
  std::string text(static_cast<std::size_t>(4 * ((size + 2) / 3)) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), der, size);
  OPENSSL_free(der);
  // Trimming to the count written drops the terminator.
  text.resize(static_cast<std::size_t>(std::max(written, 0)));
  return text;
}

}  // namespace ZemoCertificados

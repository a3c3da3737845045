// OpenSSL 3 lets a key object of one's own be made either as a whole provider or through the RSA
// method interface it keeps for keys such as libp11's own; the method interface is a few lines,
// so it is used here, and its deprecation notices are silenced for this file alone.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "services/ChaveToken.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <utility>

namespace ZemoChaveToken {

namespace {

// What a wrapped key holds beside its public part.
struct KeyLink {
  std::shared_ptr<const TAssinante> signer;
};

int LinkIndex() {
  static const int index = RSA_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

int PrivateEncrypt(int size, const unsigned char* from, unsigned char* to, RSA* rsa, int padding) {
  const auto* link = static_cast<const KeyLink*>(RSA_get_ex_data(rsa, LinkIndex()));
  if (link == nullptr || size < 0) return -1;
  return link->signer->Assinar(padding, std::span(from, static_cast<std::size_t>(size)), to,
                               static_cast<std::size_t>(RSA_size(rsa)));
}

// Nothing is ever decrypted with a signing key.
int PrivateDecrypt(int, const unsigned char*, unsigned char*, RSA*, int) { return -1; }

int Finish(RSA* rsa) {
  const std::unique_ptr<KeyLink> link(static_cast<KeyLink*>(RSA_get_ex_data(rsa, LinkIndex())));
  RSA_set_ex_data(rsa, LinkIndex(), nullptr);
  const auto finish = RSA_meth_get_finish(RSA_PKCS1_OpenSSL());
  return finish != nullptr ? finish(rsa) : 1;
}

// OpenSSL's own method but for the private operations. Made once and kept for the process: a key
// made with it may live until the process ends.
const RSA_METHOD* TokenMethod() {
  static RSA_METHOD* const method = [] {
    RSA_METHOD* m = RSA_meth_dup(RSA_PKCS1_OpenSSL());
    if (m == nullptr || RSA_meth_set1_name(m, "zemo token RSA") != 1 || RSA_meth_set_priv_enc(m, PrivateEncrypt) != 1 ||
        RSA_meth_set_priv_dec(m, PrivateDecrypt) != 1 || RSA_meth_set_finish(m, Finish) != 1 ||
        RSA_meth_set_flags(m, RSA_meth_get_flags(m) | RSA_FLAG_EXT_PKEY) != 1) {
      RSA_meth_free(m);
      return static_cast<RSA_METHOD*>(nullptr);
    }
    return m;
  }();
  return method;
}

}  // namespace

EVP_PKEY* WrapTokenKey(const X509* certificate, std::shared_ptr<const TAssinante> signer) {
  const RSA_METHOD* method = TokenMethod();
  EVP_PKEY* inner = certificate != nullptr ? X509_get0_pubkey(certificate) : nullptr;
  const RSA* publicPart = inner != nullptr ? EVP_PKEY_get0_RSA(inner) : nullptr;
  if (method == nullptr || publicPart == nullptr || !signer) return nullptr;
  auto link = std::make_unique<KeyLink>(KeyLink{std::move(signer)});
  const BIGNUM* n = nullptr;
  const BIGNUM* e = nullptr;
  RSA_get0_key(publicPart, &n, &e, nullptr);

  std::unique_ptr<RSA, decltype(&RSA_free)> outer(RSA_new(), RSA_free);
  if (!outer || RSA_set_method(outer.get(), method) != 1) return nullptr;
  BIGNUM* nCopy = BN_dup(n);
  BIGNUM* eCopy = BN_dup(e);
  if (nCopy == nullptr || eCopy == nullptr || RSA_set0_key(outer.get(), nCopy, eCopy, nullptr) != 1) {
    BN_free(nCopy);
    BN_free(eCopy);
    return nullptr;
  }
  // From here the key's finish frees the link.
  if (RSA_set_ex_data(outer.get(), LinkIndex(), link.get()) != 1) return nullptr;
  link.release();
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_new(), EVP_PKEY_free);
  if (!key || EVP_PKEY_assign_RSA(key.get(), outer.get()) != 1) return nullptr;
  outer.release();
  return key.release();
}

}  // namespace ZemoChaveToken

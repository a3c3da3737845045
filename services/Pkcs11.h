// The plain PKCS#11 calls the token store is built on: a maker's module loaded and started for
// threads, its two-call lists, what a token is, object attributes and searches, the certificates
// and keys a token holds, and what the module's answers mean. No policy and no messages here: the
// caller decides what an answer means to its user.
#pragma once

#include <openssl/x509.h>
#include <p11-kit/pkcs11.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "services/Certificado.h"

namespace ZemoPkcs11 {

// What an answer of a module means to a caller.
enum class Outcome {
  Ok,
  Gone,        // the token or the session is no longer there
  WrongPin,    // the token refused the PIN
  PinBlocked,  // the token takes no PIN at all any more
  Sessions,    // the token takes no more sessions
  Mechanism,   // the token does not make this operation
  Other,
};
Outcome OutcomeOf(CK_RV result);

// Why a module could not be had.
enum class LoadFailure {
  NotLoaded,  // the shared library does not load (the loader says why)
  NotPkcs11,  // it has no PKCS#11 entry point
  NoFunctions,
  NotStarted,
};

// A maker's module, loaded and started for threads for as long as this object lives (a module is
// never finalised: see the store).
class Module {
 public:
  // The module of the shared library at `path`. A module something else of the process started
  // already is taken as it is. Null, with `failure` and the loader's `detail`, when it cannot be had.
  static std::unique_ptr<Module> Load(const std::string& path, LoadFailure& failure, std::string& detail);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  CK_FUNCTION_LIST& Functions() const { return *functions_; }

  // The slots that hold a token now; the module's answer when it cannot list them.
  CK_RV PresentSlots(std::vector<CK_SLOT_ID>& slots) const;
  // The token of `slot` as the module shows it now; none when it shows none.
  std::optional<CK_TOKEN_INFO> TokenInfo(CK_SLOT_ID slot) const;
  // The mechanisms the token of `slot` offers; none when it cannot say.
  std::optional<std::vector<CK_MECHANISM_TYPE>> Mechanisms(CK_SLOT_ID slot) const;

 private:
  Module(void* library, CK_FUNCTION_LIST* functions) : library_(library), functions_(functions) {}
  void* library_;
  CK_FUNCTION_LIST* functions_;
};

// A token as a process tells it apart from any other, whatever module or slot reaches it.
std::string TokenId(const CK_TOKEN_INFO& info);
// The token's label as it gives it (UTF-8), without the padding.
std::string TokenLabel(const CK_TOKEN_INFO& info);

// The value of an attribute into `value`, none when the object has none or does not show it; the
// module's answer when the call itself failed (the session may be gone).
CK_RV AttributeOf(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                  std::optional<std::vector<unsigned char>>& value);

// The objects matching `search`; the module's answer when the search fails.
CK_RV FindObjects(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, std::span<CK_ATTRIBUTE> search,
                  std::vector<CK_OBJECT_HANDLE>& found);

// A certificate read from a token, with the id that ties it to its key.
struct Certificate {
  ZemoCertificados::Owned<X509, X509_free> x509;
  std::vector<unsigned char> id;
};

// The X.509 certificates of the token (one whose value is no certificate is left out); the
// module's answer when reading them failed.
CK_RV ReadCertificates(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, std::vector<Certificate>& out);

// The private keys of the token, those under `id` alone when given.
CK_RV PrivateKeys(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, const std::vector<unsigned char>* id,
                  std::vector<CK_OBJECT_HANDLE>& keys);

// The modulus of an RSA key object, big-endian without leading zeros; empty when it shows none.
CK_RV KeyModulus(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE key,
                 std::vector<unsigned char>& modulus);

// The modulus of the certificate's RSA key in the same form; empty when it has none.
std::vector<unsigned char> CertificateModulus(const X509* certificate);

// Whether the user is logged in, as a session's state tells (a login holds for every session of
// the process on the token).
bool UserLoggedIn(const CK_SESSION_INFO& info);

}  // namespace ZemoPkcs11

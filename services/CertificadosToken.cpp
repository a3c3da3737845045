// libp11 keeps one context per module (loaded and started once per process) and a pool of
// sessions per token behind locks of its own, so the keys it hands out can sign from several
// threads at once. Lookups, the slot list, the login and the refused PINs are guarded here by one
// mutex, as the folder store guards its cache.
#include "services/CertificadosToken.h"

#include <dlfcn.h>
#include <libp11.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ui.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "foundation/Text1252.h"

namespace ZemoCertificados {

namespace {

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const { Free(p); }
};

// What a failed login means to the user, by the PKCS#11 return value.
enum class LoginFailure { WrongPin, Locked, Absent };

struct LoginFailureCode {
  unsigned long value;
  LoginFailure code;
};

constexpr LoginFailureCode kLoginFailures[] = {
    {0x0A0, LoginFailure::WrongPin},  // CKR_PIN_INCORRECT
    {0x0A1, LoginFailure::WrongPin},  // CKR_PIN_INVALID
    {0x0A2, LoginFailure::WrongPin},  // CKR_PIN_LEN_RANGE
    {0x0A4, LoginFailure::Locked},    // CKR_PIN_LOCKED
    {0x032, LoginFailure::Absent},    // CKR_DEVICE_REMOVED
    {0x0E0, LoginFailure::Absent},    // CKR_TOKEN_NOT_PRESENT
};

// The PKCS#11 return value libp11 put on OpenSSL's error queue for the last failure (0 when
// none); the queue is emptied.
unsigned long LastPkcs11Result() {
  unsigned long result = 0;
  const int library = ERR_get_CKR_code();
  for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error())
    if (ERR_GET_LIB(e) == library) result = ERR_GET_REASON(e);
  return result;
}

std::string LabelOf(const PKCS11_TOKEN& token) {
  const std::string utf8 = token.label ? token.label : "";
  return text1252::FromUtf8(utf8).value_or(utf8);
}

std::string Quoted(const std::string& label) { return "\"" + label + "\""; }

[[noreturn]] void RaiseWrongPin(const std::string& label) {
  throw Exception("O token " + Quoted(label) +
                  " recusou a Senha (PIN) informada; ela não será tentada de novo, para não bloquear o token.");
}

[[noreturn]] void RaiseLocked(const std::string& label) {
  throw Exception("O PIN do token " + Quoted(label) + " está bloqueado.");
}

[[noreturn]] void RaiseAbsent(const std::string& module, const std::string& label) {
  if (label.empty()) throw Exception("Nenhum token presente no módulo PKCS#11: " + module);
  throw Exception("Token " + Quoted(label) + " não está presente no módulo PKCS#11: " + module);
}

// libp11 asks its UI for a PIN when a key wants one at each use: answering nothing makes that use
// fail instead of waiting at a terminal.
int AnswerNothing(UI*, UI_STRING*) { return 0; }

// A shared library that loads and has the PKCS#11 entry point, or an error that says which of
// the two it is not. Held open until libp11 has loaded it too.
using LibraryPtr = std::unique_ptr<void, Deleter<::dlclose>>;

LibraryPtr OpenModuleLibrary(const std::string& path) {
  LibraryPtr library(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!library) {
    const char* why = ::dlerror();
    throw Exception("Não foi possível carregar o módulo PKCS#11 (" + std::string(why ? why : path) + ")");
  }
  if (::dlsym(library.get(), "C_GetFunctionList") == nullptr) throw Exception("O arquivo não é um módulo PKCS#11: " + path);
  return library;
}

// One module loaded and started, with the slots it reported last.
class TokenModule {
 public:
  explicit TokenModule(const std::string& path) : path_(path) {
    const LibraryPtr library = OpenModuleLibrary(path);
    ui_.reset(UI_create_method("zemo"));
    ctx_.reset(PKCS11_CTX_new());
    if (!ui_ || !ctx_ || UI_method_set_reader(ui_.get(), AnswerNothing) != 0 ||
        PKCS11_set_ui_method(ctx_.get(), ui_.get(), nullptr) != 0) {
      ERR_clear_error();
      throw Exception("Erro ao preparar o módulo PKCS#11: " + path);
    }
    if (PKCS11_CTX_load(ctx_.get(), path.c_str()) != 0) {
      ERR_clear_error();
      throw Exception("Não foi possível iniciar o módulo PKCS#11: " + path);
    }
    loaded_ = true;
    ERR_clear_error();
  }
  ~TokenModule() {
    if (slots_ != nullptr) PKCS11_release_all_slots(ctx_.get(), slots_, count_);
    if (loaded_) PKCS11_CTX_unload(ctx_.get());
  }
  TokenModule(const TokenModule&) = delete;
  TokenModule& operator=(const TokenModule&) = delete;

  // The slots as the module lists them. They are listed anew for each lookup until a key of the
  // module has been handed out, so that a token inserted after a failed lookup is found; from
  // then on the list stays, since listing anew frees the slot objects the keys depend on.
  std::span<PKCS11_SLOT> Slots() {
    if (slots_ != nullptr && !keysHandedOut_) {
      PKCS11_release_all_slots(ctx_.get(), slots_, count_);
      slots_ = nullptr;
      count_ = 0;
    }
    if (slots_ == nullptr && PKCS11_enumerate_slots(ctx_.get(), &slots_, &count_) != 0) {
      slots_ = nullptr;
      count_ = 0;
      ERR_clear_error();
      throw Exception("Falha ao listar os tokens do módulo PKCS#11: " + path_);
    }
    return {slots_, count_};
  }
  void KeyHandedOut() { keysHandedOut_ = true; }

 private:
  std::string path_;
  std::unique_ptr<UI_METHOD, Deleter<UI_destroy_method>> ui_;
  std::unique_ptr<PKCS11_CTX, Deleter<PKCS11_CTX_free>> ctx_;
  bool loaded_ = false;
  bool keysHandedOut_ = false;
  PKCS11_SLOT* slots_ = nullptr;
  unsigned int count_ = 0;
};

using PinHash = std::array<unsigned char, 32>;

class TokenStore {
 public:
  TokenStore() {
    saltReady_ = RAND_bytes(salt_.data(), static_cast<int>(salt_.size())) == 1;
  }

  std::mutex mutex;
  std::map<std::string, std::shared_ptr<TokenModule>> modules;  // by path; kept for the process
  // (module, label asked for, serial) -> the certificate found
  std::map<std::tuple<std::string, std::string, std::string>, PCertificado> certificates;
  // Per token, the PINs it refused, salted and hashed: nothing to compare is kept in the clear.
  std::map<std::string, std::vector<PinHash>> refused;
  std::atomic<std::size_t> attempts{0};

  const std::shared_ptr<TokenModule>& Module(const std::string& path) {
    auto& module = modules[path];
    if (!module) {
      try {
        module = std::make_shared<TokenModule>(path);
      } catch (...) {
        modules.erase(path);
        throw;
      }
    }
    return module;
  }

  PinHash Hash(const std::string& pin) const {
    PinHash hash{};
    unsigned int size = 0;
    std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>> md(EVP_MD_CTX_new());
    if (!saltReady_ || !md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(md.get(), salt_.data(), salt_.size()) != 1 ||
        EVP_DigestUpdate(md.get(), pin.data(), pin.size()) != 1 || EVP_DigestFinal_ex(md.get(), hash.data(), &size) != 1)
      throw Exception("Erro ao preparar o login do token.");
    return hash;
  }

 private:
  std::array<unsigned char, 16> salt_{};
  bool saltReady_ = false;
};

// A PKCS#11 module may be finalised only while its own static objects live, and at exit they can
// be gone before ours. So the store, with the modules and their logged-in sessions, lasts as long
// as the process: it is never destroyed, and the system closes what it holds when the process ends.
TokenStore& TheStore() {
  union Immortal {
    TokenStore store;
    Immortal() : store() {}
    ~Immortal() {}
  };
  static Immortal immortal;
  return immortal.store;
}

// A token told apart from the others of its module by its serial number and label.
std::string TokenId(const std::string& module, const PKCS11_TOKEN& token) {
  return module + '\n' + (token.serialnr ? token.serialnr : "") + '\n' + (token.label ? token.label : "");
}

// Logs in once per token and process: a token already logged in, or that needs no login, is left
// as it is; a PIN refused before is not handed over again.
void LogIn(TokenStore& store, const std::string& module, PKCS11_SLOT& slot, const std::string& pin) {
  const PKCS11_TOKEN& token = *slot.token;
  const std::string label = LabelOf(token);
  if (token.userPinLocked) RaiseLocked(label);
  int loggedIn = 0;
  if (PKCS11_is_logged_in(&slot, 0, &loggedIn) != 0) loggedIn = 0;
  ERR_clear_error();
  if (loggedIn || !token.loginRequired) return;
  // A token with a PIN pad would wait for the user there: an empty Senha is refused all the same.
  if (pin.empty()) throw Exception("Senha (PIN) do token " + Quoted(label) + " não informada.");

  std::vector<PinHash>& refused = store.refused[TokenId(module, token)];
  const PinHash hash = store.Hash(pin);
  const auto same = [&](const PinHash& h) { return CRYPTO_memcmp(h.data(), hash.data(), h.size()) == 0; };
  if (std::any_of(refused.begin(), refused.end(), same)) RaiseWrongPin(label);

  std::string utf8 = text1252::ToUtf8(pin);  // PKCS#11 PINs are UTF-8
  ++store.attempts;
  const int result = PKCS11_login(&slot, 0, utf8.c_str());
  OPENSSL_cleanse(utf8.data(), utf8.size());
  if (result == 0) return;

  const unsigned long code = LastPkcs11Result();
  for (const LoginFailureCode& failure : kLoginFailures) {
    if (failure.value != code) continue;
    switch (failure.code) {
      case LoginFailure::WrongPin:
        refused.push_back(hash);
        RaiseWrongPin(label);
      case LoginFailure::Locked:
        refused.push_back(hash);
        RaiseLocked(label);
      case LoginFailure::Absent:
        RaiseAbsent(module, label);
    }
  }
  throw Exception("Falha no login do token " + Quoted(label) + " (código PKCS#11 " + rtl::IntToStr(static_cast<long long>(code)) + ").");
}

X509* Duplicate(X509* certificate) {
  X509* copy = X509_dup(certificate);
  if (copy == nullptr) throw Exception("Erro ao criar a chave do CSP.");
  return copy;
}

// The certificate `found` of the token in `slot` with its key (after the login it needs) and the
// token's CA certificates as its chain.
PCertificado OpenCertificate(TokenStore& store, const std::string& module, const std::shared_ptr<TokenModule>& loaded,
                             PKCS11_SLOT& slot, std::span<PKCS11_CERT> certificates, PKCS11_CERT& found,
                             const std::string& pin) {
  LogIn(store, module, slot, pin);
  PKCS11_KEY* key = PKCS11_find_key(&found);
  ERR_clear_error();
  if (key == nullptr)
    throw Exception("A chave privada do Certificado Digital " + SerialNumberOf(found.x509) + " não está no token " +
                    Quoted(LabelOf(*slot.token)) + ".");
  std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>> pkey(PKCS11_get_private_key(key));  // a reference of our own
  loaded->KeyHandedOut();
  if (!pkey || X509_check_private_key(found.x509, pkey.get()) != 1) {
    ERR_clear_error();
    throw Exception("Erro ao criar a chave do CSP.");
  }
  std::unique_ptr<X509, Deleter<X509_free>> leaf(Duplicate(found.x509));
  std::vector<std::unique_ptr<X509, Deleter<X509_free>>> chain;
  for (PKCS11_CERT& other : certificates)
    if (&other != &found && other.x509 != nullptr && X509_check_ca(other.x509) > 0) chain.emplace_back(Duplicate(other.x509));
  std::vector<X509*> chainTaken;
  for (auto& c : chain) chainTaken.push_back(c.release());
  return std::make_shared<const TCertificado>(leaf.release(), pkey.release(), std::move(chainTaken), module, loaded);
}

}  // namespace

PCertificado FindTokenCertificate(const std::string& module, const std::string& label, std::string_view serial,
                                  const std::string& pin) {
  const std::string wanted = NormalisedSerial(serial);
  TokenStore& store = TheStore();
  std::lock_guard lock(store.mutex);
  const auto cacheKey = std::make_tuple(module, label, wanted);
  if (auto hit = store.certificates.find(cacheKey); hit != store.certificates.end()) return hit->second;

  const std::shared_ptr<TokenModule> loaded = store.Module(module);
  std::vector<PKCS11_SLOT*> tokens;
  for (PKCS11_SLOT& slot : loaded->Slots()) {
    // A token not initialised has no certificate, and libp11 would wait for a session on it.
    if (slot.token == nullptr || !slot.token->initialized) continue;
    if (label.empty() || LabelOf(*slot.token) == label) tokens.push_back(&slot);
  }
  if (tokens.empty()) RaiseAbsent(module, label);

  for (PKCS11_SLOT* slot : tokens) {
    PKCS11_CERT* certificates = nullptr;
    unsigned int count = 0;
    if (PKCS11_enumerate_certs(slot->token, &certificates, &count) != 0) {
      ERR_clear_error();
      throw Exception("Falha ao ler os certificados do token " + Quoted(LabelOf(*slot->token)) + ".");
    }
    const std::span<PKCS11_CERT> all(certificates, count);
    for (PKCS11_CERT& certificate : all) {
      if (certificate.x509 == nullptr || SerialNumberOf(certificate.x509) != wanted) continue;
      PCertificado found = OpenCertificate(store, module, loaded, *slot, all, certificate, pin);
      store.certificates[cacheKey] = found;
      return found;
    }
  }
  return nullptr;
}

void ClearTokenCache() {
  TokenStore& store = TheStore();
  std::lock_guard lock(store.mutex);
  store.certificates.clear();
}

std::size_t TokenLoginAttempts() { return TheStore().attempts.load(); }

}  // namespace ZemoCertificados

// The store speaks to the token maker's PKCS#11 module through the module's own function list,
// with sessions of its own, so that it knows at every moment which sessions it holds and what
// each call answered:
// - A token in use has one session, logged in when it needs it, through which its
//   certificates are read, its keys found and every signature made. Its state tells, at each
//   lookup and at each use of a key, whether the token is still there and logged in.
// - A token a lookup reads but does not choose is read through a session closed right after.
// - A token forgotten (pulled out, or its session closed after a failure that could leave an
//   operation open on it) has its session closed at once. So the sessions held stay at one per
//   token in use however often tokens come and go, and a card's session limit is never reached by
//   this process.
// - Every call returns what the module answers; nothing here waits on anything of the token's.
//   A call that finds no session to be had fails with the token's reason.
// - The slots are listed anew at each lookup that is not served from the cache, so a token
//   plugged in later is seen without any list kept.
//
// Locks, always taken in this order: the store's (lookups, the cache, the tokens in use), a
// token's own (every call on its session: a session makes one operation at a time), the refused
// PINs' (a leaf). A key's use takes its token's lock alone, never the store's.
#include "services/CertificadosToken.h"

#include <dlfcn.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "foundation/Text1252.h"
#include "services/ChaveToken.h"

namespace ZemoCertificados {

namespace {

// ---------------------------------------------------------------------------------------------
// What a token's answers mean
// ---------------------------------------------------------------------------------------------

enum class Outcome {
  Gone,       // the token or the session is no longer there
  WrongPin,
  Locked,
  Sessions,   // the token takes no more sessions
  Mechanism,  // the token does not make this operation
  Other,
};

struct ResultOutcome {
  CK_RV value;
  Outcome outcome;
};

constexpr ResultOutcome kResults[] = {
    {CKR_DEVICE_REMOVED, Outcome::Gone},
    {CKR_TOKEN_NOT_PRESENT, Outcome::Gone},
    {CKR_TOKEN_NOT_RECOGNIZED, Outcome::Gone},
    {CKR_SESSION_HANDLE_INVALID, Outcome::Gone},
    {CKR_SESSION_CLOSED, Outcome::Gone},
    {CKR_PIN_INCORRECT, Outcome::WrongPin},
    {CKR_PIN_INVALID, Outcome::WrongPin},
    {CKR_PIN_LEN_RANGE, Outcome::WrongPin},
    {CKR_PIN_LOCKED, Outcome::Locked},
    {CKR_SESSION_COUNT, Outcome::Sessions},
    {CKR_MECHANISM_INVALID, Outcome::Mechanism},
    {CKR_MECHANISM_PARAM_INVALID, Outcome::Mechanism},
    {CKR_KEY_FUNCTION_NOT_PERMITTED, Outcome::Mechanism},
    {CKR_KEY_TYPE_INCONSISTENT, Outcome::Mechanism},
};

Outcome OutcomeOf(CK_RV result) {
  for (const ResultOutcome& r : kResults)
    if (r.value == result) return r.outcome;
  return Outcome::Other;
}

// ---------------------------------------------------------------------------------------------
// Messages: each names the token (by its label) or the module, never a PIN
// ---------------------------------------------------------------------------------------------

std::string Quoted(const std::string& label) { return "\"" + label + "\""; }

std::string Code(CK_RV result) { return "código PKCS#11 " + rtl::IntToStr(static_cast<long long>(result)); }

std::string AbsentText(const std::string& module, const std::string& label) {
  if (label.empty()) return "Nenhum token presente no módulo PKCS#11: " + module;
  return "Token " + Quoted(label) + " não está presente no módulo PKCS#11: " + module;
}

std::string SessionsText(const std::string& label) {
  return "O token " + Quoted(label) +
         " não aceita mais sessões: as que ele permite estão abertas. Feche os programas que o usam e tente de novo.";
}

std::string EmptyPinText(const std::string& label) { return "Senha (PIN) do token " + Quoted(label) + " não informada."; }

std::string WrongPinText(const std::string& label) {
  return "O token " + Quoted(label) +
         " recusou a Senha (PIN) informada; ela não será tentada de novo, para não bloquear o token.";
}

std::string LockedText(const std::string& label) { return "O PIN do token " + Quoted(label) + " está bloqueado."; }

std::string FinalTryText(const std::string& label) {
  return "O token " + Quoted(label) +
         " avisa que a próxima Senha (PIN) errada o bloqueia; nenhuma Senha lhe será entregue. Confirme o PIN com a "
         "ferramenta do fabricante do token, o que zera a contagem de erros.";
}

std::string PinAtUseRefusedText(const std::string& label) {
  return "O token " + Quoted(label) +
         " recusou a Senha (PIN) pedida a cada uso da chave; ela não será tentada de novo, para não bloquear o token.";
}

std::string NoPinAtUseText(const std::string& label) {
  return "O token " + Quoted(label) + " pede a Senha (PIN) a cada uso da chave, e nenhuma Senha foi informada.";
}

std::string RemovedText(const std::string& label) {
  return "O token " + Quoted(label) +
         " foi retirado ou perdeu o login depois que o Certificado Digital foi buscado; busque-o de novo.";
}

std::string ClosedAfterFailureText(const std::string& label) {
  return "As sessões do token " + Quoted(label) +
         " foram fechadas depois de uma falha em outro uso da chave; busque o Certificado Digital de novo.";
}

std::string SessionLostText(const std::string& label, CK_RV result) {
  return "A sessão do token " + Quoted(label) + " deixou de valer, embora ele continue presente (" + Code(result) +
         "); busque o Certificado Digital de novo.";
}

std::string MechanismText(const std::string& label, CK_RV result) {
  return "O token " + Quoted(label) + " não faz a operação de assinatura pedida (" + Code(result) + ").";
}

std::string FailureText(const std::string& label, CK_RV result) {
  return "Falha do token " + Quoted(label) + " (" + Code(result) + ").";
}

std::string ReadFailureText(const std::string& label) {
  return "Falha ao ler os certificados do token " + Quoted(label) + ".";
}

// A failure of a token's, with the text that names it.
class TokenError : public Exception {
 public:
  using Exception::Exception;
};

// ---------------------------------------------------------------------------------------------
// PINs: kept only as long as a login of ours needs them, compared by salted hash
// ---------------------------------------------------------------------------------------------

// A text wiped from memory when it goes.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  ~SecretText() { Wipe(); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  const std::string& Text() const { return text_; }
  void Assign(const std::string& text) {
    Wipe();
    text_ = text;
  }

 private:
  void Wipe() { OPENSSL_cleanse(text_.data(), text_.size()); }
  std::string text_;
};

using PinHash = std::array<unsigned char, 32>;

// Per token (whatever module reaches it), the PINs it refused, salted and hashed: nothing to
// compare is kept in the clear. Taken from a key's use as from a lookup, so it has its own lock.
class RefusedPins {
 public:
  RefusedPins() { ready_ = RAND_bytes(salt_.data(), static_cast<int>(salt_.size())) == 1; }

  bool Has(const std::string& tokenId, const std::string& pin) const {
    const PinHash hash = Hash(pin);
    std::lock_guard lock(mutex_);
    const auto hashes = refused_.find(tokenId);
    return hashes != refused_.end() &&
           std::any_of(hashes->second.begin(), hashes->second.end(),
                       [&](const PinHash& h) { return CRYPTO_memcmp(h.data(), hash.data(), h.size()) == 0; });
  }

  void Add(const std::string& tokenId, const std::string& pin) {
    const PinHash hash = Hash(pin);
    std::lock_guard lock(mutex_);
    refused_[tokenId].push_back(hash);
  }

 private:
  PinHash Hash(const std::string& pin) const {
    PinHash hash{};
    unsigned int size = 0;
    Owned<EVP_MD_CTX, EVP_MD_CTX_free> md(EVP_MD_CTX_new());
    if (!ready_ || !md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(md.get(), salt_.data(), salt_.size()) != 1 ||
        EVP_DigestUpdate(md.get(), pin.data(), pin.size()) != 1 || EVP_DigestFinal_ex(md.get(), hash.data(), &size) != 1)
      throw Exception("Erro ao preparar o login do token.");
    return hash;
  }

  std::array<unsigned char, 16> salt_{};
  bool ready_ = false;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<PinHash>> refused_;
};

RefusedPins& Refused();
std::atomic<std::size_t>& PinsHandedOver();

// ---------------------------------------------------------------------------------------------
// The module
// ---------------------------------------------------------------------------------------------

// A login holds for every session of the process on the token, so any of them tells.
bool UserLoggedIn(const CK_SESSION_INFO& info) {
  return info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS;
}

// A list a module gives in two calls, its size and then its items; none when either fails.
template <typename T, typename Call>
std::optional<std::vector<T>> ListFrom(Call call) {
  CK_ULONG count = 0;
  if (call(nullptr, &count) != CKR_OK) return std::nullopt;
  std::vector<T> items(count);
  if (call(items.data(), &count) != CKR_OK) return std::nullopt;
  items.resize(std::min<std::size_t>(count, items.size()));
  return items;
}

// A shared library that loads and has the PKCS#11 entry point, or an error that says which of
// the two it is not. Kept open for the process.
void* OpenModuleLibrary(const std::string& path) {
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    throw Exception("Não foi possível carregar o módulo PKCS#11 (" + std::string(why ? why : path) + ")");
  }
  if (::dlsym(library, "C_GetFunctionList") == nullptr) {
    ::dlclose(library);
    throw Exception("O arquivo não é um módulo PKCS#11: " + path);
  }
  return library;
}

std::string Trimmed(const unsigned char* field, std::size_t size) {
  std::string s(reinterpret_cast<const char*>(field), size);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A token as this process tells it apart from others, whatever module reaches it.
std::string TokenId(const CK_TOKEN_INFO& info) {
  return Trimmed(info.manufacturerID, sizeof info.manufacturerID) + '\n' + Trimmed(info.model, sizeof info.model) +
         '\n' + Trimmed(info.serialNumber, sizeof info.serialNumber) + '\n' + Trimmed(info.label, sizeof info.label);
}

std::string LabelOf(const CK_TOKEN_INFO& info) {
  const std::string utf8 = Trimmed(info.label, sizeof info.label);
  return text1252::FromUtf8(utf8).value_or(utf8);
}

// The token's PIN as it stands now.
enum class PinState { Usable, FinalTry, Locked, Absent };

// One module loaded and started for the process.
class TokenModule {
 public:
  explicit TokenModule(const std::string& path) : path_(path), library_(OpenModuleLibrary(path)) {
    const auto entry = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(library_.get(), "C_GetFunctionList"));
    if (entry(&functions_) != CKR_OK || functions_ == nullptr) throw Exception("Erro ao preparar o módulo PKCS#11: " + path);
    // Keys are used from several threads: the module locks with the system's own primitives.
    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    const CK_RV started = functions_->C_Initialize(&args);
    if (started != CKR_OK && started != CKR_CRYPTOKI_ALREADY_INITIALIZED)
      throw Exception("Não foi possível iniciar o módulo PKCS#11: " + path);
  }
  TokenModule(const TokenModule&) = delete;
  TokenModule& operator=(const TokenModule&) = delete;

  const std::string& Path() const { return path_; }
  CK_FUNCTION_LIST& Functions() const { return *functions_; }

  // The slots that hold a token now.
  std::vector<CK_SLOT_ID> PresentSlots() const {
    auto slots =
        ListFrom<CK_SLOT_ID>([&](CK_SLOT_ID* list, CK_ULONG* count) { return functions_->C_GetSlotList(CK_TRUE, list, count); });
    if (!slots) throw Exception("Falha ao listar os tokens do módulo PKCS#11: " + path_);
    return std::move(*slots);
  }

  std::optional<CK_TOKEN_INFO> TokenInfo(CK_SLOT_ID slot) const {
    CK_TOKEN_INFO info{};
    if (functions_->C_GetTokenInfo(slot, &info) != CKR_OK) return std::nullopt;
    return info;
  }

  // Read anew each time: a token's own copy of its flags is as old as the call that gave it.
  PinState PinStateOf(CK_SLOT_ID slot) const {
    const auto info = TokenInfo(slot);
    if (!info) return PinState::Absent;
    if (info->flags & CKF_USER_PIN_LOCKED) return PinState::Locked;
    if (info->flags & CKF_USER_PIN_FINAL_TRY) return PinState::FinalTry;
    return PinState::Usable;
  }

  // Whether the token of `slot` is there now and is the token `id`.
  bool Holds(CK_SLOT_ID slot, const std::string& id) const {
    const auto info = TokenInfo(slot);
    return info && TokenId(*info) == id;
  }

  // Whether the token offers raw RSA (CKM_RSA_X_509), which a TLS 1.3 handshake needs of it.
  bool OffersRawRsa(CK_SLOT_ID slot) const {
    const auto mechanisms = ListFrom<CK_MECHANISM_TYPE>(
        [&](CK_MECHANISM_TYPE* list, CK_ULONG* count) { return functions_->C_GetMechanismList(slot, list, count); });
    // A token that cannot say is taken to offer it.
    return !mechanisms || std::find(mechanisms->begin(), mechanisms->end(), CKM_RSA_X_509) != mechanisms->end();
  }

 private:
  std::string path_;
  Owned<void, ::dlclose> library_;
  CK_FUNCTION_LIST* functions_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Objects on a token
// ---------------------------------------------------------------------------------------------

// No certificate or key attribute comes near this; a module that says more is not believed.
constexpr CK_ULONG kMaxAttributeBytes = 1 << 20;
constexpr std::size_t kMaxObjects = 4096;

// The value of an attribute; none when the object has none or it cannot be read.
std::optional<std::vector<unsigned char>> AttributeOf(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session,
                                                      CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) {
  CK_ATTRIBUTE attribute{type, nullptr, 0};
  if (f.C_GetAttributeValue(session, object, &attribute, 1) != CKR_OK || attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION ||
      attribute.ulValueLen > kMaxAttributeBytes)
    return std::nullopt;
  std::vector<unsigned char> value(attribute.ulValueLen);
  attribute.pValue = value.data();
  if (f.C_GetAttributeValue(session, object, &attribute, 1) != CKR_OK || attribute.ulValueLen > value.size())
    return std::nullopt;
  value.resize(attribute.ulValueLen);
  return value;
}

bool FlagOf(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) {
  const auto value = AttributeOf(f, session, object, type);
  return value && value->size() == sizeof(CK_BBOOL) && (*value)[0] != CK_FALSE;
}

// The objects matching `search`; the module's answer when it fails.
CK_RV FindObjects(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, std::span<CK_ATTRIBUTE> search,
                  std::vector<CK_OBJECT_HANDLE>& found) {
  found.clear();
  CK_RV result = f.C_FindObjectsInit(session, search.data(), search.size());
  if (result != CKR_OK) return result;
  std::array<CK_OBJECT_HANDLE, 32> batch{};
  CK_ULONG count = 0;
  while ((result = f.C_FindObjects(session, batch.data(), batch.size(), &count)) == CKR_OK && count > 0 &&
         found.size() < kMaxObjects)
    found.insert(found.end(), batch.begin(), batch.begin() + std::min<CK_ULONG>(count, batch.size()));
  const CK_RV ended = f.C_FindObjectsFinal(session);
  return result != CKR_OK ? result : ended;
}

// A certificate read from a token, with the id that ties it to its key.
struct TokenCertificate {
  Owned<X509, X509_free> x509;
  std::vector<unsigned char> id;
};

// The X.509 certificates of the token; a certificate whose value does not read is left out.
CK_RV ReadCertificates(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, std::vector<TokenCertificate>& out) {
  CK_OBJECT_CLASS certificateClass = CKO_CERTIFICATE;
  CK_CERTIFICATE_TYPE x509Type = CKC_X_509;
  CK_ATTRIBUTE search[] = {{CKA_CLASS, &certificateClass, sizeof certificateClass},
                           {CKA_CERTIFICATE_TYPE, &x509Type, sizeof x509Type}};
  std::vector<CK_OBJECT_HANDLE> objects;
  if (const CK_RV result = FindObjects(f, session, search, objects); result != CKR_OK) return result;
  out.clear();
  for (CK_OBJECT_HANDLE object : objects) {
    const auto value = AttributeOf(f, session, object, CKA_VALUE);
    if (!value) continue;
    const unsigned char* der = value->data();
    Owned<X509, X509_free> x509(d2i_X509(nullptr, &der, static_cast<long>(value->size())));
    if (!x509) continue;
    out.push_back({std::move(x509), AttributeOf(f, session, object, CKA_ID).value_or(std::vector<unsigned char>())});
  }
  return CKR_OK;
}

// The modulus of the certificate's RSA key, big-endian without leading zeros; empty when none.
std::vector<unsigned char> ModulusOf(const X509* certificate) {
  BIGNUM* n = nullptr;
  const EVP_PKEY* key = X509_get0_pubkey(certificate);
  if (key == nullptr || EVP_PKEY_get_bn_param(key, "n", &n) != 1) return {};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(BN_num_bytes(n)));
  BN_bn2bin(n, bytes.data());
  BN_free(n);
  return bytes;
}

std::vector<unsigned char> WithoutLeadingZeros(std::vector<unsigned char> bytes) {
  const auto first = std::find_if(bytes.begin(), bytes.end(), [](unsigned char b) { return b != 0; });
  bytes.erase(bytes.begin(), first);
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// A token in use
// ---------------------------------------------------------------------------------------------

// Why a token in use was forgotten.
enum class Ending {
  None,
  Removed,             // its session went: pulled out, or closed from outside
  ClosedAfterFailure,  // closed by this process after a use that could leave an operation open
};

// A key of a token, as a use of it finds it.
struct KeyPlace {
  CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
  unsigned long login = 0;  // the login it was found in: handles need not outlive one
  bool alwaysAuthenticate = false;
};

// A token of a module with its session, logged in when it needs it. The certificates found on it
// hold it, and their keys sign through it.
class TokenSession {
 public:
  TokenSession(TokenModule& module, CK_SLOT_ID slot, const CK_TOKEN_INFO& info, CK_SESSION_HANDLE handle,
               const std::string& pin)
      : module_(module),
        slot_(slot),
        id_(TokenId(info)),
        label_(LabelOf(info)),
        loginRequired_((info.flags & CKF_LOGIN_REQUIRED) != 0),
        pkcs1Only_(!module.OffersRawRsa(slot)),
        handle_(handle),
        pin_(pin) {}
  ~TokenSession() {
    if (ending_ == Ending::None) module_.Functions().C_CloseSession(handle_);
  }
  TokenSession(const TokenSession&) = delete;
  TokenSession& operator=(const TokenSession&) = delete;

  TokenModule& Module() const { return module_; }
  const std::string& Id() const { return id_; }
  const std::string& Label() const { return label_; }
  bool Pkcs1Only() const { return pkcs1Only_; }

  // Whether its session is still there; a session that is not is forgotten.
  bool Alive() const {
    std::lock_guard lock(mutex_);
    return CheckLocked(nullptr) == CKR_OK;
  }

  // Closes the session, unless it is closed already: the token is forgotten.
  void End() const {
    std::lock_guard lock(mutex_);
    ForgetLocked(Ending::ClosedAfterFailure);
  }

  // Logs in with `pin` unless the token is logged in or needs no login; false, the token being
  // forgotten, when its session is gone. Raises TokenError when the token refuses the login.
  bool EnsureLogin(const std::string& pin) const {
    std::lock_guard lock(mutex_);
    CK_SESSION_INFO info{};
    if (CheckLocked(&info) != CKR_OK) return false;
    if (!loginRequired_ || UserLoggedIn(info)) return true;
    if (const std::string refusal = LogInLocked(pin); !refusal.empty()) throw TokenError(refusal);
    pin_.Assign(pin);
    return true;
  }

  // The certificates of the token, read through its session; none when the session cannot
  // read them (the lookup then reads the token as any other).
  std::optional<std::vector<TokenCertificate>> Certificates() const {
    std::lock_guard lock(mutex_);
    std::vector<TokenCertificate> certificates;
    if (CheckLocked(nullptr) != CKR_OK || ReadCertificates(module_.Functions(), handle_, certificates) != CKR_OK)
      return std::nullopt;
    return certificates;
  }

  // The private key of `certificate` (whose id is `id`): the key under the same id, else the one
  // whose modulus is the certificate's. Raises Exception when the token has none, or the key under
  // the id is not the certificate's.
  KeyPlace FindKey(const X509* certificate, const std::vector<unsigned char>& id) const {
    std::lock_guard lock(mutex_);
    return FindKeyLocked(certificate, id);
  }

  // The private operation of the key `place` (found again when its login has passed; `x509`
  // and `id` find it) with OpenSSL's `padding`; the length written, or -1 with `failure` set.
  int Sign(KeyPlace& place, const X509* x509, const std::vector<unsigned char>& id, int padding,
           std::span<const unsigned char> from, unsigned char* to, std::size_t room, std::string& failure) const;

 private:
  // CKR_OK when the session is there and its token is; the module's answer otherwise, the
  // session being then forgotten. Fills `info` when given.
  CK_RV CheckLocked(CK_SESSION_INFO* info) const {
    if (ending_ != Ending::None) return CKR_SESSION_CLOSED;
    CK_SESSION_INFO own{};
    CK_SESSION_INFO& state = info != nullptr ? *info : own;
    CK_RV result = module_.Functions().C_GetSessionInfo(handle_, &state);
    // A module may give a closed session's handle to a new session, of another token too.
    if (result == CKR_OK && state.slotID != slot_) result = CKR_SESSION_HANDLE_INVALID;
    if (result != CKR_OK) ForgetLocked(Ending::Removed);
    return result;
  }

  // Ends the session: the token is forgotten, and its keys say `why` when used.
  void ForgetLocked(Ending why) const {
    if (ending_ != Ending::None) return;
    ending_ = why;
    module_.Functions().C_CloseSession(handle_);
  }

  // Why a session that failed with `result` is no more: the token is not there, or it is and the
  // session alone went.
  std::string GoneTextLocked(CK_RV result) const {
    switch (ending_) {
      case Ending::ClosedAfterFailure:
        return ClosedAfterFailureText(label_);
      case Ending::Removed:
      case Ending::None:
        break;
    }
    if (result == CKR_SESSION_CLOSED || !module_.Holds(slot_, id_)) return AbsentText(module_.Path(), label_);
    return SessionLostText(label_, result);
  }

  // Why a call on the session failed with `result`. An operation the module may still hold open
  // after an unexplained failure ends with the session.
  std::string FailedCallLocked(CK_RV result) const {
    switch (OutcomeOf(result)) {
      case Outcome::Gone:
        ForgetLocked(Ending::Removed);
        return GoneTextLocked(result);
      case Outcome::Mechanism:
        return MechanismText(label_, result);
      default:
        ForgetLocked(Ending::ClosedAfterFailure);
        return FailureText(label_, result);
    }
  }

  // The refusal to hand `pin` to the token now (`atUse`: asked at a use of the key), or "".
  std::string WithheldLocked(const std::string& pin, bool atUse) const {
    if (pin.empty()) return atUse ? NoPinAtUseText(label_) : EmptyPinText(label_);
    switch (module_.PinStateOf(slot_)) {
      case PinState::Usable:
        break;
      case PinState::FinalTry:
        return FinalTryText(label_);
      case PinState::Locked:
        return LockedText(label_);
      case PinState::Absent:
        return AbsentText(module_.Path(), label_);
    }
    if (Refused().Has(id_, pin)) return atUse ? PinAtUseRefusedText(label_) : WrongPinText(label_);
    return {};
  }

  // Hands `pin` to the token, as the user's login or (`atUse`) as the PIN of the operation
  // started; "" when it was taken, the refusal otherwise (the PIN then recorded when the token
  // refused it).
  std::string HandPinLocked(const std::string& pin, bool atUse) const {
    if (std::string withheld = WithheldLocked(pin, atUse); !withheld.empty()) return withheld;
    const SecretText utf8(text1252::ToUtf8(pin));  // PKCS#11 PINs are UTF-8
    ++PinsHandedOver();
    CK_UTF8CHAR* text = reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(utf8.Text().data()));
    const CK_RV result =
        module_.Functions().C_Login(handle_, atUse ? CKU_CONTEXT_SPECIFIC : CKU_USER, text, utf8.Text().size());
    if (result == CKR_OK || (!atUse && result == CKR_USER_ALREADY_LOGGED_IN)) return {};
    switch (OutcomeOf(result)) {
      case Outcome::WrongPin:
        Refused().Add(id_, pin);
        return atUse ? PinAtUseRefusedText(label_) : WrongPinText(label_);
      case Outcome::Locked:
        Refused().Add(id_, pin);
        return LockedText(label_);
      case Outcome::Gone:
        ForgetLocked(Ending::Removed);
        return GoneTextLocked(result);
      default:
        break;
    }
    if (atUse) return FailureText(label_, result);
    return "Falha no login do token " + Quoted(label_) + " (" + Code(result) + ").";
  }

  std::string LogInLocked(const std::string& pin) const {
    std::string refusal = HandPinLocked(pin, false);
    if (refusal.empty()) ++logins_;
    return refusal;
  }

  KeyPlace FindKeyLocked(const X509* certificate, const std::vector<unsigned char>& id) const {
    const std::string serial = SerialNumberOf(certificate);
    const std::vector<unsigned char> modulus = ModulusOf(certificate);
    std::vector<CK_OBJECT_HANDLE> keys;
    if (!id.empty()) keys = PrivateKeysLocked(&id);
    if (keys.empty()) {
      for (CK_OBJECT_HANDLE key : PrivateKeysLocked(nullptr))
        if (!modulus.empty() && ModulusOfKeyLocked(key) == modulus) keys.push_back(key);
      if (keys.empty())
        throw Exception("A chave privada do Certificado Digital " + serial + " não está no token " + Quoted(label_) + ".");
    }
    const std::vector<unsigned char> keyModulus = ModulusOfKeyLocked(keys.front());
    // A token that does not show the modulus is left to show a wrong key when it signs.
    if (modulus.empty() || (!keyModulus.empty() && keyModulus != modulus))
      throw Exception("A chave privada do token " + Quoted(label_) + " não corresponde ao Certificado Digital " + serial +
                      ".");
    return KeyPlace{keys.front(), logins_, FlagOf(module_.Functions(), handle_, keys.front(), CKA_ALWAYS_AUTHENTICATE)};
  }

  // The private keys of the token, those under `id` alone when given.
  std::vector<CK_OBJECT_HANDLE> PrivateKeysLocked(const std::vector<unsigned char>* id) const {
    CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
    std::vector<CK_ATTRIBUTE> search = {{CKA_CLASS, &keyClass, sizeof keyClass}};
    if (id != nullptr) search.push_back({CKA_ID, const_cast<unsigned char*>(id->data()), id->size()});
    std::vector<CK_OBJECT_HANDLE> keys;
    if (FindObjects(module_.Functions(), handle_, search, keys) != CKR_OK) keys.clear();
    return keys;
  }

  std::vector<unsigned char> ModulusOfKeyLocked(CK_OBJECT_HANDLE key) const {
    return WithoutLeadingZeros(AttributeOf(module_.Functions(), handle_, key, CKA_MODULUS).value_or(std::vector<unsigned char>()));
  }

  TokenModule& module_;
  const CK_SLOT_ID slot_;
  const std::string id_;
  const std::string label_;
  const bool loginRequired_;
  const bool pkcs1Only_;

  mutable std::mutex mutex_;
  const CK_SESSION_HANDLE handle_;
  mutable Ending ending_ = Ending::None;
  // The Senha that logged the token in (or of the lookup that first found it logged in): it
  // answers the PIN asked at each use, and logs in again a token that lost its login.
  mutable SecretText pin_;
  mutable unsigned long logins_ = 0;
};

int TokenSession::Sign(KeyPlace& place, const X509* x509, const std::vector<unsigned char>& id, int padding,
                       std::span<const unsigned char> from, unsigned char* to, std::size_t room,
                       std::string& failure) const {
  std::lock_guard lock(mutex_);
  const auto fail = [&](std::string text) {
    failure = std::move(text);
    return -1;
  };
  // A key found before its token was pulled out stays unusable, even once the token is back.
  if (ending_ == Ending::Removed) return fail(RemovedText(label_));
  CK_SESSION_INFO info{};
  if (const CK_RV result = CheckLocked(&info); result != CKR_OK) return fail(GoneTextLocked(result));
  // Another program reset the token and its login went while the session stayed: the Senha
  // that logged it in logs it in again, under the same rules as any login.
  if (loginRequired_ && !UserLoggedIn(info))
    if (std::string refusal = LogInLocked(pin_.Text()); !refusal.empty()) return fail(refusal);

  CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
  if (padding == RSA_NO_PADDING) {
    // Without raw RSA only PKCS#1 v1.5 is made: anything padded here would need it.
    if (pkcs1Only_) return fail(MechanismText(label_, CKR_MECHANISM_INVALID));
    mechanism.mechanism = CKM_RSA_X_509;
  } else if (padding != RSA_PKCS1_PADDING) {
    return fail(MechanismText(label_, CKR_MECHANISM_INVALID));
  }

  if (place.login != logins_) {
    // Object handles of a token need not outlive its login.
    try {
      place = FindKeyLocked(x509, id);
    } catch (const Exception& e) {
      return fail(e.what());
    }
  }
  // The PIN of a use is checked before the operation starts, so a refusal leaves nothing open.
  if (place.alwaysAuthenticate)
    if (std::string withheld = WithheldLocked(pin_.Text(), true); !withheld.empty()) return fail(withheld);

  const CK_FUNCTION_LIST& f = module_.Functions();
  if (const CK_RV result = f.C_SignInit(handle_, &mechanism, place.handle); result != CKR_OK)
    return fail(FailedCallLocked(result));
  if (place.alwaysAuthenticate) {
    if (std::string refusal = HandPinLocked(pin_.Text(), true); !refusal.empty()) {
      // A refused PIN leaves the operation open; only closing the session ends it for sure.
      ForgetLocked(Ending::ClosedAfterFailure);
      return fail(refusal);
    }
  }
  CK_ULONG length = room;
  const CK_RV result = f.C_Sign(handle_, const_cast<CK_BYTE*>(from.data()), from.size(), to, &length);
  if (result == CKR_OK && length <= room) return static_cast<int>(length);
  return fail(FailedCallLocked(result == CKR_OK ? CKR_GENERAL_ERROR : result));
}

// What this thread met the last time it used a token's key.
struct KeyFailure {
  const void* key = nullptr;
  std::string text;
};
thread_local KeyFailure tlLastFailure;

// A certificate's key on its token: the device its users see, and what signs for them.
class TokenKey final : public TDispositivoChave, public ZemoChaveToken::TAssinante {
 public:
  TokenKey(std::shared_ptr<TokenSession> session, const X509* certificate, std::vector<unsigned char> id, KeyPlace place)
      : session_(std::move(session)), certificate_(X509_dup(const_cast<X509*>(certificate))), id_(std::move(id)), place_(place) {
    if (!certificate_) throw Exception("Sem memória para o Certificado Digital do token " + Quoted(session_->Label()) + ".");
  }

  bool SomentePkcs1() const override { return session_->Pkcs1Only(); }

  std::string TomarFalha() const override {
    if (tlLastFailure.key != this) return {};
    tlLastFailure.key = nullptr;
    return std::exchange(tlLastFailure.text, {});
  }

  int Assinar(int padding, std::span<const unsigned char> from, unsigned char* to, std::size_t room) const override {
    tlLastFailure = KeyFailure{};
    std::string failure;
    const int length = session_->Sign(place_, certificate_.get(), id_, padding, from, to, room, failure);
    if (length < 0) tlLastFailure = KeyFailure{this, std::move(failure)};
    return length;
  }

 private:
  std::shared_ptr<TokenSession> session_;
  Owned<X509, X509_free> certificate_;
  std::vector<unsigned char> id_;
  mutable KeyPlace place_;  // changed only under the token's lock
};

// ---------------------------------------------------------------------------------------------
// The store
// ---------------------------------------------------------------------------------------------

using CacheKey = std::tuple<std::string, std::string, std::string>;  // module, label asked for, serial

struct CachedCertificate {
  PCertificado certificate;
  std::shared_ptr<TokenSession> session;
};

// The token a certificate was last found on.
struct FoundOn {
  std::string id;
  std::string label;
};

class TokenStore {
 public:
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<TokenModule>> modules;  // by path; kept for the process
  // (module, token id) -> the token in use
  std::map<std::pair<std::string, std::string>, std::shared_ptr<TokenSession>> inUse;
  std::map<CacheKey, CachedCertificate> certificates;
  std::map<CacheKey, FoundOn> foundOn;
  RefusedPins refused;
  std::atomic<std::size_t> pinsHandedOver{0};

  TokenModule& Module(const std::string& path) {
    auto& module = modules[path];
    if (!module) {
      try {
        module = std::make_unique<TokenModule>(path);
      } catch (...) {
        modules.erase(path);
        throw;
      }
    }
    return *module;
  }

  // The token in use of `id` on the module while its session lives; a dead one is dropped with
  // every certificate found on it.
  std::shared_ptr<TokenSession> InUse(const TokenModule& module, const std::string& id) {
    const auto kept = inUse.find({module.Path(), id});
    if (kept == inUse.end()) return nullptr;
    if (kept->second->Alive()) return kept->second;
    Drop(*kept->second);
    return nullptr;
  }

  // Forgets the token of `session`, closing its session if it still holds one.
  void Drop(const TokenSession& session) {
    session.End();
    std::erase_if(certificates, [&](const auto& entry) { return entry.second.session.get() == &session; });
    std::erase_if(inUse, [&](const auto& entry) { return entry.second.get() == &session; });
  }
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

RefusedPins& Refused() { return TheStore().refused; }
std::atomic<std::size_t>& PinsHandedOver() { return TheStore().pinsHandedOver; }

// A session of ours on a token, closed unless taken.
class NewSession {
 public:
  NewSession(TokenModule& module, CK_SLOT_ID slot, const std::string& label) : module_(module) {
    const CK_RV result = module.Functions().C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &handle_);
    if (result == CKR_OK) return;
    open_ = false;
    switch (OutcomeOf(result)) {
      case Outcome::Gone:
        throw TokenError(AbsentText(module.Path(), label));
      case Outcome::Sessions:
        throw TokenError(SessionsText(label));
      default:
        throw TokenError(FailureText(label, result));
    }
  }
  ~NewSession() {
    if (open_) module_.Functions().C_CloseSession(handle_);
  }
  NewSession(const NewSession&) = delete;
  NewSession& operator=(const NewSession&) = delete;

  CK_SESSION_HANDLE Handle() const { return handle_; }
  CK_SESSION_HANDLE Take() {
    open_ = false;
    return handle_;
  }

 private:
  TokenModule& module_;
  CK_SESSION_HANDLE handle_ = CK_INVALID_HANDLE;
  bool open_ = true;
};

// The certificate `found` of the token of `session`, with its key and the token's other CA
// certificates as its chain.
PCertificado OpenCertificate(const std::shared_ptr<TokenSession>& session, std::vector<TokenCertificate>& all,
                             TokenCertificate& found) {
  const KeyPlace place = session->FindKey(found.x509.get(), found.id);
  auto key = std::make_shared<TokenKey>(session, found.x509.get(), found.id, place);
  Owned<EVP_PKEY, EVP_PKEY_free> wrapped(ZemoChaveToken::WrapTokenKey(found.x509.get(), key));
  if (!wrapped)
    throw Exception("A chave privada do token " + Quoted(session->Label()) + " não corresponde ao Certificado Digital " +
                    SerialNumberOf(found.x509.get()) + ".");
  std::vector<X509*> chain;
  for (TokenCertificate& other : all)
    if (&other != &found && X509_check_ca(other.x509.get()) > 0) chain.push_back(other.x509.release());
  return std::make_shared<const TCertificado>(found.x509.release(), wrapped.release(), std::move(chain),
                                              session->Module().Path(), session, key);
}

// What walking the module's tokens gave.
struct Walk {
  PCertificado found;
  std::shared_ptr<TokenSession> session;  // of the token it was found on
  bool anyToken = false;                  // a token of the label asked for was present
  std::vector<std::string> present;       // the ids of the tokens present
  std::string failure;                    // the first token that could not be read, and why
};

// The certificate whose serial is `wanted` on the first token (of `label`, when given) that holds
// it. A token that cannot be read is passed over: the certificate may be on the next one.
Walk WalkTokens(TokenStore& store, TokenModule& module, const std::string& label, const std::string& wanted,
                const std::string& pin) {
  Walk walk;
  for (CK_SLOT_ID slot : module.PresentSlots()) {
    const auto info = module.TokenInfo(slot);
    // A token pulled out since the list was made is not there; one not initialised holds nothing.
    if (!info || !(info->flags & CKF_TOKEN_INITIALIZED)) continue;
    const std::string id = TokenId(*info);
    const std::string tokenLabel = LabelOf(*info);
    walk.present.push_back(id);
    if (!label.empty() && tokenLabel != label) continue;
    walk.anyToken = true;

    // A token in use is read through its own session; any other through one closed after.
    std::shared_ptr<TokenSession> session = store.InUse(module, id);
    std::vector<TokenCertificate> certificates;
    if (session) {
      if (auto read = session->Certificates()) {
        certificates = std::move(*read);
      } else {
        store.Drop(*session);
        session = nullptr;
      }
    }
    std::optional<NewSession> fresh;
    if (!session) {
      try {
        fresh.emplace(module, slot, tokenLabel);
        if (const CK_RV result = ReadCertificates(module.Functions(), fresh->Handle(), certificates); result != CKR_OK)
          throw TokenError(OutcomeOf(result) == Outcome::Gone ? AbsentText(module.Path(), tokenLabel)
                                                              : ReadFailureText(tokenLabel));
      } catch (const TokenError& e) {
        if (walk.failure.empty()) walk.failure = e.what();
        continue;
      }
    }
    const auto match = std::find_if(certificates.begin(), certificates.end(),
                                    [&](const TokenCertificate& c) { return SerialNumberOf(c.x509.get()) == wanted; });
    if (match == certificates.end()) continue;

    // The token holds the certificate: from here its failures are the lookup's.
    if (!session) session = std::make_shared<TokenSession>(module, slot, *info, fresh->Take(), pin);
    if (!session->EnsureLogin(pin)) throw Exception(AbsentText(module.Path(), tokenLabel));
    store.inUse[{module.Path(), id}] = session;
    walk.session = session;
    walk.found = OpenCertificate(session, certificates, *match);
    return walk;
  }
  return walk;
}

}  // namespace

PCertificado FindTokenCertificate(const std::string& module, const std::string& label, std::string_view serial,
                                  const std::string& pin) {
  const std::string wanted = NormalisedSerial(serial);
  TokenStore& store = TheStore();
  std::lock_guard lock(store.mutex);
  const CacheKey cacheKey{module, label, wanted};
  if (auto hit = store.certificates.find(cacheKey); hit != store.certificates.end()) {
    const std::shared_ptr<TokenSession> session = hit->second.session;
    if (session->EnsureLogin(pin)) return hit->second.certificate;
    store.Drop(*session);
  }

  TokenModule& loaded = store.Module(module);
  const Walk walk = WalkTokens(store, loaded, label, wanted, pin);
  if (walk.found) {
    store.certificates[cacheKey] = CachedCertificate{walk.found, walk.session};
    store.foundOn[cacheKey] = FoundOn{walk.session->Id(), walk.session->Label()};
    return walk.found;
  }
  if (!walk.failure.empty()) throw Exception(walk.failure);
  // The token the certificate was last found on, when it is gone, is what the user must hear of.
  if (const auto last = store.foundOn.find(cacheKey); last != store.foundOn.end() &&
      std::find(walk.present.begin(), walk.present.end(), last->second.id) == walk.present.end())
    throw Exception(AbsentText(module, last->second.label));
  if (!walk.anyToken) throw Exception(AbsentText(module, label));
  return nullptr;
}

void ClearTokenCache() {
  TokenStore& store = TheStore();
  std::lock_guard lock(store.mutex);
  store.certificates.clear();
}

std::size_t TokenLoginAttempts() { return TheStore().pinsHandedOver.load(); }

}  // namespace ZemoCertificados

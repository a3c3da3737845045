// libp11 gives the slot lists, the certificates and the keys, and keeps a pool of sessions per
// token behind locks of its own, so the keys can sign from several threads at once. What libp11
// does not do is notice a token pulled out: its sessions stay in the pool, dead. So each token in
// use has a session of our own beside libp11's (the watch session), whose state tells at each
// lookup whether the token is still there and logged in; a token that is not is forgotten, and
// the module's slots are listed anew, which gives new slot objects with new sessions.
//
// Slot lists are never released: libp11 closes every session of a slot in the process when it
// frees a slot object (C_CloseAllSessions), which would log out the tokens of the newer lists, and
// keys of an older list may still be held by callers. A new list is made only when a token was
// forgotten or the tokens present changed, so they are as many as such events.
//
// Lookups, the slot lists, the logins, the watch sessions and the refused PINs are guarded by one
// mutex, as the folder store guards its cache.
#include "services/CertificadosToken.h"

#include <dlfcn.h>
#include <libp11.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/ui.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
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
  Gone,       // the token, its session or its login is no longer there
  WrongPin,
  Locked,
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
    {CKR_USER_NOT_LOGGED_IN, Outcome::Gone},
    {CKR_PIN_INCORRECT, Outcome::WrongPin},
    {CKR_PIN_INVALID, Outcome::WrongPin},
    {CKR_PIN_LEN_RANGE, Outcome::WrongPin},
    {CKR_PIN_LOCKED, Outcome::Locked},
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

// The PKCS#11 return value libp11 put on OpenSSL's error queue for the last failure (0 when
// none); the queue is emptied.
unsigned long LastPkcs11Result() {
  unsigned long result = 0;
  const int library = ERR_get_CKR_code();
  for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error())
    if (ERR_GET_LIB(e) == library) result = ERR_GET_REASON(e);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Messages: each names the token (by its label) or the module, never a PIN
// ---------------------------------------------------------------------------------------------

std::string Quoted(const std::string& label) { return "\"" + label + "\""; }

std::string Code(unsigned long result) { return "código PKCS#11 " + rtl::IntToStr(static_cast<long long>(result)); }

std::string AbsentText(const std::string& module, const std::string& label) {
  if (label.empty()) return "Nenhum token presente no módulo PKCS#11: " + module;
  return "Token " + Quoted(label) + " não está presente no módulo PKCS#11: " + module;
}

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

std::string ForgottenText(const std::string& label) {
  return "O token " + Quoted(label) +
         " foi retirado ou perdeu o login depois que o Certificado Digital foi buscado; busque-o de novo.";
}

std::string MechanismText(const std::string& label, unsigned long result) {
  return "O token " + Quoted(label) + " não faz a operação de assinatura pedida (" + Code(result) + ").";
}

std::string FailureText(const std::string& label, unsigned long result) {
  return "Falha do token " + Quoted(label) + " (" + Code(result) + ").";
}

// ---------------------------------------------------------------------------------------------
// PINs: kept only as long as a login of ours needs them, compared by salted hash
// ---------------------------------------------------------------------------------------------

// A text wiped from memory when it goes.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  ~SecretText() { OPENSSL_cleanse(text_.data(), text_.size()); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

using PinHash = std::array<unsigned char, 32>;

class PinHasher {
 public:
  PinHasher() { ready_ = RAND_bytes(salt_.data(), static_cast<int>(salt_.size())) == 1; }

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

 private:
  std::array<unsigned char, 16> salt_{};
  bool ready_ = false;
};

// ---------------------------------------------------------------------------------------------
// The module
// ---------------------------------------------------------------------------------------------

// A login holds for every session of the process on the token, so any of them tells.
bool UserLoggedIn(const CK_SESSION_INFO& info) {
  return info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS;
}

// The token's PIN as it stands now (libp11's copy of the flags is as old as its slot list).
enum class PinState { Usable, FinalTry, Locked, Absent };

// libp11 asks its UI for a PIN when a key wants one at each use; see AnswerPinAtUse.
int AnswerPinAtUse(UI* ui, UI_STRING* request);

// A list a module gives in two calls, its size and then its items; none when either fails.
template <typename T, typename Call>
std::optional<std::vector<T>> ListFrom(Call call) {
  CK_ULONG count = 0;
  if (call(nullptr, &count) != CKR_OK) return std::nullopt;
  std::vector<T> items(count);
  if (call(items.data(), &count) != CKR_OK) return std::nullopt;
  items.resize(count);
  return items;
}

// A shared library that loads and has the PKCS#11 entry point, or an error that says which of
// the two it is not. Kept open for the process: libp11 loads the same one.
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

// A token as this process tells it apart from others, whatever module reaches it.
std::string TokenId(const PKCS11_TOKEN& token) {
  const auto text = [](const char* s) { return std::string(s ? s : ""); };
  return text(token.manufacturer) + '\n' + text(token.model) + '\n' + text(token.serialnr) + '\n' + text(token.label);
}

std::string LabelOf(const PKCS11_TOKEN& token) {
  const std::string utf8 = token.label ? token.label : "";
  return text1252::FromUtf8(utf8).value_or(utf8);
}

// One module loaded and started, with every slot list it gave.
class TokenModule {
 public:
  explicit TokenModule(const std::string& path) : path_(path), library_(OpenModuleLibrary(path)) {
    const auto entry = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(library_.get(), "C_GetFunctionList"));
    ui_.reset(UI_create_method("zemo"));
    ctx_.reset(PKCS11_CTX_new());
    if (entry(&functions_) != CKR_OK || functions_ == nullptr || !ui_ || !ctx_ ||
        UI_method_set_reader(ui_.get(), AnswerPinAtUse) != 0 || PKCS11_set_ui_method(ctx_.get(), ui_.get(), nullptr) != 0) {
      ERR_clear_error();
      throw Exception("Erro ao preparar o módulo PKCS#11: " + path);
    }
    if (PKCS11_CTX_load(ctx_.get(), path.c_str()) != 0) {
      ERR_clear_error();
      throw Exception("Não foi possível iniciar o módulo PKCS#11: " + path);
    }
    ERR_clear_error();
  }
  TokenModule(const TokenModule&) = delete;
  TokenModule& operator=(const TokenModule&) = delete;

  const std::string& Path() const { return path_; }
  CK_FUNCTION_LIST& Functions() const { return *functions_; }

  // The slots of the latest list; listed anew first when `anew`, when a token was forgotten or
  // pulled out since the list was made, or when there is none yet.
  std::span<PKCS11_SLOT> Slots(bool anew) {
    if (anew || stale_ || lists_.empty() || !LatestTokensStayed()) ListAnew();
    return {lists_.back().slots, lists_.back().count};
  }

  // A token of the latest list was forgotten: the next lookup lists the slots anew.
  void MarkStale() { stale_ = true; }

  // Whether the tokens present now are not those of the latest list (one was plugged in or
  // changed), or one of them was pulled out since.
  bool TokensChanged() const {
    if (lists_.empty() || !LatestTokensStayed()) return true;
    const auto slots =
        ListFrom<CK_SLOT_ID>([&](CK_SLOT_ID* list, CK_ULONG* count) { return functions_->C_GetSlotList(CK_TRUE, list, count); });
    const std::vector<WatchedToken>& known = lists_.back().present;
    if (!slots || slots->size() != known.size()) return true;
    for (const WatchedToken& token : known) {
      CK_TOKEN_INFO info{};
      if (std::find(slots->begin(), slots->end(), token.slot) == slots->end() ||
          functions_->C_GetTokenInfo(token.slot, &info) != CKR_OK || !SameToken(info, token.id))
        return true;
    }
    return false;
  }

  PinState PinStateOf(CK_SLOT_ID slot) const {
    CK_TOKEN_INFO info{};
    if (functions_->C_GetTokenInfo(slot, &info) != CKR_OK) return PinState::Absent;
    if (info.flags & CKF_USER_PIN_LOCKED) return PinState::Locked;
    if (info.flags & CKF_USER_PIN_FINAL_TRY) return PinState::FinalTry;
    return PinState::Usable;
  }

  // Whether the token offers raw RSA (CKM_RSA_X_509), which a TLS 1.3 handshake needs of it.
  bool OffersRawRsa(CK_SLOT_ID slot) const {
    const auto mechanisms = ListFrom<CK_MECHANISM_TYPE>(
        [&](CK_MECHANISM_TYPE* list, CK_ULONG* count) { return functions_->C_GetMechanismList(slot, list, count); });
    // A token that cannot say is taken to offer it, as before any token was asked.
    return !mechanisms || std::find(mechanisms->begin(), mechanisms->end(), CKM_RSA_X_509) != mechanisms->end();
  }

 private:
  // A token present when a list was made, with a session of ours on it while the list is the
  // latest: the session goes when the token is pulled out, even if the token is back since.
  struct WatchedToken {
    CK_SLOT_ID slot;
    std::string id;
    CK_SESSION_HANDLE watch;
    bool watched;  // a token not initialised takes no session
  };
  struct SlotList {
    PKCS11_SLOT* slots = nullptr;
    unsigned int count = 0;
    std::vector<WatchedToken> present;
  };

  void ListAnew() {
    SlotList list;
    if (PKCS11_enumerate_slots(ctx_.get(), &list.slots, &list.count) != 0) {
      ERR_clear_error();
      throw Exception("Falha ao listar os tokens do módulo PKCS#11: " + path_);
    }
    for (PKCS11_SLOT& slot : std::span(list.slots, list.count)) {
      if (slot.token == nullptr) continue;
      WatchedToken token{PKCS11_get_slotid_from_slot(&slot), TokenId(*slot.token), 0, false};
      token.watched = slot.token->initialized &&
                      functions_->C_OpenSession(token.slot, CKF_SERIAL_SESSION, nullptr, nullptr, &token.watch) == CKR_OK;
      list.present.push_back(std::move(token));
    }
    // The sessions of the tokens in use keep them logged in; these only watched.
    if (!lists_.empty())
      for (const WatchedToken& token : lists_.back().present)
        if (token.watched) functions_->C_CloseSession(token.watch);
    lists_.push_back(std::move(list));
    stale_ = false;
  }

  bool LatestTokensStayed() const {
    CK_SESSION_INFO info{};
    for (const WatchedToken& token : lists_.back().present)
      if (token.watched && functions_->C_GetSessionInfo(token.watch, &info) != CKR_OK) return false;
    return true;
  }

  // Whether the token information describes the token of `id` (as TokenId writes it).
  static bool SameToken(const CK_TOKEN_INFO& info, const std::string& id) {
    const auto text = [](const unsigned char* field, std::size_t size) {
      std::string s(reinterpret_cast<const char*>(field), size);
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    };
    return text(info.manufacturerID, sizeof info.manufacturerID) + '\n' + text(info.model, sizeof info.model) + '\n' +
               text(info.serialNumber, sizeof info.serialNumber) + '\n' + text(info.label, sizeof info.label) ==
           id;
  }

  std::string path_;
  Owned<void, ::dlclose> library_;
  CK_FUNCTION_LIST* functions_ = nullptr;
  Owned<UI_METHOD, UI_destroy_method> ui_;
  Owned<PKCS11_CTX, PKCS11_CTX_free> ctx_;
  std::vector<SlotList> lists_;
  bool stale_ = false;
};

// ---------------------------------------------------------------------------------------------
// A token in use
// ---------------------------------------------------------------------------------------------

class TokenSession;

// The store's side of a failure met while signing; defined with the store.
void Forget(const TokenSession& session, bool closeAllSessions);
bool WasRefused(const std::string& tokenId, const std::string& pin);
void Refuse(const std::string& tokenId, const std::string& pin);
void CountPinHandedOver();

// What this thread met the last time it used a token's key.
struct KeyFailure {
  const TokenSession* session = nullptr;
  std::string text;
};
thread_local KeyFailure tlLastFailure;

// The key use going on on this thread, for the PIN asked at that use.
struct KeyUse {
  const TokenSession& session;
  std::string refusal;  // why no PIN was given, when none was
};
thread_local KeyUse* tlKeyUse = nullptr;

// A token of a module logged in (when it needs it) and watched. The certificates found on it
// hold it, and their keys sign through it.
class TokenSession final : public TDispositivoChave,
                           public ZemoChaveToken::TAssinante,
                           public std::enable_shared_from_this<TokenSession> {
 public:
  TokenSession(TokenModule& module, PKCS11_SLOT& slot, CK_SESSION_HANDLE watch, const std::string& pinAtUse)
      : module_(module),
        slot_(slot),
        slotId_(PKCS11_get_slotid_from_slot(&slot)),
        id_(TokenId(*slot.token)),
        label_(LabelOf(*slot.token)),
        watch_(watch),
        pinAtUse_(pinAtUse),
        pkcs1Only_(!module.OffersRawRsa(slotId_)) {}
  TokenSession(const TokenSession&) = delete;
  TokenSession& operator=(const TokenSession&) = delete;

  TokenModule& Module() const { return module_; }
  PKCS11_SLOT& Slot() const { return slot_; }
  const std::string& Id() const { return id_; }
  const std::string& Label() const { return label_; }
  const std::string& PinAtUse() const { return pinAtUse_.Text(); }

  // Whether the token is still there and, when it needs a login, logged in.
  bool Alive() const {
    if (forgotten_.load()) return false;
    CK_SESSION_INFO info{};
    if (module_.Functions().C_GetSessionInfo(watch_, &info) != CKR_OK) return false;
    return UserLoggedIn(info) || !slot_.token->loginRequired;
  }

  // Marks the session forgotten and closes the watch session (and, with `closeAllSessions`, every
  // session of the token in the process); false when it was forgotten already.
  bool Close(bool closeAllSessions) const {
    if (forgotten_.exchange(true)) return false;
    if (closeAllSessions) {
      module_.Functions().C_CloseAllSessions(slotId_);
    } else {
      module_.Functions().C_CloseSession(watch_);
    }
    return true;
  }

  PinState PinStateNow() const { return module_.PinStateOf(slotId_); }

  bool SomentePkcs1() const override { return pkcs1Only_; }

  std::string TomarFalha() const override {
    if (tlLastFailure.session != this) return {};
    tlLastFailure.session = nullptr;
    return std::exchange(tlLastFailure.text, {});
  }

  int Assinar(int padding, const std::function<int()>& operation) const override {
    tlLastFailure = KeyFailure{};
    // Every session of a forgotten token is gone: asking it would only fail later and worse.
    if (forgotten_.load()) return Fail(ForgottenText(label_));
    // Without raw RSA only PKCS#1 v1.5 is made: anything else padded here would need it.
    if (padding != RSA_PKCS1_PADDING && pkcs1Only_) return Fail(MechanismText(label_, CKR_MECHANISM_INVALID));

    KeyUse use{*this, {}};
    tlKeyUse = &use;
    const int length = operation();
    tlKeyUse = nullptr;
    if (length >= 0) return length;

    const unsigned long result = LastPkcs11Result();
    // A key that asks for the PIN at each use has its operation started before the PIN is asked,
    // and libp11 leaves it open when no PIN is accepted: only closing the token's sessions ends it.
    if (!use.refusal.empty()) {
      Forget(*this, true);
      return Fail(use.refusal);
    }
    switch (OutcomeOf(result)) {
      case Outcome::Gone:
        Forget(*this, false);
        return Fail(AbsentText(module_.Path(), label_));
      case Outcome::WrongPin:
        Refuse(id_, pinAtUse_.Text());
        Forget(*this, true);
        return Fail(PinAtUseRefusedText(label_));
      case Outcome::Locked:
        Forget(*this, true);
        return Fail(LockedText(label_));
      case Outcome::Mechanism:
        return Fail(MechanismText(label_, result));
      case Outcome::Other:
        break;
    }
    Forget(*this, true);
    return Fail(FailureText(label_, result));
  }

 private:
  int Fail(std::string text) const {
    tlLastFailure = KeyFailure{this, std::move(text)};
    return -1;
  }

  TokenModule& module_;
  PKCS11_SLOT& slot_;
  CK_SLOT_ID slotId_;
  std::string id_;
  std::string label_;
  CK_SESSION_HANDLE watch_;
  SecretText pinAtUse_;
  bool pkcs1Only_;
  mutable std::atomic<bool> forgotten_{false};
};

// The PIN asked at a use of a key is the PIN of the lookup that found it, given only when that
// PIN was never refused and the token is not at its final try. Anything else gets no answer, and
// the use fails with the reason kept for its message.
int AnswerPinAtUse(UI* ui, UI_STRING* request) {
  KeyUse* use = tlKeyUse;
  if (use == nullptr || UI_get_string_type(request) != UIT_PROMPT) return 0;
  const TokenSession& session = use->session;
  if (session.PinAtUse().empty()) {
    use->refusal = NoPinAtUseText(session.Label());
    return 0;
  }
  switch (session.PinStateNow()) {
    case PinState::Usable:
      break;
    case PinState::FinalTry:
      use->refusal = FinalTryText(session.Label());
      return 0;
    case PinState::Locked:
      use->refusal = LockedText(session.Label());
      return 0;
    case PinState::Absent:
      use->refusal = AbsentText(session.Module().Path(), session.Label());
      return 0;
  }
  if (WasRefused(session.Id(), session.PinAtUse())) {
    use->refusal = PinAtUseRefusedText(session.Label());
    return 0;
  }
  SecretText utf8(text1252::ToUtf8(session.PinAtUse()));  // PKCS#11 PINs are UTF-8
  CountPinHandedOver();
  return UI_set_result(ui, request, utf8.Text().c_str()) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The store
// ---------------------------------------------------------------------------------------------

struct CachedCertificate {
  PCertificado certificate;
  std::shared_ptr<TokenSession> session;
};

class TokenStore {
 public:
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<TokenModule>> modules;  // by path; kept for the process
  // (module, token id) -> the token in use
  std::map<std::pair<std::string, std::string>, std::shared_ptr<TokenSession>> sessions;
  // (module, label asked for, serial) -> the certificate found
  std::map<std::tuple<std::string, std::string, std::string>, CachedCertificate> certificates;
  // Per token (whatever module reaches it), the PINs it refused, salted and hashed: nothing to
  // compare is kept in the clear.
  std::map<std::string, std::vector<PinHash>> refused;
  PinHasher hasher;
  std::atomic<std::size_t> attempts{0};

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

  bool Refused(const std::string& tokenId, const std::string& pin) const {
    const auto hashes = refused.find(tokenId);
    if (hashes == refused.end()) return false;
    const PinHash hash = hasher.Hash(pin);
    return std::any_of(hashes->second.begin(), hashes->second.end(),
                       [&](const PinHash& h) { return CRYPTO_memcmp(h.data(), hash.data(), h.size()) == 0; });
  }
  void Refuse(const std::string& tokenId, const std::string& pin) { refused[tokenId].push_back(hasher.Hash(pin)); }

  // Forgets the token in use of `session`: its certificates, its watch session (with
  // `closeAllSessions`, every session of the token, which logs it out) and its place; the
  // module lists its slots anew before the next lookup. Its refused PINs stay.
  void ForgetLocked(const TokenSession& session, bool closeAllSessions) {
    if (!session.Close(closeAllSessions)) return;
    const auto hold = session.shared_from_this();  // the entries below may be its last owners
    session.Module().MarkStale();
    const auto place = sessions.find({session.Module().Path(), session.Id()});
    if (place != sessions.end() && place->second.get() == &session) sessions.erase(place);
    std::erase_if(certificates, [&](const auto& entry) { return entry.second.session.get() == &session; });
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

void Forget(const TokenSession& session, bool closeAllSessions) {
  TokenStore& store = TheStore();
  std::lock_guard lock(store.mutex);
  store.ForgetLocked(session, closeAllSessions);
}

bool WasRefused(const std::string& tokenId, const std::string& pin) {
  TokenStore& store = TheStore();
  std::lock_guard lock(store.mutex);
  return store.Refused(tokenId, pin);
}

void Refuse(const std::string& tokenId, const std::string& pin) {
  TokenStore& store = TheStore();
  std::lock_guard lock(store.mutex);
  store.Refuse(tokenId, pin);
}

void CountPinHandedOver() { ++TheStore().attempts; }

// A watch session, closed unless kept.
class WatchSession {
 public:
  WatchSession(TokenModule& module, CK_SLOT_ID slot, const std::string& label) : module_(module) {
    const CK_RV result = module.Functions().C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &handle_);
    if (result == CKR_OK) return;
    if (OutcomeOf(result) == Outcome::Gone) throw Exception(AbsentText(module.Path(), label));
    throw Exception(FailureText(label, result));
  }
  ~WatchSession() {
    if (!kept_) module_.Functions().C_CloseSession(handle_);
  }
  WatchSession(const WatchSession&) = delete;
  WatchSession& operator=(const WatchSession&) = delete;

  bool LoggedIn() const {
    CK_SESSION_INFO info{};
    return module_.Functions().C_GetSessionInfo(handle_, &info) == CKR_OK && UserLoggedIn(info);
  }
  CK_SESSION_HANDLE Keep() {
    kept_ = true;
    return handle_;
  }

 private:
  TokenModule& module_;
  CK_SESSION_HANDLE handle_ = 0;
  bool kept_ = false;
};

// Logs in to the token of `slot` with `pin`, unless that PIN was refused before or the token's
// PIN is locked or at its final try: then nothing is handed over.
void LogIn(TokenStore& store, TokenModule& module, PKCS11_SLOT& slot, const std::string& pin) {
  const std::string label = LabelOf(*slot.token);
  // A token with a PIN pad would wait for the user there: an empty Senha is refused all the same.
  if (pin.empty()) throw Exception("Senha (PIN) do token " + Quoted(label) + " não informada.");
  const std::string id = TokenId(*slot.token);
  if (store.Refused(id, pin)) throw Exception(WrongPinText(label));
  switch (module.PinStateOf(PKCS11_get_slotid_from_slot(&slot))) {
    case PinState::Usable:
      break;
    case PinState::FinalTry:
      throw Exception(FinalTryText(label));
    case PinState::Locked:
      throw Exception(LockedText(label));
    case PinState::Absent:
      throw Exception(AbsentText(module.Path(), label));
  }

  const SecretText utf8(text1252::ToUtf8(pin));  // PKCS#11 PINs are UTF-8
  ++store.attempts;
  if (PKCS11_login(&slot, 0, utf8.Text().c_str()) == 0) return;
  const unsigned long result = LastPkcs11Result();
  switch (OutcomeOf(result)) {
    case Outcome::WrongPin:
      store.Refuse(id, pin);
      throw Exception(WrongPinText(label));
    case Outcome::Locked:
      store.Refuse(id, pin);
      throw Exception(LockedText(label));
    case Outcome::Gone:
      throw Exception(AbsentText(module.Path(), label));
    case Outcome::Mechanism:
    case Outcome::Other:
      break;
  }
  throw Exception("Falha no login do token " + Quoted(label) + " (" + Code(result) + ").");
}

// The token of `slot` in use: the one kept while it is alive, else a new one, logged in with
// `pin` when it needs it.
std::shared_ptr<TokenSession> SessionFor(TokenStore& store, TokenModule& module, PKCS11_SLOT& slot,
                                         const std::string& pin) {
  if (const auto kept = store.sessions.find({module.Path(), TokenId(*slot.token)}); kept != store.sessions.end()) {
    if (kept->second->Alive()) return kept->second;
    store.ForgetLocked(*kept->second, false);
  }

  WatchSession watch(module, PKCS11_get_slotid_from_slot(&slot), LabelOf(*slot.token));
  if (!watch.LoggedIn() && slot.token->loginRequired) LogIn(store, module, slot, pin);
  auto session = std::make_shared<TokenSession>(module, slot, watch.Keep(), pin);
  store.sessions[{module.Path(), session->Id()}] = session;
  return session;
}

X509* Duplicate(X509* certificate) {
  X509* copy = X509_dup(certificate);
  if (copy == nullptr) throw Exception("Erro ao criar a chave do CSP.");
  return copy;
}

// The certificate `found` of the token of `session`, with its key and the token's CA certificates
// as its chain.
PCertificado OpenCertificate(const std::shared_ptr<TokenSession>& session, std::span<PKCS11_CERT> certificates,
                             PKCS11_CERT& found) {
  const std::string serial = SerialNumberOf(found.x509);
  PKCS11_KEY* key = PKCS11_find_key(&found);
  ERR_clear_error();
  if (key == nullptr)
    throw Exception("A chave privada do Certificado Digital " + serial + " não está no token " + Quoted(session->Label()) +
                    ".");
  Owned<EVP_PKEY, EVP_PKEY_free> inner(PKCS11_get_private_key(key));
  Owned<EVP_PKEY, EVP_PKEY_free> wrapped(ZemoChaveToken::WrapTokenKey(inner.get(), session));
  if (!wrapped || X509_check_private_key(found.x509, wrapped.get()) != 1) {
    ERR_clear_error();
    throw Exception("A chave privada do token " + Quoted(session->Label()) + " não corresponde ao Certificado Digital " +
                    serial + ".");
  }
  Owned<X509, X509_free> leaf(Duplicate(found.x509));
  std::vector<Owned<X509, X509_free>> chain;
  for (PKCS11_CERT& other : certificates)
    if (&other != &found && other.x509 != nullptr && X509_check_ca(other.x509) > 0) chain.emplace_back(Duplicate(other.x509));
  std::vector<X509*> chainTaken;
  for (auto& c : chain) chainTaken.push_back(c.release());
  return std::make_shared<const TCertificado>(leaf.release(), wrapped.release(), std::move(chainTaken),
                                              session->Module().Path(), session, session);
}

// What walking the tokens of one slot list gave.
struct Walk {
  PCertificado found;
  std::shared_ptr<TokenSession> session;  // of the token it was found on
  bool anyToken = false;  // a token of the label asked for was present
  bool stale = false;     // a token in use was found gone: the slots must be listed anew
};

Walk WalkTokens(TokenStore& store, TokenModule& module, std::span<PKCS11_SLOT> slots, const std::string& label,
                const std::string& wanted, const std::string& pin) {
  Walk walk;
  for (PKCS11_SLOT& slot : slots) {
    // A token not initialised has no certificate, and libp11 would wait for a session on it.
    if (slot.token == nullptr || !slot.token->initialized) continue;
    if (!label.empty() && LabelOf(*slot.token) != label) continue;
    walk.anyToken = true;
    // A token already in use is read through its own slot, whose sessions are logged in.
    PKCS11_SLOT* source = &slot;
    if (const auto kept = store.sessions.find({module.Path(), TokenId(*slot.token)}); kept != store.sessions.end()) {
      if (!kept->second->Alive()) {
        store.ForgetLocked(*kept->second, false);
        walk.stale = true;
        return walk;
      }
      source = &kept->second->Slot();
    }
    PKCS11_CERT* certificates = nullptr;
    unsigned int count = 0;
    if (PKCS11_enumerate_certs(source->token, &certificates, &count) != 0) {
      ERR_clear_error();
      throw Exception("Falha ao ler os certificados do token " + Quoted(LabelOf(*slot.token)) + ".");
    }
    const std::span<PKCS11_CERT> all(certificates, count);
    for (PKCS11_CERT& certificate : all) {
      if (certificate.x509 == nullptr || SerialNumberOf(certificate.x509) != wanted) continue;
      walk.session = SessionFor(store, module, *source, pin);
      walk.found = OpenCertificate(walk.session, all, certificate);
      return walk;
    }
  }
  return walk;
}

}  // namespace

PCertificado FindTokenCertificate(const std::string& module, const std::string& label, std::string_view serial,
                                  const std::string& pin) {
  const std::string wanted = NormalisedSerial(serial);
  TokenStore& store = TheStore();
  std::lock_guard lock(store.mutex);
  const auto cacheKey = std::make_tuple(module, label, wanted);
  if (auto hit = store.certificates.find(cacheKey); hit != store.certificates.end()) {
    if (hit->second.session->Alive()) return hit->second.certificate;
    store.ForgetLocked(*hit->second.session, false);
  }

  TokenModule& loaded = store.Module(module);
  // The latest list first; then, once, a new one when a token in use was found gone or the
  // tokens present changed (a token plugged in after the list was made).
  bool anew = false;
  Walk walk;
  for (int round = 0; round < 2; ++round) {
    walk = WalkTokens(store, loaded, loaded.Slots(anew), label, wanted, pin);
    if (walk.found) {
      store.certificates[cacheKey] = CachedCertificate{walk.found, walk.session};
      return walk.found;
    }
    if (!walk.stale && !loaded.TokensChanged()) break;
    anew = true;
  }
  if (!walk.anyToken) throw Exception(AbsentText(module, label));
  return nullptr;
}

void ClearTokenCache() {
  TokenStore& store = TheStore();
  std::lock_guard lock(store.mutex);
  store.certificates.clear();
}

std::size_t TokenLoginAttempts() { return TheStore().attempts.load(); }

}  // namespace ZemoCertificados

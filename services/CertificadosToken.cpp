// The store speaks to the token maker's PKCS#11 module through the module's own function list,
// with sessions of its own, so that it knows at every moment which sessions it holds and what
// each call answered:
// - A token in use has one session, logged in when it needs it, through which its
//   certificates are read, its keys found and every signature made.
// - A token a lookup reads but does not choose is read through a session closed right after.
// - A session is this process's only while the module says it is open, on its slot, with its
//   token in that slot, and no newer session of ours was given its handle. Modules free the
//   sessions of a card that is pulled out and give the next session, of any token in any reader,
//   the same handle; so a handle that fails that test is dropped without ever being closed,
//   signed through or logged in on again: it may be another token's session now. Every handle
//   this process holds is known, per module library, and no session of ours opens while any
//   call on a held handle is under way, so no handle changes hands within a use.
// - A session of ours whose use failed in a way that could leave an operation open on it is
//   closed at once. So the sessions held stay at one per token in use however often tokens come
//   and go, and a card's session limit is never reached by this process.
// - Every call returns what the module answers; nothing here waits on anything of the token's.
//   A call that finds no session to be had fails with the token's reason.
// - The slots are listed anew at each lookup that is not served from the cache, so a token
//   plugged in later is seen without any list kept.
//
// Locks, always taken in this order: a module path's (its lookups, cache and tokens in use), a
// token's own (every call on its session: a session makes one operation at a time), the module
// library's handles (shared by every use of a held handle, alone while a session opens), and
// last the leaves: the handles held, the refused PINs and the list of paths. A key's use takes
// its token's lock and the handles' alone, never a path's.
#include "services/CertificadosToken.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <utility>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "foundation/Text1252.h"
#include "services/ChaveToken.h"
#include "services/Pkcs11.h"

namespace ZemoCertificados {

namespace {

using ZemoPkcs11::Outcome;
using ZemoPkcs11::OutcomeOf;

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

std::string BlockedPinText(const std::string& label) { return "O PIN do token " + Quoted(label) + " está bloqueado."; }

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

std::string ListFailureText(const std::string& module) { return "Falha ao listar os tokens do módulo PKCS#11: " + module; }

std::string LoginFailureText(const std::string& label, CK_RV result) {
  return "Falha no login do token " + Quoted(label) + " (" + Code(result) + ").";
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
// The sessions a module library has open for this process
// ---------------------------------------------------------------------------------------------

// The handles of one module library (every path that reaches it shares them), with the session
// of ours that holds each. A handle is given to one session of ours at a time: a session that
// opens with a handle another one holds ends that one's claim, since the module could only give
// it out again once that session was gone.
class HandleSpace {
 public:
  // A use of held handles: while any lasts, no session of ours opens, so no held handle changes
  // hands in between. An opening waits for the uses under way and goes before later ones.
  class Use {
   public:
    explicit Use(HandleSpace& space) : lock_(Enter(space)) {}

   private:
    static std::shared_lock<std::shared_mutex> Enter(HandleSpace& space) {
      { std::lock_guard turn(space.turnstile_); }
      return std::shared_lock(space.uses_);
    }
    std::shared_lock<std::shared_mutex> lock_;
  };

  // Opens a session on `slot`; `handle` and the `holder` number that claims it when CKR_OK.
  CK_RV Open(const CK_FUNCTION_LIST& f, CK_SLOT_ID slot, CK_SESSION_HANDLE& handle, std::uint64_t& holder) {
    std::lock_guard turn(turnstile_);
    std::unique_lock alone(uses_);
    const CK_RV result = f.C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &handle);
    if (result != CKR_OK) return result;
    std::lock_guard lock(mutex_);
    holder = ++opened_;
    held_[handle] = holder;
    return CKR_OK;
  }

  // Under a Use: whether `holder` still claims `handle`.
  bool Holds(CK_SESSION_HANDLE handle, std::uint64_t holder) const {
    std::lock_guard lock(mutex_);
    const auto held = held_.find(handle);
    return held != held_.end() && held->second == holder;
  }

  // Under a Use: `holder` gives up its claim on `handle` (the session is closed, or not ours).
  void Release(CK_SESSION_HANDLE handle, std::uint64_t holder) {
    std::lock_guard lock(mutex_);
    if (const auto held = held_.find(handle); held != held_.end() && held->second == holder) held_.erase(held);
  }

 private:
  std::mutex turnstile_;
  std::shared_mutex uses_;
  mutable std::mutex mutex_;
  std::map<CK_SESSION_HANDLE, std::uint64_t> held_;
  std::uint64_t opened_ = 0;
};

// ---------------------------------------------------------------------------------------------
// A module as the settings name it
// ---------------------------------------------------------------------------------------------

std::string LabelOf(const CK_TOKEN_INFO& info) {
  const std::string utf8 = ZemoPkcs11::TokenLabel(info);
  return text1252::FromUtf8(utf8).value_or(utf8);
}

class TokenSession;
using CacheKey = std::pair<std::string, std::string>;  // label asked for, serial

struct CachedCertificate {
  PCertificado certificate;
  std::shared_ptr<TokenSession> session;
};

// The token a certificate was last found on.
struct FoundOn {
  std::string id;
  std::string label;
};

// A module path of the settings: the module it loads, and the lookups made through it.
class TokenModule {
 public:
  explicit TokenModule(std::string path) : path_(std::move(path)) {}
  TokenModule(const TokenModule&) = delete;
  TokenModule& operator=(const TokenModule&) = delete;

  // Held by a lookup through this path from start to end.
  std::mutex mutex;
  // Under `mutex`:
  std::map<std::string, std::shared_ptr<TokenSession>> inUse;  // token id -> its session
  std::map<CacheKey, CachedCertificate> certificates;
  std::map<CacheKey, FoundOn> foundOn;

  // Under `mutex`: loads and starts the module unless done; raises Exception when it cannot.
  void Load();

  const std::string& Path() const { return path_; }
  const ZemoPkcs11::Module& Calls() const { return *module_; }
  const CK_FUNCTION_LIST& Functions() const { return module_->Functions(); }
  HandleSpace& Handles() const { return *handles_; }

  // The token of `slot` as it shows now, when it is the token `id`; none when another token or
  // none is there.
  std::optional<CK_TOKEN_INFO> TokenIn(CK_SLOT_ID slot, const std::string& id) const {
    auto info = module_->TokenInfo(slot);
    if (info && ZemoPkcs11::TokenId(*info) != id) info.reset();
    return info;
  }

  // Whether the token `id` is in any slot of the module now.
  bool Present(const std::string& id) const {
    std::vector<CK_SLOT_ID> slots;
    if (module_->PresentSlots(slots) != CKR_OK) return false;
    return std::any_of(slots.begin(), slots.end(), [&](CK_SLOT_ID slot) { return TokenIn(slot, id).has_value(); });
  }

  // Forgets the token of `session` and every certificate found on it.
  void Drop(const TokenSession& session) {
    std::erase_if(certificates, [&](const auto& entry) { return entry.second.session.get() == &session; });
    std::erase_if(inUse, [&](const auto& entry) { return entry.second.get() == &session; });
  }

 private:
  const std::string path_;
  std::unique_ptr<ZemoPkcs11::Module> module_;
  std::shared_ptr<HandleSpace> handles_;
};

// ---------------------------------------------------------------------------------------------
// A token in use
// ---------------------------------------------------------------------------------------------

// Why a token's session was forgotten.
enum class Ending {
  None,
  Removed,             // it went, or is no longer ours: pulled out, or closed from outside
  ClosedAfterFailure,  // closed by this process after a use that could leave an operation open
};

// A key of a token, as a use of it finds it.
struct KeyPlace {
  CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
  unsigned long login = 0;  // the login it was found in: handles need not outlive one
  bool alwaysAuthenticate = false;
};

// What a session found of a certificate on its token.
struct Found {
  CK_RV lostBy = CKR_OK;  // not CKR_OK: the session was lost with this answer, and is forgotten
  bool matched = false;   // the token holds the certificate
  std::vector<ZemoPkcs11::Certificate> certificates;
  std::size_t match = 0;  // the certificate, once its key is found too
  KeyPlace key;
};

// What became of a PIN the token was to be given.
struct Handed {
  std::string refusal;    // why it was not taken, when the token is there
  CK_RV lostBy = CKR_OK;  // the session went meanwhile (the session is forgotten)
  bool Taken() const { return refusal.empty() && lostBy == CKR_OK; }
};

// A token of a module with a session of ours, logged in when it needs it. The certificates found
// on it hold it, and their keys sign through it. Every member that calls the module takes the
// token's lock and a use of the module's handles; those named ...Held expect both taken.
class TokenSession {
 public:
  TokenSession(TokenModule& module, CK_SLOT_ID slot, const CK_TOKEN_INFO& info, CK_SESSION_HANDLE handle,
               std::uint64_t holder)
      : module_(module),
        slot_(slot),
        id_(ZemoPkcs11::TokenId(info)),
        label_(LabelOf(info)),
        loginRequired_((info.flags & CKF_LOGIN_REQUIRED) != 0),
        pkcs1Only_(!OffersRawRsa(module, slot)),
        handle_(handle),
        holder_(holder) {}
  // A session still ours is closed; one that is not is left to whoever holds its handle now.
  ~TokenSession() {
    if (ending_ != Ending::None) return;
    HandleSpace::Use use(module_.Handles());
    GiveUpHeld(true);
  }
  TokenSession(const TokenSession&) = delete;
  TokenSession& operator=(const TokenSession&) = delete;

  TokenModule& Module() const { return module_; }
  const std::string& Id() const { return id_; }
  const std::string& Label() const { return label_; }
  bool Pkcs1Only() const { return pkcs1Only_; }

  // The certificate whose serial is `wanted` on the token, read through this session, and, when
  // the token holds it, the token logged in with `pin` unless it is already and the certificate's
  // key found, all in one hold of the session. Raises TokenError when the token refuses the login,
  // Exception when the key is not there or not the certificate's.
  Found Find(const std::string& wanted, const std::string& pin) const;

  // For a certificate found before: whether the session is still ours with its token there,
  // logged in (with `pin`, when it had lost its login). Raises TokenError when the token
  // refuses the login.
  bool Confirm(const std::string& pin) const {
    std::lock_guard lock(mutex_);
    HandleSpace::Use use(module_.Handles());
    CK_SESSION_INFO info{};
    if (CheckHeld(&info) != CKR_OK) return false;
    if (loginRequired_ && !ZemoPkcs11::UserLoggedIn(info)) {
      const Handed handed = LogInHeld(pin);
      if (handed.lostBy != CKR_OK) return false;
      if (!handed.refusal.empty()) throw TokenError(handed.refusal);
    }
    return true;
  }

  // Why the session was lost with `result`: its token is not there, or it is and the session
  // alone went.
  std::string GoneText(CK_RV result) const {
    std::lock_guard lock(mutex_);
    return GoneTextHeld(result);
  }

  // The private operation of the key `place` (found again when its login has passed; `x509`
  // and `id` find it) with OpenSSL's `padding`; the length written, or -1 with `failure` set.
  int Sign(KeyPlace& place, const X509* x509, const std::vector<unsigned char>& id, int padding,
           std::span<const unsigned char> from, unsigned char* to, std::size_t room, std::string& failure) const;

 private:
  // Whether the token offers raw RSA (CKM_RSA_X_509), which a TLS 1.3 handshake needs of it. A
  // token that cannot say is taken to offer it.
  static bool OffersRawRsa(const TokenModule& module, CK_SLOT_ID slot) {
    const auto mechanisms = module.Calls().Mechanisms(slot);
    return !mechanisms || std::find(mechanisms->begin(), mechanisms->end(), CKM_RSA_X_509) != mechanisms->end();
  }

  // CKR_OK when the handle is still this session's: no newer session of ours was given it, the
  // module has it open on our slot, and our token is the one in that slot. Fills `state`.
  CK_RV OwnStateHeld(CK_SESSION_INFO& state) const {
    if (!module_.Handles().Holds(handle_, holder_)) return CKR_SESSION_HANDLE_INVALID;
    const CK_RV result = module_.Functions().C_GetSessionInfo(handle_, &state);
    if (result != CKR_OK) return result;
    if (state.slotID != slot_) return CKR_SESSION_HANDLE_INVALID;
    if (!module_.TokenIn(slot_, id_)) return CKR_TOKEN_NOT_PRESENT;
    return CKR_OK;
  }

  // CKR_OK when the session is ours and its token is there; the answer otherwise, the session
  // being then forgotten. Fills `info` when given.
  CK_RV CheckHeld(CK_SESSION_INFO* info) const {
    if (ending_ != Ending::None) return CKR_SESSION_CLOSED;
    CK_SESSION_INFO own{};
    const CK_RV result = OwnStateHeld(info != nullptr ? *info : own);
    if (result != CKR_OK) ForgetHeld(Ending::Removed);
    return result;
  }

  // Ends the session for this process: the token is forgotten, and its keys say why when used.
  // Only a session still ours is closed: a handle that is not may be another token's session now.
  void ForgetHeld(Ending why) const {
    if (ending_ != Ending::None) return;
    ending_ = why;
    GiveUpHeld(why == Ending::ClosedAfterFailure);
  }

  // Gives the handle up, closing the session when `close` asks and it is still ours.
  void GiveUpHeld(bool close) const {
    CK_SESSION_INFO state{};
    if (close && OwnStateHeld(state) == CKR_OK) module_.Functions().C_CloseSession(handle_);
    module_.Handles().Release(handle_, holder_);
  }

  // Forgets the session after a call failed with `result`: gone with its token, or closed when
  // an operation could be left open on it.
  void LoseHeld(CK_RV result) const {
    ForgetHeld(OutcomeOf(result) == Outcome::Gone ? Ending::Removed : Ending::ClosedAfterFailure);
  }

  // Why the session ended: closed by this process after a failure, or gone with its token, or,
  // the token being there, what `present` says.
  std::string EndedTextHeld(std::string present) const {
    if (ending_ == Ending::ClosedAfterFailure) return ClosedAfterFailureText(label_);
    if (!module_.Present(id_)) return AbsentText(module_.Path(), label_);
    return present;
  }

  std::string GoneTextHeld(CK_RV result) const { return EndedTextHeld(SessionLostText(label_, result)); }

  // Why a call on the session failed with `result`. An operation the module may still hold open
  // after an unexplained failure ends with the session.
  std::string FailedCallHeld(CK_RV result) const {
    if (OutcomeOf(result) == Outcome::Mechanism) return MechanismText(label_, result);
    LoseHeld(result);
    return OutcomeOf(result) == Outcome::Gone ? GoneTextHeld(result) : FailureText(label_, result);
  }

  // Whether `pin` may be handed to the token now (`atUse`: asked at a use of the key): a refusal,
  // or the session's loss when the token in its slot is not ours any more.
  Handed WithheldHeld(const std::string& pin, bool atUse) const {
    Handed handed;
    if (pin.empty()) {
      handed.refusal = atUse ? NoPinAtUseText(label_) : EmptyPinText(label_);
      return handed;
    }
    // Read anew each time: a token's own copy of its flags is as old as the call that gave it.
    const auto info = module_.TokenIn(slot_, id_);
    if (!info) {
      ForgetHeld(Ending::Removed);
      handed.lostBy = CKR_TOKEN_NOT_PRESENT;
    } else if (info->flags & CKF_USER_PIN_LOCKED) {
      handed.refusal = BlockedPinText(label_);
    } else if (info->flags & CKF_USER_PIN_FINAL_TRY) {
      handed.refusal = FinalTryText(label_);
    } else if (Refused().Has(id_, pin)) {
      handed.refusal = atUse ? PinAtUseRefusedText(label_) : WrongPinText(label_);
    }
    return handed;
  }

  // Hands `pin` to the token, as the user's login or (`atUse`) as the PIN of the operation
  // started. A PIN the token refused is recorded, so that it is never handed to it again; a
  // blocked PIN records nothing, since no PIN is handed to a blocked token anyway and one
  // unblocked with its maker's tool takes the same PIN again.
  Handed HandPinHeld(const std::string& pin, bool atUse) const {
    Handed handed = WithheldHeld(pin, atUse);
    if (!handed.Taken()) return handed;
    const SecretText secret(text1252::ToUtf8(pin));  // PKCS#11 PINs are UTF-8
    ++PinsHandedOver();
    CK_UTF8CHAR* text = reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(secret.Text().data()));
    const CK_RV result =
        module_.Functions().C_Login(handle_, atUse ? CKU_CONTEXT_SPECIFIC : CKU_USER, text, secret.Text().size());
    // Another login of the process (of another path to the token) may have come first.
    if (result == CKR_OK || (!atUse && result == CKR_USER_ALREADY_LOGGED_IN)) return handed;
    switch (OutcomeOf(result)) {
      case Outcome::WrongPin:
        Refused().Add(id_, pin);
        handed.refusal = atUse ? PinAtUseRefusedText(label_) : WrongPinText(label_);
        break;
      case Outcome::PinBlocked:
        handed.refusal = BlockedPinText(label_);
        break;
      case Outcome::Gone:
        ForgetHeld(Ending::Removed);
        handed.lostBy = result;
        break;
      default:
        handed.refusal = atUse ? FailureText(label_, result) : LoginFailureText(label_, result);
        break;
    }
    return handed;
  }

  Handed LogInHeld(const std::string& pin) const {
    Handed handed = HandPinHeld(pin, false);
    if (handed.Taken()) {
      ++logins_;
      // The Senha that logged the token in answers the PIN asked at each use of its keys.
      pin_.Assign(pin);
    }
    return handed;
  }

  // The private key of `certificate` (whose id is `id`) into `place`: the key under the same id,
  // else the one whose modulus is the certificate's. The module's answer when a call failed.
  // Raises Exception when the token has no such key, or the key under the id is not the
  // certificate's.
  CK_RV FindKeyHeld(const X509* certificate, const std::vector<unsigned char>& id, KeyPlace& place) const;

  TokenModule& module_;
  const CK_SLOT_ID slot_;
  const std::string id_;
  const std::string label_;
  const bool loginRequired_;
  const bool pkcs1Only_;

  mutable std::mutex mutex_;
  const CK_SESSION_HANDLE handle_;
  const std::uint64_t holder_;
  mutable Ending ending_ = Ending::None;
  // The Senha that logged the token in (or of the lookup that first found it logged in): it
  // answers the PIN asked at each use, and logs in again a token that lost its login.
  mutable SecretText pin_;
  mutable unsigned long logins_ = 0;
};

CK_RV TokenSession::FindKeyHeld(const X509* certificate, const std::vector<unsigned char>& id, KeyPlace& place) const {
  const CK_FUNCTION_LIST& f = module_.Functions();
  const std::string serial = SerialNumberOf(certificate);
  const std::vector<unsigned char> modulus = ZemoPkcs11::CertificateModulus(certificate);
  std::vector<CK_OBJECT_HANDLE> keys;
  if (!id.empty())
    if (const CK_RV result = ZemoPkcs11::PrivateKeys(f, handle_, &id, keys); result != CKR_OK) return result;
  if (keys.empty()) {
    std::vector<CK_OBJECT_HANDLE> all;
    if (const CK_RV result = ZemoPkcs11::PrivateKeys(f, handle_, nullptr, all); result != CKR_OK) return result;
    for (CK_OBJECT_HANDLE key : all) {
      std::vector<unsigned char> keyModulus;
      if (const CK_RV result = ZemoPkcs11::KeyModulus(f, handle_, key, keyModulus); result != CKR_OK) return result;
      if (!modulus.empty() && keyModulus == modulus) keys.push_back(key);
    }
    if (keys.empty())
      throw Exception("A chave privada do Certificado Digital " + serial + " não está no token " + Quoted(label_) + ".");
  }
  std::vector<unsigned char> keyModulus;
  if (const CK_RV result = ZemoPkcs11::KeyModulus(f, handle_, keys.front(), keyModulus); result != CKR_OK) return result;
  // A token that does not show the modulus is left to show a wrong key when it signs.
  if (modulus.empty() || (!keyModulus.empty() && keyModulus != modulus))
    throw Exception("A chave privada do token " + Quoted(label_) + " não corresponde ao Certificado Digital " + serial +
                    ".");
  std::optional<std::vector<unsigned char>> always;
  if (const CK_RV result = ZemoPkcs11::AttributeOf(f, handle_, keys.front(), CKA_ALWAYS_AUTHENTICATE, always);
      result != CKR_OK)
    return result;
  place = KeyPlace{keys.front(), logins_, always && always->size() == sizeof(CK_BBOOL) && (*always)[0] != CK_FALSE};
  return CKR_OK;
}

Found TokenSession::Find(const std::string& wanted, const std::string& pin) const {
  std::lock_guard lock(mutex_);
  HandleSpace::Use use(module_.Handles());
  Found found;
  const auto lose = [&](CK_RV result) {
    LoseHeld(result);
    found.lostBy = result;
    return std::move(found);
  };
  if (const CK_RV result = CheckHeld(nullptr); result != CKR_OK) {
    found.lostBy = result;
    return found;
  }
  if (const CK_RV result = ZemoPkcs11::ReadCertificates(module_.Functions(), handle_, found.certificates);
      result != CKR_OK)
    return lose(result);
  const auto match = std::find_if(found.certificates.begin(), found.certificates.end(),
                                  [&](const ZemoPkcs11::Certificate& c) { return SerialNumberOf(c.x509.get()) == wanted; });
  if (match == found.certificates.end()) return found;
  found.matched = true;

  // The token holds the certificate: it is logged in now, with this lookup's Senha when it needs
  // it. Its state is read again, since another program may have logged it in or out meanwhile.
  CK_SESSION_INFO info{};
  if (const CK_RV result = CheckHeld(&info); result != CKR_OK) {
    found.lostBy = result;
    return found;
  }
  if (loginRequired_ && !ZemoPkcs11::UserLoggedIn(info)) {
    const Handed handed = LogInHeld(pin);
    if (handed.lostBy != CKR_OK) {
      found.lostBy = handed.lostBy;
      return found;
    }
    if (!handed.refusal.empty()) throw TokenError(handed.refusal);
  }
  if (pin_.Text().empty()) pin_.Assign(pin);
  if (const CK_RV result = FindKeyHeld(match->x509.get(), match->id, found.key); result != CKR_OK) return lose(result);
  found.match = static_cast<std::size_t>(match - found.certificates.begin());
  return found;
}

int TokenSession::Sign(KeyPlace& place, const X509* x509, const std::vector<unsigned char>& id, int padding,
                       std::span<const unsigned char> from, unsigned char* to, std::size_t room,
                       std::string& failure) const {
  std::lock_guard lock(mutex_);
  HandleSpace::Use use(module_.Handles());
  const auto fail = [&](std::string text) {
    failure = std::move(text);
    return -1;
  };
  // A key found before its session was forgotten stays unusable, even once the token is back and
  // found again by a lookup.
  if (ending_ != Ending::None) return fail(EndedTextHeld(RemovedText(label_)));
  CK_SESSION_INFO info{};
  if (const CK_RV result = CheckHeld(&info); result != CKR_OK) return fail(GoneTextHeld(result));
  // Another program reset the token and its login went while the session stayed: the Senha
  // that logged it in logs it in again, under the same rules as any login.
  if (loginRequired_ && !ZemoPkcs11::UserLoggedIn(info)) {
    const Handed handed = LogInHeld(pin_.Text());
    if (handed.lostBy != CKR_OK) return fail(GoneTextHeld(handed.lostBy));
    if (!handed.refusal.empty()) return fail(handed.refusal);
  }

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
      if (const CK_RV result = FindKeyHeld(x509, id, place); result != CKR_OK) return fail(FailedCallHeld(result));
    } catch (const Exception& e) {
      return fail(e.what());
    }
  }
  // The PIN of a use is checked before the operation starts, so a refusal leaves nothing open.
  if (place.alwaysAuthenticate) {
    const Handed withheld = WithheldHeld(pin_.Text(), true);
    if (withheld.lostBy != CKR_OK) return fail(GoneTextHeld(withheld.lostBy));
    if (!withheld.refusal.empty()) return fail(withheld.refusal);
  }

  const CK_FUNCTION_LIST& f = module_.Functions();
  if (const CK_RV result = f.C_SignInit(handle_, &mechanism, place.handle); result != CKR_OK)
    return fail(FailedCallHeld(result));
  if (place.alwaysAuthenticate) {
    const Handed handed = HandPinHeld(pin_.Text(), true);
    if (handed.lostBy != CKR_OK) return fail(GoneTextHeld(handed.lostBy));
    if (!handed.refusal.empty()) {
      // A refused PIN leaves the operation open; only closing the session ends it for sure.
      ForgetHeld(Ending::ClosedAfterFailure);
      return fail(handed.refusal);
    }
  }
  CK_ULONG length = room;
  const CK_RV result = f.C_Sign(handle_, const_cast<CK_BYTE*>(from.data()), from.size(), to, &length);
  if (result == CKR_OK && length <= room) return static_cast<int>(length);
  return fail(FailedCallHeld(result == CKR_OK ? CKR_GENERAL_ERROR : result));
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

class TokenStore {
 public:
  // The path's entry, made on first use (its module is loaded by its first lookup, under the
  // path's own lock, so that a module slow to start holds up no other path).
  TokenModule& Path(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto& module = modules_[path];
    if (!module) module = std::make_unique<TokenModule>(path);
    return *module;
  }

  // Every path's entry.
  std::vector<TokenModule*> Paths() {
    std::lock_guard lock(mutex_);
    std::vector<TokenModule*> paths;
    for (auto& [path, module] : modules_) paths.push_back(module.get());
    return paths;
  }

  // The handles of the module library whose function list is `functions`, shared by every path
  // that reaches that library.
  std::shared_ptr<HandleSpace> Space(const CK_FUNCTION_LIST* functions) {
    std::lock_guard lock(mutex_);
    auto& space = spaces_[functions];
    if (!space) space = std::make_shared<HandleSpace>();
    return space;
  }

  RefusedPins refused;
  std::atomic<std::size_t> pinsHandedOver{0};

 private:
  std::mutex mutex_;  // a leaf: the paths and libraries known
  std::map<std::string, std::unique_ptr<TokenModule>> modules_;
  std::map<const CK_FUNCTION_LIST*, std::shared_ptr<HandleSpace>> spaces_;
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

void TokenModule::Load() {
  if (module_) return;
  ZemoPkcs11::LoadFailure failure{};
  std::string detail;
  std::unique_ptr<ZemoPkcs11::Module> loaded = ZemoPkcs11::Module::Load(path_, failure, detail);
  if (!loaded) {
    switch (failure) {
      case ZemoPkcs11::LoadFailure::NotLoaded:
        throw Exception("Não foi possível carregar o módulo PKCS#11 (" + detail + ")");
      case ZemoPkcs11::LoadFailure::NotPkcs11:
        throw Exception("O arquivo não é um módulo PKCS#11: " + path_);
      case ZemoPkcs11::LoadFailure::NoFunctions:
        throw Exception("Erro ao preparar o módulo PKCS#11: " + path_);
      case ZemoPkcs11::LoadFailure::NotStarted:
        break;
    }
    throw Exception("Não foi possível iniciar o módulo PKCS#11: " + path_);
  }
  handles_ = TheStore().Space(&loaded->Functions());
  module_ = std::move(loaded);
}

// A new session of ours on the token of `slot`. Raises TokenError, naming the token, when none
// can be had now.
std::shared_ptr<TokenSession> OpenSession(TokenModule& module, CK_SLOT_ID slot, const CK_TOKEN_INFO& info,
                                          const std::string& label) {
  CK_SESSION_HANDLE handle = CK_INVALID_HANDLE;
  std::uint64_t holder = 0;
  const CK_RV result = module.Handles().Open(module.Functions(), slot, handle, holder);
  switch (OutcomeOf(result)) {
    case Outcome::Ok:
      try {
        return std::make_shared<TokenSession>(module, slot, info, handle, holder);
      } catch (...) {
        HandleSpace::Use use(module.Handles());
        module.Functions().C_CloseSession(handle);
        module.Handles().Release(handle, holder);
        throw;
      }
    case Outcome::Gone:
      throw TokenError(AbsentText(module.Path(), label));
    case Outcome::Sessions:
      throw TokenError(SessionsText(label));
    default:
      throw TokenError(FailureText(label, result));
  }
}

// The certificate `found` on the token of `session`, with its key and the token's other CA
// certificates as its chain.
PCertificado OpenCertificate(const std::shared_ptr<TokenSession>& session, Found& found) {
  ZemoPkcs11::Certificate& certificate = found.certificates[found.match];
  auto key = std::make_shared<TokenKey>(session, certificate.x509.get(), certificate.id, found.key);
  Owned<EVP_PKEY, EVP_PKEY_free> wrapped(ZemoChaveToken::WrapTokenKey(certificate.x509.get(), key));
  if (!wrapped)
    throw Exception("A chave privada do token " + Quoted(session->Label()) + " não corresponde ao Certificado Digital " +
                    SerialNumberOf(certificate.x509.get()) + ".");
  std::vector<X509*> chain;
  for (ZemoPkcs11::Certificate& other : found.certificates)
    if (&other != &certificate && X509_check_ca(other.x509.get()) > 0) chain.push_back(other.x509.release());
  return std::make_shared<const TCertificado>(certificate.x509.release(), wrapped.release(), std::move(chain),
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
Walk WalkTokens(TokenModule& module, const std::string& label, const std::string& wanted, const std::string& pin) {
  Walk walk;
  std::vector<CK_SLOT_ID> slots;
  if (module.Calls().PresentSlots(slots) != CKR_OK) throw Exception(ListFailureText(module.Path()));
  for (CK_SLOT_ID slot : slots) {
    const auto info = module.Calls().TokenInfo(slot);
    // A token pulled out since the list was made is not there; one not initialised holds nothing.
    if (!info || !(info->flags & CKF_TOKEN_INITIALIZED)) continue;
    const std::string id = ZemoPkcs11::TokenId(*info);
    const std::string tokenLabel = LabelOf(*info);
    walk.present.push_back(id);
    if (!label.empty() && tokenLabel != label) continue;
    walk.anyToken = true;

    // A token in use is read through its own session; one whose session went, and any other,
    // through a new one, which is closed unless the token holds the certificate.
    std::shared_ptr<TokenSession> session;
    Found found;
    if (const auto kept = module.inUse.find(id); kept != module.inUse.end()) {
      session = kept->second;
      found = session->Find(wanted, pin);
      if (found.lostBy != CKR_OK) {
        module.Drop(*session);
        session = nullptr;
      }
    }
    if (!session) {
      try {
        session = OpenSession(module, slot, *info, tokenLabel);
      } catch (const TokenError& e) {
        if (walk.failure.empty()) walk.failure = e.what();
        continue;
      }
      found = session->Find(wanted, pin);
      if (found.lostBy != CKR_OK) {
        std::string why = OutcomeOf(found.lostBy) == Outcome::Gone ? session->GoneText(found.lostBy)
                          : found.matched                         ? FailureText(tokenLabel, found.lostBy)
                                                                  : ReadFailureText(tokenLabel);
        // Once the token is known to hold the certificate, its failures are the lookup's.
        if (found.matched) throw Exception(why);
        if (walk.failure.empty()) walk.failure = std::move(why);
        continue;
      }
    }
    if (!found.matched) continue;
    module.inUse[id] = session;
    walk.session = session;
    walk.found = OpenCertificate(session, found);
    return walk;
  }
  return walk;
}

}  // namespace

PCertificado FindTokenCertificate(const std::string& path, const std::string& label, std::string_view serial,
                                  const std::string& pin) {
  const std::string wanted = NormalisedSerial(serial);
  TokenModule& module = TheStore().Path(path);
  std::lock_guard lock(module.mutex);
  module.Load();
  const CacheKey cacheKey{label, wanted};
  if (auto hit = module.certificates.find(cacheKey); hit != module.certificates.end()) {
    const CachedCertificate cached = hit->second;
    if (cached.session->Confirm(pin)) return cached.certificate;
    module.Drop(*cached.session);
  }

  const Walk walk = WalkTokens(module, label, wanted, pin);
  if (walk.found) {
    module.certificates[cacheKey] = CachedCertificate{walk.found, walk.session};
    module.foundOn[cacheKey] = FoundOn{walk.session->Id(), walk.session->Label()};
    return walk.found;
  }
  // The token the certificate was last found on, when it is gone, is what the user must hear of,
  // whatever another token of the module did meanwhile.
  if (const auto last = module.foundOn.find(cacheKey); last != module.foundOn.end() &&
      std::find(walk.present.begin(), walk.present.end(), last->second.id) == walk.present.end())
    throw Exception(AbsentText(path, last->second.label));
  if (!walk.failure.empty()) throw Exception(walk.failure);
  if (!walk.anyToken) throw Exception(AbsentText(path, label));
  return nullptr;
}

void ClearTokenCache() {
  for (TokenModule* module : TheStore().Paths()) {
    std::lock_guard lock(module->mutex);
    module->certificates.clear();
  }
}

std::size_t TokenLoginAttempts() { return TheStore().pinsHandedOver.load(); }

}  // namespace ZemoCertificados

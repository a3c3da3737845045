// A PKCS#11 module for the tests that makes the software token's tokens behave as the cards and
// USB tokens of real users do, which the software token alone never does: a card sits in one
// reader at a time and can be pulled out, put back or put into another reader (its sessions and
// its login are gone with it), even at the instant a session opens or a signature starts on it;
// it allows a few sessions at a time; it counts wrong PINs and locks at the third, and may not
// say so in its flags; it may ask for the PIN at each use of its key, offer no raw RSA, or lose
// its login or its sessions while it stays (another program reset it, or another library of the
// process closed its sessions or logged in first). The module hands out session handles of its own, the lowest
// number free, as many real modules do, so a handle of a session gone may come back naming
// another; the software token never reuses one, so tests on it alone never meet that.
//
// Slot ids are readers: each card (a token of the software token, named by the slot the software
// token gives it) has a home reader of the same id. Every call goes to the software token's
// module on the card inside the reader; only what a card does differently is changed here. The
// tests drive it through the ZemoCard_* functions below, which they reach with dlsym on the same
// module the library under test loaded (a process loads a module once).
#include <dlfcn.h>
#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned long kPinTries = 3;
// As many sessions as a common card allows an application at a time.
constexpr unsigned long kSessionLimit = 8;

CK_FUNCTION_LIST* Target() {
  static CK_FUNCTION_LIST* const target = []() -> CK_FUNCTION_LIST* {
    void* library = ::dlopen(ZEMO_SOFTHSM2_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    auto get = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(library, "C_GetFunctionList"));
    CK_FUNCTION_LIST* list = nullptr;
    return get != nullptr && get(&list) == CKR_OK ? list : nullptr;
  }();
  return target;
}

// What a card does that the software token does not. It stays with the card whatever reader the
// card is in.
struct Card {
  explicit Card(CK_SLOT_ID home) : reader(home) {}
  std::optional<CK_SLOT_ID> reader;  // none: pulled out
  // What the sessions of a pulled-out card answer until they go: many real cards say
  // CKR_DEVICE_REMOVED, others that the session is no more.
  CK_RV removedAnswer = CKR_SESSION_HANDLE_INVALID;
  // Modules that keep no record of a card gone end its sessions as it goes, and their handles
  // name the next sessions opened; others keep them, refused, until closed or the card is back.
  bool freeWhenRemoved = false;
  unsigned long sessionLimit = kSessionLimit;
  unsigned long vanishAt = 0;         // pulled out as the n-th C_OpenSession from now opens; 0: never
  unsigned long vanishAtSign = 0;     // pulled out as the n-th C_SignInit from now starts; 0: never
  unsigned long closeAfterCalls = 0;  // its sessions closed from outside after the n-th call on them; 0: never
  bool beatNextLogin = false;         // another login of the process comes first at the next user login
  // Right after the next C_Login on the card, its sessions are closed from outside and another
  // library of the process opens a session on this card, taking the lowest free handle.
  std::optional<CK_SLOT_ID> handOverAtLogin;
  bool showPinFlags = true;           // some cards never say how near the PIN is to its lock
  bool arrivesAtListing = false;      // put into its home reader at the next fill of a slot list
  unsigned long tooSmallListings = 0; // fills of a slot list answered as though more cards came meanwhile
  unsigned long wrongPins = 0;        // in a row; kPinTries locks the PIN
  std::string pinAtEachUse;           // not empty: the key asks for this PIN at each use
  bool rawRsa = true;                 // CKM_RSA_X_509
  bool pss = true;                    // CKM_RSA_PKCS_PSS
  unsigned long userLogins = 0;       // C_Login of the user received
  unsigned long usePins = 0;          // PINs received at a use of the key
};

// A session opened through this module; what it was opened with never changes.
struct Session {
  Session(CK_SESSION_HANDLE target, CK_SLOT_ID card, CK_SLOT_ID reader) : target(target), card(card), reader(reader) {}
  const CK_SESSION_HANDLE target;  // the software token's
  const CK_SLOT_ID card;
  const CK_SLOT_ID reader;         // where the card was when it opened
  bool removed = false;            // its card was pulled out and it stays, refused
  bool signing = false;            // a signature operation is open on it
  bool waitsPin = false;           // that operation waits for the PIN of the use
  bool authorised = false;         // ... and got it
  unsigned long calls = 0;         // calls inside it now
  bool ended = false;              // its handle is free again
  // A card does one thing at a time. Two threads may call on one session (a handle kept by one
  // names the session another opened since), and the software token's session would not survive
  // that: it frees and remakes what an operation holds without a lock of its own.
  std::mutex busy;
};

struct State {
  std::mutex mutex;
  bool started = false;             // C_Initialize answered and no C_Finalize since
  unsigned long listings = 0;       // slot lists filled
  std::map<CK_SLOT_ID, Card> cards;  // made at first need, in its home reader
  std::map<CK_SESSION_HANDLE, std::shared_ptr<Session>> sessions;
};

State& TheState() {
  static State state;
  return state;
}

Card& CardOf(State& state, CK_SLOT_ID slot) { return state.cards.try_emplace(slot, slot).first->second; }

// The card in `reader`, or none when the reader is empty. A slot the software token does not know
// is taken for a reader holding its own card, so that the software token answers for it.
std::optional<CK_SLOT_ID> CardIn(const State& state, CK_SLOT_ID reader) {
  for (const auto& [slot, card] : state.cards)
    if (card.reader == reader) return slot;
  if (state.cards.contains(reader)) return std::nullopt;
  return reader;
}

std::optional<CK_SLOT_ID> CardIn(CK_SLOT_ID reader) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return CardIn(state, reader);
}

std::string Trimmed(const unsigned char* text, std::size_t size) {
  std::string s(reinterpret_cast<const char*>(text), size);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The slot of the token labelled `label` (as the software token shows it), or none.
bool SlotOf(const char* label, CK_SLOT_ID& found) {
  CK_ULONG count = 0;
  if (Target()->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK) return false;
  std::vector<CK_SLOT_ID> slots(count);
  if (Target()->C_GetSlotList(CK_TRUE, slots.data(), &count) != CKR_OK) return false;
  for (CK_ULONG i = 0; i < count; ++i) {
    CK_TOKEN_INFO info{};
    if (Target()->C_GetTokenInfo(slots[i], &info) == CKR_OK && Trimmed(info.label, sizeof info.label) == label) {
      found = slots[i];
      return true;
    }
  }
  return false;
}

// A list of the software token's, read as PKCS#11 lists are: its size, then its items.
template <typename T, typename Call>
CK_RV Read(std::vector<T>& items, Call call) {
  CK_ULONG count = 0;
  CK_RV result = call(nullptr, &count);
  if (result != CKR_OK) return result;
  items.resize(count);
  result = call(items.data(), &count);
  items.resize(count);
  return result;
}

// A list answered as PKCS#11 lists are: its size when no room is given, else the items when
// they fit.
template <typename T>
CK_RV Answer(const std::vector<T>& items, T* list, CK_ULONG* count) {
  const CK_ULONG room = *count;
  *count = items.size();
  if (list == nullptr) return CKR_OK;
  if (room < items.size()) return CKR_BUFFER_TOO_SMALL;
  std::copy(items.begin(), items.end(), list);
  return CKR_OK;
}

// Starts the software token for threads, as a library that signs from several threads does. The
// tests' controls may be the first to start it, and start it directly: starting this module would
// take from the library under test the answer it must meet when something else of the process
// started the module first.
CK_RV StartTarget() {
  CK_C_INITIALIZE_ARGS args{};
  args.flags = CKF_OS_LOCKING_OK;
  const CK_RV result = Target()->C_Initialize(&args);
  return result == CKR_CRYPTOKI_ALREADY_INITIALIZED ? CKR_OK : result;
}

CK_RV Initialize(void* args) {
  // The software token's module is one per process: the controls may have started it already,
  // and it stays started for them when this module is finalized.
  const CK_RV result = Target()->C_Initialize(args);
  if (result != CKR_OK && result != CKR_CRYPTOKI_ALREADY_INITIALIZED) return result;
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  if (state.started) return CKR_CRYPTOKI_ALREADY_INITIALIZED;
  state.started = true;
  return CKR_OK;
}

CK_RV Finalize(void* reserved) {
  if (reserved != nullptr) return CKR_ARGUMENTS_BAD;
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  if (!state.started) return CKR_CRYPTOKI_NOT_INITIALIZED;
  state.started = false;
  return CKR_OK;
}

// Ends the login of the token (the software token keeps one while any session of the process is
// open, whoever opened it).
bool LogOutToken(CK_SLOT_ID slot) {
  CK_SESSION_HANDLE temporary = 0;
  if (Target()->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &temporary) != CKR_OK) return false;
  Target()->C_Logout(temporary);
  Target()->C_CloseSession(temporary);
  return true;
}

// Frees the session's handle. The software token frees what its session holds as it closes it,
// under any call still using it, so a session with calls inside is closed there by the last one
// out; until then those calls go on as on a session about to close.
void EndLocked(State& state, std::map<CK_SESSION_HANDLE, std::shared_ptr<Session>>::iterator it) {
  const std::shared_ptr<Session> session = it->second;
  state.sessions.erase(it);
  session->ended = true;
  if (session->calls == 0) Target()->C_CloseSession(session->target);
}

template <class Which>
void EndSessionsLocked(State& state, Which which) {
  for (auto it = state.sessions.begin(); it != state.sessions.end();) {
    const auto next = std::next(it);
    if (which(*it->second)) EndLocked(state, it);
    it = next;
  }
}

void EndSessionsOfCardLocked(State& state, CK_SLOT_ID slot) {
  EndSessionsLocked(state, [&](const Session& s) { return s.card == slot; });
}

// The card is gone from its reader: its sessions end or answer as a removed card's do, and its
// login goes.
void PullOutLocked(State& state, CK_SLOT_ID slot) {
  Card& card = CardOf(state, slot);
  if (!card.reader) return;
  card.reader.reset();
  if (card.freeWhenRemoved) {
    EndSessionsOfCardLocked(state, slot);
  } else {
    for (auto& [handle, session] : state.sessions)
      if (session->card == slot) session->removed = true;
  }
  LogOutToken(slot);
}

// The card goes into `reader` from wherever it is, and a card already there comes out. What a
// card inserted is to the module starts anew: no session of an earlier insertion stays.
void InsertLocked(State& state, CK_SLOT_ID slot, CK_SLOT_ID reader) {
  if (const auto inside = CardIn(state, reader); inside && *inside != slot) PullOutLocked(state, *inside);
  PullOutLocked(state, slot);
  EndSessionsOfCardLocked(state, slot);
  CardOf(state, slot).reader = reader;
}

// The lowest handle no session of the module holds.
CK_SESSION_HANDLE FreeHandleLocked(const State& state) {
  CK_SESSION_HANDLE free = 1;
  for (const auto& entry : state.sessions) {
    if (entry.first != free) break;
    ++free;
  }
  return free;
}

// A call on a session of this module, from its start to its end: it holds the session so that
// nothing closes the software token's session under it, has the session to itself, and counts as
// a call on the card.
CK_RV OpenSessionLocked(State& state, CK_SLOT_ID reader, CK_FLAGS flags, CK_SESSION_HANDLE* session);

class SessionCall {
 public:
  explicit SessionCall(CK_SESSION_HANDLE handle) {
    {
      State& state = TheState();
      std::lock_guard lock(state.mutex);
      const auto it = state.sessions.find(handle);
      if (it == state.sessions.end()) return;
      session_ = it->second;
      ++session_->calls;
      Card& card = CardOf(state, session_->card);
      closesAll_ = card.closeAfterCalls > 0 && --card.closeAfterCalls == 0;
    }
    busy_ = std::unique_lock(session_->busy);
    // What befell the session while another call had it counts.
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (session_->ended)
      refusal_ = CKR_SESSION_HANDLE_INVALID;
    else if (session_->removed)
      refusal_ = CardOf(state, session_->card).removedAnswer;
  }
  ~SessionCall() {
    if (session_ == nullptr) return;
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (--session_->calls == 0 && session_->ended) Target()->C_CloseSession(session_->target);
    // As another library of the process would, right after this call: nothing of it is cut short.
    if (closesAll_) EndSessionsOfCardLocked(state, session_->card);
    if (handOverTo_) {
      CK_SESSION_HANDLE taken = 0;
      if (const auto reader = CardOf(state, *handOverTo_).reader)
        OpenSessionLocked(state, *reader, CKF_SERIAL_SESSION, &taken);
    }
  }
  SessionCall(const SessionCall&) = delete;
  SessionCall& operator=(const SessionCall&) = delete;

  bool Known() const { return session_ != nullptr; }
  // What the call answers without reaching the card; CKR_OK when it goes on.
  CK_RV Refusal() const { return session_ == nullptr ? CKR_SESSION_HANDLE_INVALID : refusal_; }
  CK_SESSION_HANDLE Handle() const { return session_->target; }
  CK_SLOT_ID CardSlot() const { return session_->card; }
  CK_SLOT_ID Reader() const { return session_->reader; }
  Session& Locked() const { return *session_; }  // under the state's lock
  // Under the state's lock: when the call is over, the card's sessions are closed from outside and
  // another library opens a session on the card `other`.
  void HandOverAfter(CK_SLOT_ID other) {
    closesAll_ = true;
    handOverTo_ = other;
  }

 private:
  std::shared_ptr<Session> session_;
  std::unique_lock<std::mutex> busy_;  // released after the destructor's body, before session_
  CK_RV refusal_ = CKR_OK;
  bool closesAll_ = false;
  std::optional<CK_SLOT_ID> handOverTo_;
};

// Every call on a session goes to the software token's session under it, unless the session's
// card was pulled out.
template <auto Member>
struct Guarded;
template <typename... Args, CK_RV (*CK_FUNCTION_LIST::*Member)(CK_SESSION_HANDLE, Args...)>
struct Guarded<Member> {
  static CK_RV Call(CK_SESSION_HANDLE session, Args... args) {
    const SessionCall call(session);
    if (const CK_RV refusal = call.Refusal(); refusal != CKR_OK) return refusal;
    return (Target()->*Member)(call.Handle(), args...);
  }
};

// The present readers: those that hold a card, a card arriving at this fill included. A card armed
// to arrive makes the fill answer as though it came between the count and the fill.
CK_RV GetSlotList(CK_BBOOL present, CK_SLOT_ID* list, CK_ULONG* count) {
  if (count == nullptr) return CKR_ARGUMENTS_BAD;
  std::vector<CK_SLOT_ID> readers;
  const CK_RV result =
      Read(readers, [](CK_SLOT_ID* l, CK_ULONG* c) { return Target()->C_GetSlotList(CK_FALSE, l, c); });
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  if (list != nullptr) ++state.listings;
  if (result != CKR_OK) return result;
  if (!present) return Answer(readers, list, count);
  bool tooSmall = false;
  if (list != nullptr) {
    std::vector<CK_SLOT_ID> arriving;
    for (auto& [slot, card] : state.cards) {
      if (card.arrivesAtListing && !card.reader) arriving.push_back(slot);
      card.arrivesAtListing = false;
      if (card.tooSmallListings > 0) {
        --card.tooSmallListings;
        tooSmall = true;
      }
    }
    for (const CK_SLOT_ID slot : arriving) InsertLocked(state, slot, slot);
  }
  std::erase_if(readers, [&](CK_SLOT_ID reader) { return !CardIn(state, reader); });
  if (!tooSmall) return Answer(readers, list, count);
  *count = readers.size() + 1;
  return CKR_BUFFER_TOO_SMALL;
}

CK_RV GetSlotInfo(CK_SLOT_ID reader, CK_SLOT_INFO* info) {
  const CK_RV result = Target()->C_GetSlotInfo(reader, info);
  if (result != CKR_OK) return result;
  info->flags |= CKF_REMOVABLE_DEVICE;
  if (CardIn(reader))
    info->flags |= CKF_TOKEN_PRESENT;
  else
    info->flags &= ~CKF_TOKEN_PRESENT;
  return result;
}

CK_RV GetTokenInfo(CK_SLOT_ID reader, CK_TOKEN_INFO* info) {
  const auto slot = CardIn(reader);
  if (!slot) return CKR_TOKEN_NOT_PRESENT;
  const CK_RV result = Target()->C_GetTokenInfo(*slot, info);
  if (result != CKR_OK) return result;
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  const Card& card = CardOf(state, *slot);
  // The card's own count, not the software token's (which marks a wrong PIN until a right one).
  info->flags &= ~(CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_LOCKED);
  if (card.showPinFlags) {
    if (card.wrongPins > 0) info->flags |= CKF_USER_PIN_COUNT_LOW;
    if (card.wrongPins + 1 == kPinTries) info->flags |= CKF_USER_PIN_FINAL_TRY;
    if (card.wrongPins >= kPinTries) info->flags |= CKF_USER_PIN_LOCKED;
  }
  info->ulMaxSessionCount = card.sessionLimit;
  return result;
}

bool Offered(const Card& card, CK_MECHANISM_TYPE mechanism) {
  if (mechanism == CKM_RSA_X_509) return card.rawRsa;
  if (mechanism == CKM_RSA_PKCS_PSS) return card.pss;
  return true;
}

bool Offered(CK_SLOT_ID slot, CK_MECHANISM_TYPE mechanism) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return Offered(CardOf(state, slot), mechanism);
}

CK_RV GetMechanismList(CK_SLOT_ID reader, CK_MECHANISM_TYPE* list, CK_ULONG* count) {
  const auto slot = CardIn(reader);
  if (!slot) return CKR_TOKEN_NOT_PRESENT;
  std::vector<CK_MECHANISM_TYPE> mechanisms;
  const CK_RV result =
      Read(mechanisms, [&](CK_MECHANISM_TYPE* l, CK_ULONG* c) { return Target()->C_GetMechanismList(*slot, l, c); });
  if (result != CKR_OK) return result;
  std::erase_if(mechanisms, [&](CK_MECHANISM_TYPE m) { return !Offered(*slot, m); });
  return Answer(mechanisms, list, count);
}

CK_RV GetMechanismInfo(CK_SLOT_ID reader, CK_MECHANISM_TYPE mechanism, CK_MECHANISM_INFO* info) {
  const auto slot = CardIn(reader);
  if (!slot) return CKR_TOKEN_NOT_PRESENT;
  if (!Offered(*slot, mechanism)) return CKR_MECHANISM_INVALID;
  return Target()->C_GetMechanismInfo(*slot, mechanism, info);
}

CK_RV InitToken(CK_SLOT_ID reader, CK_UTF8CHAR* pin, CK_ULONG size, CK_UTF8CHAR* label) {
  const auto slot = CardIn(reader);
  if (!slot) return CKR_TOKEN_NOT_PRESENT;
  return Target()->C_InitToken(*slot, pin, size, label);
}

CK_RV WaitForSlotEvent(CK_FLAGS, CK_SLOT_ID*, void*) { return CKR_FUNCTION_NOT_SUPPORTED; }

CK_RV OpenSession(CK_SLOT_ID reader, CK_FLAGS flags, void*, CK_NOTIFY, CK_SESSION_HANDLE* session) {
  if (session == nullptr) return CKR_ARGUMENTS_BAD;
  State& state = TheState();
  // Held while the software token opens the session, so that the session limit is exact.
  std::lock_guard lock(state.mutex);
  return OpenSessionLocked(state, reader, flags, session);
}

CK_RV OpenSessionLocked(State& state, CK_SLOT_ID reader, CK_FLAGS flags, CK_SESSION_HANDLE* session) {
  const auto slot = CardIn(state, reader);
  if (!slot) return CKR_TOKEN_NOT_PRESENT;
  Card& card = CardOf(state, *slot);
  if (card.vanishAt > 0 && --card.vanishAt == 0) {
    PullOutLocked(state, *slot);
    return CKR_TOKEN_NOT_PRESENT;
  }
  const auto open = std::count_if(state.sessions.begin(), state.sessions.end(),
                                  [&](const auto& s) { return s.second->card == *slot && !s.second->removed; });
  if (static_cast<unsigned long>(open) >= card.sessionLimit) return CKR_SESSION_COUNT;
  // No notification is asked for: it would name the software token's handle, not this module's.
  CK_SESSION_HANDLE target = 0;
  const CK_RV result = Target()->C_OpenSession(*slot, flags, nullptr, nullptr, &target);
  if (result != CKR_OK) return result;
  *session = FreeHandleLocked(state);
  state.sessions.emplace(*session, std::make_shared<Session>(target, *slot, reader));
  return CKR_OK;
}

CK_RV CloseSession(CK_SESSION_HANDLE session) {
  const SessionCall call(session);
  if (!call.Known()) return CKR_SESSION_HANDLE_INVALID;
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  // Another thread may have ended it meanwhile, and its handle may name a new session already.
  const auto it = state.sessions.find(session);
  if (it == state.sessions.end() || it->second.get() != &call.Locked()) return CKR_SESSION_HANDLE_INVALID;
  EndLocked(state, it);
  return CKR_OK;
}

// The sessions of the reader: those of the card inside and those left from a card pulled out of it.
CK_RV CloseAllSessions(CK_SLOT_ID reader) {
  CK_SLOT_INFO info{};
  if (const CK_RV known = Target()->C_GetSlotInfo(reader, &info); known != CKR_OK) return known;
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  EndSessionsLocked(state, [&](const Session& s) { return s.reader == reader; });
  return CKR_OK;
}

CK_RV GetSessionInfo(CK_SESSION_HANDLE session, CK_SESSION_INFO* info) {
  const SessionCall call(session);
  if (const CK_RV refusal = call.Refusal(); refusal != CKR_OK) return refusal;
  const CK_RV result = Target()->C_GetSessionInfo(call.Handle(), info);
  if (result == CKR_OK) info->slotID = call.Reader();
  return result;
}

CK_RV Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR* pin, CK_ULONG size) {
  SessionCall call(session);
  if (const CK_RV refusal = call.Refusal(); refusal != CKR_OK) return refusal;
  State& state = TheState();
  Card* card = nullptr;
  bool beaten = false;
  {
    std::lock_guard lock(state.mutex);
    card = &CardOf(state, call.CardSlot());
    if (card->handOverAtLogin) call.HandOverAfter(*std::exchange(card->handOverAtLogin, std::nullopt));
    if (user == CKU_USER) ++card->userLogins;
    if (user == CKU_CONTEXT_SPECIFIC) ++card->usePins;
    if (user != CKU_SO && card->wrongPins >= kPinTries) return CKR_PIN_LOCKED;
    if (user == CKU_CONTEXT_SPECIFIC) {
      Session& s = call.Locked();
      if (!s.waitsPin) return CKR_OPERATION_NOT_INITIALIZED;
      if (pin == nullptr || std::string(reinterpret_cast<const char*>(pin), size) != card->pinAtEachUse) {
        ++card->wrongPins;
        return CKR_PIN_INCORRECT;
      }
      card->wrongPins = 0;
      s.authorised = true;
      return CKR_OK;
    }
    beaten = user == CKU_USER && card->beatNextLogin;
    if (beaten) card->beatNextLogin = false;
  }
  // The other login of the process takes the same PIN. One the card refuses is left out: what is
  // played is a login that wins, and the caller's own refused PIN is counted below.
  if (beaten && Target()->C_Login(call.Handle(), CKU_USER, pin, size) == CKR_OK) {
    std::lock_guard lock(state.mutex);
    card->wrongPins = 0;
  }
  const CK_RV result = Target()->C_Login(call.Handle(), user, pin, size);
  std::lock_guard lock(state.mutex);
  if (user == CKU_USER && result == CKR_PIN_INCORRECT) ++card->wrongPins;
  if (user == CKU_USER && result == CKR_OK) card->wrongPins = 0;
  return result;
}

bool IsPrivateKey(CK_SESSION_HANDLE target, CK_OBJECT_HANDLE object) {
  CK_OBJECT_CLASS objectClass = 0;
  CK_ATTRIBUTE attribute{CKA_CLASS, &objectClass, sizeof objectClass};
  return Target()->C_GetAttributeValue(target, object, &attribute, 1) == CKR_OK && objectClass == CKO_PRIVATE_KEY;
}

bool AsksPinAtEachUse(CK_SLOT_ID slot) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return !CardOf(state, slot).pinAtEachUse.empty();
}

CK_RV GetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE* attributes, CK_ULONG count) {
  const SessionCall call(session);
  if (const CK_RV refusal = call.Refusal(); refusal != CKR_OK) return refusal;
  const CK_RV result = Target()->C_GetAttributeValue(call.Handle(), object, attributes, count);
  if (result != CKR_OK || !AsksPinAtEachUse(call.CardSlot()) || !IsPrivateKey(call.Handle(), object)) return result;
  for (CK_ULONG i = 0; i < count; ++i)
    if (attributes[i].type == CKA_ALWAYS_AUTHENTICATE && attributes[i].pValue != nullptr &&
        attributes[i].ulValueLen >= sizeof(CK_BBOOL))
      *static_cast<CK_BBOOL*>(attributes[i].pValue) = CK_TRUE;
  return result;
}

CK_RV SignInit(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key) {
  const SessionCall call(session);
  if (const CK_RV refusal = call.Refusal(); refusal != CKR_OK) return refusal;
  State& state = TheState();
  {
    std::lock_guard lock(state.mutex);
    Card& card = CardOf(state, call.CardSlot());
    if (card.vanishAtSign > 0 && --card.vanishAtSign == 0) {
      PullOutLocked(state, call.CardSlot());
      return CKR_DEVICE_REMOVED;
    }
    if (mechanism != nullptr && !Offered(card, mechanism->mechanism)) return CKR_MECHANISM_INVALID;
  }
  const CK_RV result = Target()->C_SignInit(call.Handle(), mechanism, key);
  if (result == CKR_OK) {
    std::lock_guard lock(state.mutex);
    Session& s = call.Locked();
    s.signing = true;
    s.waitsPin = !CardOf(state, call.CardSlot()).pinAtEachUse.empty();
    s.authorised = false;
  }
  return result;
}

CK_RV Sign(CK_SESSION_HANDLE session, CK_BYTE* data, CK_ULONG size, CK_BYTE* signature, CK_ULONG* signatureSize) {
  const SessionCall call(session);
  if (const CK_RV refusal = call.Refusal(); refusal != CKR_OK) return refusal;
  State& state = TheState();
  bool refused = false;
  {
    std::lock_guard lock(state.mutex);
    refused = call.Locked().waitsPin && !call.Locked().authorised;
  }
  CK_RV result = CKR_OK;
  if (refused) {
    // A signature refused for want of the PIN ends the operation, as a card does.
    std::vector<CK_BYTE> discarded(4096);
    CK_ULONG discardedSize = discarded.size();
    Target()->C_Sign(call.Handle(), data, size, discarded.data(), &discardedSize);
    result = CKR_USER_NOT_LOGGED_IN;
  } else {
    result = Target()->C_Sign(call.Handle(), data, size, signature, signatureSize);
  }
  // Asking for the length, or giving too little room, leaves the operation open, as the standard
  // has it; anything else ends it.
  const bool ended = refused || !((result == CKR_OK && signature == nullptr) || result == CKR_BUFFER_TOO_SMALL);
  if (ended) {
    std::lock_guard lock(state.mutex);
    Session& s = call.Locked();
    s.signing = s.waitsPin = s.authorised = false;
  }
  return result;
}

// The card (the software token's slot) of the token labelled `label`, with the software token
// started; false when there is none.
bool Find(const char* label, CK_SLOT_ID& slot) {
  if (Target() == nullptr || label == nullptr) return false;
  // A test may set a card up before the library under test has started the module.
  return StartTarget() == CKR_OK && SlotOf(label, slot);
}

// The card's state of the token labelled `label`, under the lock; -1 when there is none.
template <class Change>
int WithCard(const char* label, Change change) {
  CK_SLOT_ID slot = 0;
  if (!Find(label, slot)) return -1;
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return change(state, slot, CardOf(state, slot));
}

// Sets one of the card's settings.
template <auto Field, typename Value>
int Set(const char* label, Value value) {
  return WithCard(label, [&](State&, CK_SLOT_ID, Card& card) {
    card.*Field = std::move(value);
    return 0;
  });
}

// How many sessions of the card satisfy `which`.
template <class Which>
int CountSessions(const State& state, CK_SLOT_ID slot, Which which) {
  return static_cast<int>(std::count_if(state.sessions.begin(), state.sessions.end(), [&](const auto& s) {
    return s.second->card == slot && which(*s.second);
  }));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST** list) {
  if (list == nullptr) return CKR_ARGUMENTS_BAD;
  if (Target() == nullptr) return CKR_GENERAL_ERROR;
  static CK_FUNCTION_LIST card = [] {
    // Every function that takes a slot or a session is this module's: the software token's
    // would take a reader for a card and this module's handles for its own.
    CK_FUNCTION_LIST functions = *Target();
    functions.C_Initialize = Initialize;
    functions.C_Finalize = Finalize;
    functions.C_GetFunctionList = C_GetFunctionList;
    functions.C_GetSlotList = GetSlotList;
    functions.C_GetSlotInfo = GetSlotInfo;
    functions.C_GetTokenInfo = GetTokenInfo;
    functions.C_GetMechanismList = GetMechanismList;
    functions.C_GetMechanismInfo = GetMechanismInfo;
    functions.C_InitToken = InitToken;
    functions.C_InitPIN = Guarded<&CK_FUNCTION_LIST::C_InitPIN>::Call;
    functions.C_SetPIN = Guarded<&CK_FUNCTION_LIST::C_SetPIN>::Call;
    functions.C_OpenSession = OpenSession;
    functions.C_CloseSession = CloseSession;
    functions.C_CloseAllSessions = CloseAllSessions;
    functions.C_GetSessionInfo = GetSessionInfo;
    functions.C_GetOperationState = Guarded<&CK_FUNCTION_LIST::C_GetOperationState>::Call;
    functions.C_SetOperationState = Guarded<&CK_FUNCTION_LIST::C_SetOperationState>::Call;
    functions.C_Login = Login;
    functions.C_Logout = Guarded<&CK_FUNCTION_LIST::C_Logout>::Call;
    functions.C_CreateObject = Guarded<&CK_FUNCTION_LIST::C_CreateObject>::Call;
    functions.C_CopyObject = Guarded<&CK_FUNCTION_LIST::C_CopyObject>::Call;
    functions.C_DestroyObject = Guarded<&CK_FUNCTION_LIST::C_DestroyObject>::Call;
    functions.C_GetObjectSize = Guarded<&CK_FUNCTION_LIST::C_GetObjectSize>::Call;
    functions.C_GetAttributeValue = GetAttributeValue;
    functions.C_SetAttributeValue = Guarded<&CK_FUNCTION_LIST::C_SetAttributeValue>::Call;
    functions.C_FindObjectsInit = Guarded<&CK_FUNCTION_LIST::C_FindObjectsInit>::Call;
    functions.C_FindObjects = Guarded<&CK_FUNCTION_LIST::C_FindObjects>::Call;
    functions.C_FindObjectsFinal = Guarded<&CK_FUNCTION_LIST::C_FindObjectsFinal>::Call;
    functions.C_EncryptInit = Guarded<&CK_FUNCTION_LIST::C_EncryptInit>::Call;
    functions.C_Encrypt = Guarded<&CK_FUNCTION_LIST::C_Encrypt>::Call;
    functions.C_EncryptUpdate = Guarded<&CK_FUNCTION_LIST::C_EncryptUpdate>::Call;
    functions.C_EncryptFinal = Guarded<&CK_FUNCTION_LIST::C_EncryptFinal>::Call;
    functions.C_DecryptInit = Guarded<&CK_FUNCTION_LIST::C_DecryptInit>::Call;
    functions.C_Decrypt = Guarded<&CK_FUNCTION_LIST::C_Decrypt>::Call;
    functions.C_DecryptUpdate = Guarded<&CK_FUNCTION_LIST::C_DecryptUpdate>::Call;
    functions.C_DecryptFinal = Guarded<&CK_FUNCTION_LIST::C_DecryptFinal>::Call;
    functions.C_DigestInit = Guarded<&CK_FUNCTION_LIST::C_DigestInit>::Call;
    functions.C_Digest = Guarded<&CK_FUNCTION_LIST::C_Digest>::Call;
    functions.C_DigestUpdate = Guarded<&CK_FUNCTION_LIST::C_DigestUpdate>::Call;
    functions.C_DigestKey = Guarded<&CK_FUNCTION_LIST::C_DigestKey>::Call;
    functions.C_DigestFinal = Guarded<&CK_FUNCTION_LIST::C_DigestFinal>::Call;
    functions.C_SignInit = SignInit;
    functions.C_Sign = Sign;
    functions.C_SignUpdate = Guarded<&CK_FUNCTION_LIST::C_SignUpdate>::Call;
    functions.C_SignFinal = Guarded<&CK_FUNCTION_LIST::C_SignFinal>::Call;
    functions.C_SignRecoverInit = Guarded<&CK_FUNCTION_LIST::C_SignRecoverInit>::Call;
    functions.C_SignRecover = Guarded<&CK_FUNCTION_LIST::C_SignRecover>::Call;
    functions.C_VerifyInit = Guarded<&CK_FUNCTION_LIST::C_VerifyInit>::Call;
    functions.C_Verify = Guarded<&CK_FUNCTION_LIST::C_Verify>::Call;
    functions.C_VerifyUpdate = Guarded<&CK_FUNCTION_LIST::C_VerifyUpdate>::Call;
    functions.C_VerifyFinal = Guarded<&CK_FUNCTION_LIST::C_VerifyFinal>::Call;
    functions.C_VerifyRecoverInit = Guarded<&CK_FUNCTION_LIST::C_VerifyRecoverInit>::Call;
    functions.C_VerifyRecover = Guarded<&CK_FUNCTION_LIST::C_VerifyRecover>::Call;
    functions.C_DigestEncryptUpdate = Guarded<&CK_FUNCTION_LIST::C_DigestEncryptUpdate>::Call;
    functions.C_DecryptDigestUpdate = Guarded<&CK_FUNCTION_LIST::C_DecryptDigestUpdate>::Call;
    functions.C_SignEncryptUpdate = Guarded<&CK_FUNCTION_LIST::C_SignEncryptUpdate>::Call;
    functions.C_DecryptVerifyUpdate = Guarded<&CK_FUNCTION_LIST::C_DecryptVerifyUpdate>::Call;
    functions.C_GenerateKey = Guarded<&CK_FUNCTION_LIST::C_GenerateKey>::Call;
    functions.C_GenerateKeyPair = Guarded<&CK_FUNCTION_LIST::C_GenerateKeyPair>::Call;
    functions.C_WrapKey = Guarded<&CK_FUNCTION_LIST::C_WrapKey>::Call;
    functions.C_UnwrapKey = Guarded<&CK_FUNCTION_LIST::C_UnwrapKey>::Call;
    functions.C_DeriveKey = Guarded<&CK_FUNCTION_LIST::C_DeriveKey>::Call;
    functions.C_SeedRandom = Guarded<&CK_FUNCTION_LIST::C_SeedRandom>::Call;
    functions.C_GenerateRandom = Guarded<&CK_FUNCTION_LIST::C_GenerateRandom>::Call;
    functions.C_GetFunctionStatus = Guarded<&CK_FUNCTION_LIST::C_GetFunctionStatus>::Call;
    functions.C_CancelFunction = Guarded<&CK_FUNCTION_LIST::C_CancelFunction>::Call;
    functions.C_WaitForSlotEvent = WaitForSlotEvent;
    return functions;
  }();
  *list = &card;
  return CKR_OK;
}

// The controls of the tests. Each takes a token's label and returns -1 when no token has it.

// Puts the card into its home reader (`present` 1), pulling out whatever other card is in it, or
// pulls it out of the reader it is in (0): its sessions and its login go with it.
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetPresent(const char* label, int present) {
  return WithCard(label, [&](State& state, CK_SLOT_ID slot, Card& card) {
    card.vanishAt = 0;
    if (!present)
      PullOutLocked(state, slot);
    else if (card.reader != slot)
      InsertLocked(state, slot, slot);
    return 0;
  });
}

// The card leaves wherever it is and goes into the home reader of the token labelled `other`,
// whose card, if inside, comes out.
extern "C" __attribute__((visibility("default"))) int ZemoCard_InsertInto(const char* label, const char* other) {
  CK_SLOT_ID reader = 0;
  if (!Find(other, reader)) return -1;
  return WithCard(label, [&](State& state, CK_SLOT_ID slot, Card&) {
    InsertLocked(state, slot, reader);
    return 0;
  });
}

// Whether the sessions of the card end as it is pulled out, their handles free for the next
// sessions of any card (1), or stay refused until closed or the card is inserted again (0).
extern "C" __attribute__((visibility("default"))) int ZemoCard_FreeSessionsWhenRemoved(const char* label, int on) {
  return Set<&Card::freeWhenRemoved>(label, on != 0);
}

// The token is pulled out as the `count`-th session from now opens on it (0: never), which is
// then refused as a pulled-out token refuses it.
extern "C" __attribute__((visibility("default"))) int ZemoCard_VanishAtOpenSession(const char* label,
                                                                                 unsigned long count) {
  return Set<&Card::vanishAt>(label, count);
}

// The card is pulled out as the `count`-th C_SignInit from now on its sessions is made (0: never),
// which answers CKR_DEVICE_REMOVED.
extern "C" __attribute__((visibility("default"))) int ZemoCard_VanishAtSignInit(const char* label,
                                                                                unsigned long count) {
  return Set<&Card::vanishAtSign>(label, count);
}

// Closes every session of the card as another library of the process closing the sessions of its
// reader would; the card stays.
extern "C" __attribute__((visibility("default"))) int ZemoCard_CloseSessions(const char* label) {
  return WithCard(label, [&](State& state, CK_SLOT_ID slot, Card&) {
    EndSessionsOfCardLocked(state, slot);
    return 0;
  });
}

// As ZemoCard_CloseSessions, once, right after the `count`-th call from now on any session of the
// card, whatever it answers (0: never).
extern "C" __attribute__((visibility("default"))) int ZemoCard_CloseSessionsAfterCalls(const char* label,
                                                                                     unsigned long count) {
  return Set<&Card::closeAfterCalls>(label, count);
}

// The handle of the card's one session that is not a removed card's; 0 when it has none or more.
extern "C" __attribute__((visibility("default"))) int ZemoCard_SessionHandle(const char* label) {
  return WithCard(label, [&](State& state, CK_SLOT_ID slot, Card&) {
    CK_SESSION_HANDLE found = 0;
    int count = 0;
    for (const auto& [handle, session] : state.sessions)
      if (session->card == slot && !session->removed) {
        found = handle;
        ++count;
      }
    return count == 1 ? static_cast<int>(found) : 0;
  });
}

// Opens a read-only session on the card, in the reader it is in, as another library of the
// process would: it counts as the card's and holds its handle. Its handle, or -1.
extern "C" __attribute__((visibility("default"))) int ZemoCard_OpenSession(const char* label) {
  return WithCard(label, [&](State& state, CK_SLOT_ID, Card& card) {
    CK_SESSION_HANDLE session = 0;
    if (!card.reader || OpenSessionLocked(state, *card.reader, CKF_SERIAL_SESSION, &session) != CKR_OK) return -1;
    return static_cast<int>(session);
  });
}

// Closes one session of the card (as one ZemoCard_OpenSession opened): 0, or -1 when the card has
// no session of that handle.
extern "C" __attribute__((visibility("default"))) int ZemoCard_CloseSession(const char* label, unsigned long handle) {
  const int known = WithCard(label, [&](State& state, CK_SLOT_ID slot, Card&) {
    const auto it = state.sessions.find(handle);
    return it != state.sessions.end() && it->second->card == slot ? 0 : -1;
  });
  return known == 0 && CloseSession(handle) == CKR_OK ? 0 : -1;
}

// The next user login on the card is beaten by another login of the process with the same PIN:
// the caller's login then answers CKR_USER_ALREADY_LOGGED_IN, the token logged in.
extern "C" __attribute__((visibility("default"))) int ZemoCard_BeatNextLogin(const char* label) {
  return Set<&Card::beatNextLogin>(label, true);
}

// Right after the next C_Login on the card (whatever it answers), the card's sessions are closed
// from outside and another library of the process opens a session on `otherLabel`'s card, which
// takes the lowest free handle: the one a session of the card had, when it was the lowest.
extern "C" __attribute__((visibility("default"))) int ZemoCard_HandOverAtNextLogin(const char* label,
                                                                                  const char* otherLabel) {
  CK_SLOT_ID other = 0;
  if (!Find(otherLabel, other)) return -1;
  return Set<&Card::handOverAtLogin>(label, std::optional(other));
}

// Whether C_GetTokenInfo says where the card's PIN counter is (COUNT_LOW, FINAL_TRY, LOCKED).
extern "C" __attribute__((visibility("default"))) int ZemoCard_ShowPinFlags(const char* label, int show) {
  return Set<&Card::showPinFlags>(label, show != 0);
}

// The card is pulled out now and put into its home reader between the count and the fill of the
// next list of present slots, as a card plugged in during a listing; that fill and the next
// `listings` - 1 answer CKR_BUFFER_TOO_SMALL with one reader more than are present (0: disarmed).
extern "C" __attribute__((visibility("default"))) int ZemoCard_ArriveDuringSlotList(const char* label,
                                                                                  unsigned long listings) {
  return WithCard(label, [&](State& state, CK_SLOT_ID slot, Card& card) {
    if (listings > 0) PullOutLocked(state, slot);
    card.arrivesAtListing = listings > 0;
    card.tooSmallListings = listings;
    return 0;
  });
}

// How many slot lists the module has filled (calls with room for one) since it was loaded, for
// every card alike.
extern "C" __attribute__((visibility("default"))) int ZemoCard_SlotListings(const char* label) {
  return WithCard(label, [&](State& state, CK_SLOT_ID, Card&) { return static_cast<int>(state.listings); });
}

// Nothing armed on the card any more: no vanishing, no closing after calls, no beaten login, no
// arrival during a listing.
extern "C" __attribute__((visibility("default"))) int ZemoCard_Disarm(const char* label) {
  return WithCard(label, [&](State&, CK_SLOT_ID, Card& card) {
    card.vanishAt = card.vanishAtSign = card.closeAfterCalls = card.tooSmallListings = 0;
    card.beatNextLogin = card.arrivesAtListing = false;
    card.handOverAtLogin.reset();
    return 0;
  });
}

// What the sessions of the token answer once it is pulled out (CKR_SESSION_HANDLE_INVALID, or
// CKR_DEVICE_REMOVED as many cards do).
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetRemovedAnswer(const char* label, unsigned long answer) {
  return Set<&Card::removedAnswer>(label, answer);
}

// How many sessions the token allows at a time.
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetSessionLimit(const char* label, unsigned long limit) {
  return Set<&Card::sessionLimit>(label, limit);
}

// The sessions opened on the token and not closed yet, those of a removed card waiting to be
// closed included.
extern "C" __attribute__((visibility("default"))) int ZemoCard_OpenSessions(const char* label) {
  return WithCard(label, [&](State& state, CK_SLOT_ID slot, Card&) {
    return CountSessions(state, slot, [](const Session&) { return true; });
  });
}

// The sessions of the token with a signature operation open.
extern "C" __attribute__((visibility("default"))) int ZemoCard_OpenOperations(const char* label) {
  return WithCard(label, [&](State& state, CK_SLOT_ID slot, Card&) {
    return CountSessions(state, slot, [](const Session& s) { return s.signing && !s.removed; });
  });
}

// The token loses its login and keeps its sessions, as when another program resets it.
extern "C" __attribute__((visibility("default"))) int ZemoCard_LogOut(const char* label) {
  return WithCard(label, [&](State&, CK_SLOT_ID slot, Card&) { return LogOutToken(slot) ? 0 : -1; });
}

// Sets how many wrong PINs in a row the token has counted (as earlier runs left it).
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetWrongPins(const char* label, unsigned long count) {
  return Set<&Card::wrongPins>(label, count);
}

extern "C" __attribute__((visibility("default"))) int ZemoCard_WrongPins(const char* label) {
  return WithCard(label, [&](State&, CK_SLOT_ID, Card& card) { return static_cast<int>(card.wrongPins); });
}

// With a `pin`, the token's key asks for that PIN at each use (CKA_ALWAYS_AUTHENTICATE); with an
// empty one it does not.
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetPinAtEachUse(const char* label, const char* pin) {
  return Set<&Card::pinAtEachUse>(label, std::string(pin != nullptr ? pin : ""));
}

// Which RSA mechanisms beside PKCS#1 v1.5 the token offers.
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetMechanisms(const char* label, int rawRsa, int pss) {
  return WithCard(label, [&](State&, CK_SLOT_ID, Card& card) {
    card.rawRsa = rawRsa != 0;
    card.pss = pss != 0;
    return 0;
  });
}

// How many user logins, and how many PINs at a use of the key, the token has received.
extern "C" __attribute__((visibility("default"))) int ZemoCard_UserLogins(const char* label) {
  return WithCard(label, [&](State&, CK_SLOT_ID, Card& card) { return static_cast<int>(card.userLogins); });
}

extern "C" __attribute__((visibility("default"))) int ZemoCard_UsePins(const char* label) {
  return WithCard(label, [&](State&, CK_SLOT_ID, Card& card) { return static_cast<int>(card.usePins); });
}

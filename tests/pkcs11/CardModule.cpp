// A PKCS#11 module for the tests that makes the software token's tokens behave as the cards and
// USB tokens of real users do, which the software token alone never does: a token can be pulled
// out and put back (its sessions and its login are gone with it), even at the instant a session
// opens on it; it allows a few sessions at a time; it counts wrong PINs and locks at the third;
// it may ask for the PIN at each use of its key, offer no raw RSA, or lose its login while its
// sessions stay (another program reset it). Every call goes to the software token's module; only
// what a card does differently is changed here. The tests drive it through the ZemoCard_*
// functions below, which they reach with dlsym on the same module the library under test loaded
// (a process loads a module once).
#include <dlfcn.h>
#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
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

// What a card does that the software token does not, per slot.
struct Card {
  bool absent = false;
  // What the sessions of a pulled-out card answer until they are closed: many real cards say
  // CKR_DEVICE_REMOVED, others that the session is no more.
  CK_RV removedAnswer = CKR_SESSION_HANDLE_INVALID;
  unsigned long sessionLimit = kSessionLimit;
  unsigned long vanishAt = 0;    // the card is pulled out as the n-th C_OpenSession from now opens; 0: never
  unsigned long wrongPins = 0;   // in a row; kPinTries locks the PIN
  std::string pinAtEachUse;      // not empty: the key asks for this PIN at each use
  bool rawRsa = true;            // CKM_RSA_X_509
  bool pss = true;               // CKM_RSA_PKCS_PSS
  unsigned long userLogins = 0;  // C_Login of the user received
  unsigned long usePins = 0;     // PINs received at a use of the key
};

// A session opened through this module. A session of a card pulled out stays open in the
// software token until it is closed, so that its handle is not given to another session.
struct Session {
  CK_SLOT_ID slot = 0;
  bool removed = false;     // its card was pulled out
  bool signing = false;     // a signature operation is open on it
  bool waitsPin = false;    // that operation waits for the PIN of the use
  bool authorised = false;  // ... and got it
};

struct State {
  std::mutex mutex;
  std::map<CK_SLOT_ID, Card> cards;
  std::map<CK_SESSION_HANDLE, Session> sessions;
};

State& TheState() {
  static State state;
  return state;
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

// Starts the software token for threads, as a library that signs from several threads does; the
// tests' controls may be the first to start it.
CK_RV StartTarget() {
  CK_C_INITIALIZE_ARGS args{};
  args.flags = CKF_OS_LOCKING_OK;
  const CK_RV result = Target()->C_Initialize(&args);
  return result == CKR_CRYPTOKI_ALREADY_INITIALIZED ? CKR_OK : result;
}

CK_RV Initialize(void* args) {
  // The software token's module is one per process: another context may have started it already
  // and may still use it when this one is done.
  const CK_RV result = Target()->C_Initialize(args);
  return result == CKR_CRYPTOKI_ALREADY_INITIALIZED ? CKR_OK : result;
}

CK_RV Finalize(void*) { return CKR_OK; }

// Ends the login of the token (the software token keeps one while any session of the process is
// open, whoever opened it).
bool LogOutToken(CK_SLOT_ID slot) {
  CK_SESSION_HANDLE temporary = 0;
  if (Target()->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &temporary) != CKR_OK) return false;
  Target()->C_Logout(temporary);
  Target()->C_CloseSession(temporary);
  return true;
}

// The card is gone: its sessions answer as a removed card's do, and its login goes.
void PullOutLocked(State& state, CK_SLOT_ID slot, Card& card) {
  if (card.absent) return;
  card.absent = true;
  for (auto& [handle, session] : state.sessions)
    if (session.slot == slot) session.removed = true;
  LogOutToken(slot);
}

CK_RV GetSlotList(CK_BBOOL present, CK_SLOT_ID* list, CK_ULONG* count) {
  if (!present) return Target()->C_GetSlotList(present, list, count);
  std::vector<CK_SLOT_ID> slots;
  const CK_RV result = Read(slots, [](CK_SLOT_ID* l, CK_ULONG* c) { return Target()->C_GetSlotList(CK_TRUE, l, c); });
  if (result != CKR_OK) return result;
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    std::erase_if(slots, [&](CK_SLOT_ID slot) { return state.cards[slot].absent; });
  }
  return Answer(slots, list, count);
}

bool Absent(CK_SLOT_ID slot) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return state.cards[slot].absent;
}

CK_RV GetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO* info) {
  const CK_RV result = Target()->C_GetSlotInfo(slot, info);
  if (result == CKR_OK) {
    info->flags |= CKF_REMOVABLE_DEVICE;
    if (Absent(slot)) info->flags &= ~CKF_TOKEN_PRESENT;
  }
  return result;
}

CK_RV GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
  if (Absent(slot)) return CKR_TOKEN_NOT_PRESENT;
  const CK_RV result = Target()->C_GetTokenInfo(slot, info);
  if (result != CKR_OK) return result;
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  const Card& card = state.cards[slot];
  if (card.wrongPins > 0) info->flags |= CKF_USER_PIN_COUNT_LOW;
  if (card.wrongPins + 1 == kPinTries) info->flags |= CKF_USER_PIN_FINAL_TRY;
  if (card.wrongPins >= kPinTries) info->flags |= CKF_USER_PIN_LOCKED;
  info->ulMaxSessionCount = card.sessionLimit;
  return result;
}

bool Offered(CK_SLOT_ID slot, CK_MECHANISM_TYPE mechanism) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  const Card& card = state.cards[slot];
  if (mechanism == CKM_RSA_X_509) return card.rawRsa;
  if (mechanism == CKM_RSA_PKCS_PSS) return card.pss;
  return true;
}

CK_RV GetMechanismList(CK_SLOT_ID slot, CK_MECHANISM_TYPE* list, CK_ULONG* count) {
  if (Absent(slot)) return CKR_TOKEN_NOT_PRESENT;
  std::vector<CK_MECHANISM_TYPE> mechanisms;
  const CK_RV result =
      Read(mechanisms, [&](CK_MECHANISM_TYPE* l, CK_ULONG* c) { return Target()->C_GetMechanismList(slot, l, c); });
  if (result != CKR_OK) return result;
  std::erase_if(mechanisms, [&](CK_MECHANISM_TYPE m) { return !Offered(slot, m); });
  return Answer(mechanisms, list, count);
}

CK_RV GetMechanismInfo(CK_SLOT_ID slot, CK_MECHANISM_TYPE mechanism, CK_MECHANISM_INFO* info) {
  if (Absent(slot)) return CKR_TOKEN_NOT_PRESENT;
  if (!Offered(slot, mechanism)) return CKR_MECHANISM_INVALID;
  return Target()->C_GetMechanismInfo(slot, mechanism, info);
}

CK_RV OpenSession(CK_SLOT_ID slot, CK_FLAGS flags, void* application, CK_NOTIFY notify, CK_SESSION_HANDLE* session) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  Card& card = state.cards[slot];
  if (card.absent) return CKR_TOKEN_NOT_PRESENT;
  if (card.vanishAt > 0 && --card.vanishAt == 0) {
    PullOutLocked(state, slot, card);
    return CKR_TOKEN_NOT_PRESENT;
  }
  const auto open = std::count_if(state.sessions.begin(), state.sessions.end(),
                                  [&](const auto& s) { return s.second.slot == slot && !s.second.removed; });
  if (static_cast<unsigned long>(open) >= card.sessionLimit) return CKR_SESSION_COUNT;
  const CK_RV result = Target()->C_OpenSession(slot, flags, application, notify, session);
  if (result == CKR_OK) state.sessions[*session] = Session{slot};
  return result;
}

CK_RV CloseSession(CK_SESSION_HANDLE session) {
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.sessions.erase(session);
  }
  return Target()->C_CloseSession(session);
}

CK_RV CloseAllSessions(CK_SLOT_ID slot) {
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.sessions, [&](const auto& s) { return s.second.slot == slot; });
  }
  return Target()->C_CloseAllSessions(slot);
}

// What a session of a pulled-out card answers; CKR_OK for any other session.
CK_RV RemovedAnswer(CK_SESSION_HANDLE handle) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  const auto session = state.sessions.find(handle);
  if (session == state.sessions.end() || !session->second.removed) return CKR_OK;
  return state.cards[session->second.slot].removedAnswer;
}

// Every call on a session goes to the software token unless the session's card was pulled out.
template <auto Member>
struct Guarded;
template <typename... Args, CK_RV (*CK_FUNCTION_LIST::*Member)(CK_SESSION_HANDLE, Args...)>
struct Guarded<Member> {
  static CK_RV Call(CK_SESSION_HANDLE session, Args... args) {
    if (const CK_RV removed = RemovedAnswer(session); removed != CKR_OK) return removed;
    return (Target()->*Member)(session, args...);
  }
};

// The slot of a session this module opened and its card is in; false for any other.
bool SessionSlot(CK_SESSION_HANDLE session, CK_SLOT_ID& slot) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  const auto it = state.sessions.find(session);
  if (it == state.sessions.end() || it->second.removed) return false;
  slot = it->second.slot;
  return true;
}

CK_RV Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR* pin, CK_ULONG size) {
  if (const CK_RV removed = RemovedAnswer(session); removed != CKR_OK) return removed;
  CK_SLOT_ID slot = 0;
  if (!SessionSlot(session, slot)) return Target()->C_Login(session, user, pin, size);
  State& state = TheState();
  std::unique_lock lock(state.mutex);
  Card& card = state.cards[slot];
  if (user == CKU_USER) ++card.userLogins;
  if (user == CKU_CONTEXT_SPECIFIC) ++card.usePins;
  if (user != CKU_SO && card.wrongPins >= kPinTries) return CKR_PIN_LOCKED;
  if (user == CKU_CONTEXT_SPECIFIC) {
    Session& s = state.sessions[session];
    if (!s.waitsPin) return CKR_OPERATION_NOT_INITIALIZED;
    if (pin == nullptr || std::string(reinterpret_cast<const char*>(pin), size) != card.pinAtEachUse) {
      ++card.wrongPins;
      return CKR_PIN_INCORRECT;
    }
    card.wrongPins = 0;
    s.authorised = true;
    return CKR_OK;
  }
  lock.unlock();
  const CK_RV result = Target()->C_Login(session, user, pin, size);
  lock.lock();
  if (user == CKU_USER && result == CKR_PIN_INCORRECT) ++card.wrongPins;
  if (user == CKU_USER && result == CKR_OK) card.wrongPins = 0;
  return result;
}

bool IsPrivateKey(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object) {
  CK_OBJECT_CLASS objectClass = 0;
  CK_ATTRIBUTE attribute{CKA_CLASS, &objectClass, sizeof objectClass};
  return Target()->C_GetAttributeValue(session, object, &attribute, 1) == CKR_OK && objectClass == CKO_PRIVATE_KEY;
}

bool AsksPinAtEachUse(CK_SLOT_ID slot) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return !state.cards[slot].pinAtEachUse.empty();
}

CK_RV GetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE* attributes, CK_ULONG count) {
  if (const CK_RV removed = RemovedAnswer(session); removed != CKR_OK) return removed;
  const CK_RV result = Target()->C_GetAttributeValue(session, object, attributes, count);
  CK_SLOT_ID slot = 0;
  if (result != CKR_OK || !SessionSlot(session, slot) || !AsksPinAtEachUse(slot) || !IsPrivateKey(session, object))
    return result;
  for (CK_ULONG i = 0; i < count; ++i)
    if (attributes[i].type == CKA_ALWAYS_AUTHENTICATE && attributes[i].pValue != nullptr &&
        attributes[i].ulValueLen >= sizeof(CK_BBOOL))
      *static_cast<CK_BBOOL*>(attributes[i].pValue) = CK_TRUE;
  return result;
}

CK_RV SignInit(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key) {
  if (const CK_RV removed = RemovedAnswer(session); removed != CKR_OK) return removed;
  CK_SLOT_ID slot = 0;
  const bool known = SessionSlot(session, slot);
  if (known && mechanism != nullptr && !Offered(slot, mechanism->mechanism)) return CKR_MECHANISM_INVALID;
  const CK_RV result = Target()->C_SignInit(session, mechanism, key);
  if (result == CKR_OK && known) {
    const bool asks = AsksPinAtEachUse(slot);
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    Session& s = state.sessions[session];
    s.signing = true;
    s.waitsPin = asks;
    s.authorised = false;
  }
  return result;
}

CK_RV Sign(CK_SESSION_HANDLE session, CK_BYTE* data, CK_ULONG size, CK_BYTE* signature, CK_ULONG* signatureSize) {
  if (const CK_RV removed = RemovedAnswer(session); removed != CKR_OK) return removed;
  bool refused = false;
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    const auto s = state.sessions.find(session);
    if (s != state.sessions.end()) refused = s->second.waitsPin && !s->second.authorised;
  }
  CK_RV result = CKR_OK;
  if (refused) {
    // A signature refused for want of the PIN ends the operation, as a card does.
    std::vector<CK_BYTE> discarded(4096);
    CK_ULONG discardedSize = discarded.size();
    Target()->C_Sign(session, data, size, discarded.data(), &discardedSize);
    result = CKR_USER_NOT_LOGGED_IN;
  } else {
    result = Target()->C_Sign(session, data, size, signature, signatureSize);
  }
  // Asking for the length, or giving too little room, leaves the operation open, as the standard
  // has it; anything else ends it.
  const bool ended = refused || !((result == CKR_OK && signature == nullptr) || result == CKR_BUFFER_TOO_SMALL);
  if (ended) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (const auto s = state.sessions.find(session); s != state.sessions.end()) s->second = Session{s->second.slot};
  }
  return result;
}

// The card's state of the token labelled `label`, under the lock; -1 when there is none.
template <class Change>
int WithCard(const char* label, Change change) {
  CK_SLOT_ID slot = 0;
  if (Target() == nullptr || label == nullptr) return -1;
  // A test may set a card up before the library under test has started the module.
  if (StartTarget() != CKR_OK) return -1;
  if (!SlotOf(label, slot)) return -1;
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return change(state, slot, state.cards[slot]);
}

// Sets one of the card's numbers.
template <auto Field>
int SetNumber(const char* label, unsigned long value) {
  return WithCard(label, [&](State&, CK_SLOT_ID, Card& card) {
    card.*Field = value;
    return 0;
  });
}

// How many sessions of the slot satisfy `which`.
template <class Which>
int CountSessions(const State& state, CK_SLOT_ID slot, Which which) {
  return static_cast<int>(std::count_if(state.sessions.begin(), state.sessions.end(), [&](const auto& s) {
    return s.second.slot == slot && which(s.second);
  }));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST** list) {
  if (list == nullptr) return CKR_ARGUMENTS_BAD;
  if (Target() == nullptr) return CKR_GENERAL_ERROR;
  static CK_FUNCTION_LIST card = [] {
    CK_FUNCTION_LIST functions = *Target();
    functions.C_Initialize = Initialize;
    functions.C_Finalize = Finalize;
    functions.C_GetSlotList = GetSlotList;
    functions.C_GetSlotInfo = GetSlotInfo;
    functions.C_GetTokenInfo = GetTokenInfo;
    functions.C_GetMechanismList = GetMechanismList;
    functions.C_GetMechanismInfo = GetMechanismInfo;
    functions.C_OpenSession = OpenSession;
    functions.C_CloseSession = CloseSession;
    functions.C_CloseAllSessions = CloseAllSessions;
    functions.C_GetSessionInfo = Guarded<&CK_FUNCTION_LIST::C_GetSessionInfo>::Call;
    functions.C_Login = Login;
    functions.C_Logout = Guarded<&CK_FUNCTION_LIST::C_Logout>::Call;
    functions.C_GetAttributeValue = GetAttributeValue;
    functions.C_FindObjectsInit = Guarded<&CK_FUNCTION_LIST::C_FindObjectsInit>::Call;
    functions.C_FindObjects = Guarded<&CK_FUNCTION_LIST::C_FindObjects>::Call;
    functions.C_FindObjectsFinal = Guarded<&CK_FUNCTION_LIST::C_FindObjectsFinal>::Call;
    functions.C_SignInit = SignInit;
    functions.C_Sign = Sign;
    functions.C_SignUpdate = Guarded<&CK_FUNCTION_LIST::C_SignUpdate>::Call;
    functions.C_SignFinal = Guarded<&CK_FUNCTION_LIST::C_SignFinal>::Call;
    return functions;
  }();
  *list = &card;
  return CKR_OK;
}

// The controls of the tests. Each takes a token's label and returns -1 when no token has it.

// Pulls the token out (`present` 0), ending its sessions and its login, or puts it back.
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetPresent(const char* label, int present) {
  return WithCard(label, [&](State& state, CK_SLOT_ID slot, Card& card) {
    if (!present) PullOutLocked(state, slot, card);
    card.absent = !present;
    card.vanishAt = 0;
    return 0;
  });
}

// The token is pulled out as the `count`-th session from now opens on it (0: never), which is
// then refused as a pulled-out token refuses it.
extern "C" __attribute__((visibility("default"))) int ZemoCard_VanishAtOpenSession(const char* label,
                                                                                 unsigned long count) {
  return SetNumber<&Card::vanishAt>(label, count);
}

// What the sessions of the token answer once it is pulled out (CKR_SESSION_HANDLE_INVALID, or
// CKR_DEVICE_REMOVED as many cards do).
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetRemovedAnswer(const char* label, unsigned long answer) {
  return SetNumber<&Card::removedAnswer>(label, answer);
}

// How many sessions the token allows at a time.
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetSessionLimit(const char* label, unsigned long limit) {
  return SetNumber<&Card::sessionLimit>(label, limit);
}

// The sessions opened on the token and not closed yet, those of its earlier insertions included.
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
  return SetNumber<&Card::wrongPins>(label, count);
}

extern "C" __attribute__((visibility("default"))) int ZemoCard_WrongPins(const char* label) {
  return WithCard(label, [&](State&, CK_SLOT_ID, Card& card) { return static_cast<int>(card.wrongPins); });
}

// With a `pin`, the token's key asks for that PIN at each use (CKA_ALWAYS_AUTHENTICATE); with an
// empty one it does not.
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetPinAtEachUse(const char* label, const char* pin) {
  return WithCard(label, [&](State&, CK_SLOT_ID, Card& card) {
    card.pinAtEachUse = pin != nullptr ? pin : "";
    return 0;
  });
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

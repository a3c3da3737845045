// A PKCS#11 module for the tests that makes the software token's tokens behave as the cards and
// USB tokens of real users do, which the software token alone never does: a token can be pulled
// out and put back (its sessions and its login are gone with it), it counts wrong PINs and locks
// at the third, it may ask for the PIN at each use of its key, and it may offer no raw RSA.
// Every call goes to the software token's module; only what a card does differently is changed
// here. The tests drive it through the ZemoCard_* functions below, which they reach with dlsym on
// the same module the library under test loaded (a process loads a module once).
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
  unsigned long wrongPins = 0;   // in a row; kPinTries locks the PIN
  std::string pinAtEachUse;      // not empty: the key asks for this PIN at each use
  bool rawRsa = true;            // CKM_RSA_X_509
  bool pss = true;               // CKM_RSA_PKCS_PSS
  unsigned long userLogins = 0;  // C_Login of the user received
  unsigned long usePins = 0;     // PINs received at a use of the key
};

// A session whose signing waits for the PIN of that use.
struct PendingUse {
  bool authorised = false;
};

struct State {
  std::mutex mutex;
  std::map<CK_SLOT_ID, Card> cards;
  std::map<CK_SESSION_HANDLE, CK_SLOT_ID> sessions;
  std::map<CK_SESSION_HANDLE, PendingUse> pending;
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

CK_RV Initialize(void* args) {
  // The software token's module is one per process: another context may have started it already
  // and may still use it when this one is done.
  const CK_RV result = Target()->C_Initialize(args);
  return result == CKR_CRYPTOKI_ALREADY_INITIALIZED ? CKR_OK : result;
}

CK_RV Finalize(void*) { return CKR_OK; }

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
  const unsigned long wrong = state.cards[slot].wrongPins;
  if (wrong > 0) info->flags |= CKF_USER_PIN_COUNT_LOW;
  if (wrong + 1 == kPinTries) info->flags |= CKF_USER_PIN_FINAL_TRY;
  if (wrong >= kPinTries) info->flags |= CKF_USER_PIN_LOCKED;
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
  if (Absent(slot)) return CKR_TOKEN_NOT_PRESENT;
  const CK_RV result = Target()->C_OpenSession(slot, flags, application, notify, session);
  if (result == CKR_OK) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.sessions[*session] = slot;
  }
  return result;
}

CK_RV CloseSession(CK_SESSION_HANDLE session) {
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.sessions.erase(session);
    state.pending.erase(session);
  }
  return Target()->C_CloseSession(session);
}

void ForgetSessionsOf(State& state, CK_SLOT_ID slot) {
  for (auto it = state.sessions.begin(); it != state.sessions.end();) {
    if (it->second != slot) {
      ++it;
      continue;
    }
    state.pending.erase(it->first);
    it = state.sessions.erase(it);
  }
}

CK_RV CloseAllSessions(CK_SLOT_ID slot) {
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    ForgetSessionsOf(state, slot);
  }
  return Target()->C_CloseAllSessions(slot);
}

// The slot of a session this module opened; false for one it does not know (closed, or opened
// before the token was pulled out).
bool SessionSlot(CK_SESSION_HANDLE session, CK_SLOT_ID& slot) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  const auto it = state.sessions.find(session);
  if (it == state.sessions.end()) return false;
  slot = it->second;
  return true;
}

CK_RV Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR* pin, CK_ULONG size) {
  CK_SLOT_ID slot = 0;
  if (!SessionSlot(session, slot)) return Target()->C_Login(session, user, pin, size);
  State& state = TheState();
  std::unique_lock lock(state.mutex);
  Card& card = state.cards[slot];
  if (user == CKU_USER) ++card.userLogins;
  if (user == CKU_CONTEXT_SPECIFIC) ++card.usePins;
  if (user != CKU_SO && card.wrongPins >= kPinTries) return CKR_PIN_LOCKED;
  if (user == CKU_CONTEXT_SPECIFIC) {
    const auto pending = state.pending.find(session);
    if (pending == state.pending.end()) return CKR_OPERATION_NOT_INITIALIZED;
    if (pin == nullptr || std::string(reinterpret_cast<const char*>(pin), size) != card.pinAtEachUse) {
      ++card.wrongPins;
      return CKR_PIN_INCORRECT;
    }
    card.wrongPins = 0;
    pending->second.authorised = true;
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
  CK_SLOT_ID slot = 0;
  const bool known = SessionSlot(session, slot);
  if (known && mechanism != nullptr && !Offered(slot, mechanism->mechanism)) return CKR_MECHANISM_INVALID;
  const CK_RV result = Target()->C_SignInit(session, mechanism, key);
  if (result == CKR_OK && known && AsksPinAtEachUse(slot)) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.pending[session] = PendingUse{};
  }
  return result;
}

CK_RV Sign(CK_SESSION_HANDLE session, CK_BYTE* data, CK_ULONG size, CK_BYTE* signature, CK_ULONG* signatureSize) {
  bool refused = false;
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    const auto pending = state.pending.find(session);
    if (pending != state.pending.end()) {
      refused = !pending->second.authorised;
      // Asking for the length leaves the operation open, as the standard has it.
      if (refused || signature != nullptr) state.pending.erase(pending);
    }
  }
  if (!refused) return Target()->C_Sign(session, data, size, signature, signatureSize);
  // A signature refused for want of the PIN ends the operation, as a card does.
  std::vector<CK_BYTE> discarded(4096);
  CK_ULONG discardedSize = discarded.size();
  Target()->C_Sign(session, data, size, discarded.data(), &discardedSize);
  return CKR_USER_NOT_LOGGED_IN;
}

// The card's state of the token labelled `label`, under the lock; null when there is none.
template <class Change>
int WithCard(const char* label, Change change) {
  CK_SLOT_ID slot = 0;
  if (Target() == nullptr || label == nullptr) return -1;
  // A test may set a card up before the library under test has started the module.
  const CK_RV started = Target()->C_Initialize(nullptr);
  if (started != CKR_OK && started != CKR_CRYPTOKI_ALREADY_INITIALIZED) return -1;
  if (!SlotOf(label, slot)) return -1;
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return change(state, slot, state.cards[slot]);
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
    functions.C_Login = Login;
    functions.C_GetAttributeValue = GetAttributeValue;
    functions.C_SignInit = SignInit;
    functions.C_Sign = Sign;
    return functions;
  }();
  *list = &card;
  return CKR_OK;
}

// The controls of the tests. Each takes a token's label and returns -1 when no token has it.

// Pulls the token out (`present` 0), closing its sessions and its login, or puts it back.
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetPresent(const char* label, int present) {
  return WithCard(label, [&](State& state, CK_SLOT_ID slot, Card& card) {
    if (!present && !card.absent) {
      ForgetSessionsOf(state, slot);
      Target()->C_CloseAllSessions(slot);
    }
    card.absent = !present;
    return 0;
  });
}

// Sets how many wrong PINs in a row the token has counted (as earlier runs left it).
extern "C" __attribute__((visibility("default"))) int ZemoCard_SetWrongPins(const char* label, unsigned long count) {
  return WithCard(label, [&](State&, CK_SLOT_ID, Card& card) {
    card.wrongPins = count;
    return 0;
  });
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

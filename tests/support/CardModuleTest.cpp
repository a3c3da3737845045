// The card module (tests/pkcs11) driven through its own function list, as a library drives it:
// the token tests trust it to play what real cards and their modules do, so what it plays is
// checked here against the standard's calls alone. It uses the three reader tokens and leaves
// them as TestCard makes them, with no session open.
#include <dlfcn.h>
#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/SoftToken.h"

namespace {

using namespace zemotest;

// Calls `Member` on a session with every other argument zero or null.
template <auto Member>
struct OnSession;
template <typename... Args, CK_RV (*CK_FUNCTION_LIST::*Member)(CK_SESSION_HANDLE, Args...)>
struct OnSession<Member> {
  static CK_RV Call(CK_FUNCTION_LIST* functions, CK_SESSION_HANDLE session) {
    return (functions->*Member)(session, Args{}...);
  }
};

CK_FUNCTION_LIST* FunctionsOf(const char* path) {
  void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  auto get = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(library, "C_GetFunctionList"));
  CK_FUNCTION_LIST* functions = nullptr;
  return get != nullptr && get(&functions) == CKR_OK ? functions : nullptr;
}

std::string Trimmed(const unsigned char* text, std::size_t size) {
  std::string s(reinterpret_cast<const char*>(text), size);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class CardModuleTest : public ::testing::Test {
 protected:
  // The readers' cards: A, B and C, A's PIN told apart from the others'.
  enum { A, B, C, kCards };

  void SetUp() override {
    const SoftToken& token = GetSoftToken();  // before the module starts the software token
    p11_ = CardModuleFunctions();
    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    const CK_RV started = p11_->C_Initialize(&args);
    ASSERT_TRUE(started == CKR_OK || started == CKR_CRYPTOKI_ALREADY_INITIALIZED) << started;
    labels_ = {token.readerALabel, token.readerBLabel, token.readerCLabel};
    pins_ = {token.otherPin, token.pin, token.pin};
    // The token tests' sessions on these cards (a library of the same process) are closed first.
    for (const std::string& label : labels_) cards_.emplace_back(label).CloseSessions();
    for (int card = A; card < kCards; ++card) {
      const std::vector<CK_SLOT_ID> present = Readers(CK_TRUE);
      const auto home = std::find_if(present.begin(), present.end(),
                                     [&](CK_SLOT_ID reader) { return LabelIn(reader) == labels_[card]; });
      ASSERT_NE(home, present.end()) << labels_[card];
      home_[card] = *home;
    }
  }

  // Whatever a test left open is closed, and the cards are put in their plain state.
  void TearDown() override {
    for (TestCard& card : cards_) {
      card.CloseSessions();
      TestCard plain(card.Label());
      EXPECT_EQ(plain.OpenSessions(), 0);
    }
  }

  std::vector<CK_SLOT_ID> Readers(CK_BBOOL present) const {
    CK_ULONG count = 0;
    EXPECT_EQ(p11_->C_GetSlotList(present, nullptr, &count), CKR_OK);
    std::vector<CK_SLOT_ID> readers(count);
    EXPECT_EQ(p11_->C_GetSlotList(present, readers.data(), &count), CKR_OK);
    readers.resize(count);
    return readers;
  }

  bool Lists(CK_BBOOL present, CK_SLOT_ID reader) const {
    const std::vector<CK_SLOT_ID> readers = Readers(present);
    return std::find(readers.begin(), readers.end(), reader) != readers.end();
  }

  // The label of the card in `reader`; "" when there is none.
  std::string LabelIn(CK_SLOT_ID reader) const {
    CK_TOKEN_INFO info{};
    if (p11_->C_GetTokenInfo(reader, &info) != CKR_OK) return "";
    return Trimmed(info.label, sizeof info.label);
  }

  bool Present(CK_SLOT_ID reader) const {
    CK_SLOT_INFO info{};
    EXPECT_EQ(p11_->C_GetSlotInfo(reader, &info), CKR_OK);
    EXPECT_TRUE(info.flags & CKF_REMOVABLE_DEVICE);
    return (info.flags & CKF_TOKEN_PRESENT) != 0;
  }

  CK_SESSION_HANDLE Open(CK_SLOT_ID reader) const {
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    EXPECT_EQ(p11_->C_OpenSession(reader, CKF_SERIAL_SESSION, nullptr, nullptr, &session), CKR_OK);
    return session;
  }

  CK_RV Info(CK_SESSION_HANDLE session, CK_SESSION_INFO& info) const { return p11_->C_GetSessionInfo(session, &info); }

  CK_RV Probe(CK_SESSION_HANDLE session) const {
    CK_SESSION_INFO info{};
    return Info(session, info);
  }

  CK_RV Login(CK_SESSION_HANDLE session, const std::string& pin) const {
    std::string bytes = pin;
    return p11_->C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR*>(bytes.data()), bytes.size());
  }

  // Whether the session's token is logged in, as the software token under the session says.
  bool LoggedIn(CK_SESSION_HANDLE session) const {
    CK_SESSION_INFO info{};
    EXPECT_EQ(Info(session, info), CKR_OK);
    return info.state == CKS_RO_USER_FUNCTIONS;
  }

  // The private key of the card the logged-in session is on.
  CK_OBJECT_HANDLE Key(CK_SESSION_HANDLE session) const {
    CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
    CK_ATTRIBUTE search{CKA_CLASS, &keyClass, sizeof keyClass};
    CK_OBJECT_HANDLE key = CK_INVALID_HANDLE;
    CK_ULONG found = 0;
    EXPECT_EQ(p11_->C_FindObjectsInit(session, &search, 1), CKR_OK);
    EXPECT_EQ(p11_->C_FindObjects(session, &key, 1, &found), CKR_OK);
    EXPECT_EQ(p11_->C_FindObjectsFinal(session), CKR_OK);
    EXPECT_EQ(found, 1u);
    return key;
  }

  CK_FUNCTION_LIST* p11_ = nullptr;
  std::vector<std::string> labels_;
  std::vector<std::string> pins_;
  std::vector<TestCard> cards_;
  CK_SLOT_ID home_[kCards] = {};
};

// Each handle is the lowest number no session of the module holds, whatever card it was on, and
// each reaches the software token's session under it.
TEST_F(CardModuleTest, HandlesAreTheLowestFreeNumbersAndEachReachesItsOwnSession) {
  // A handle named again is the one the step expects back; a new one is above all seen so far
  // (the numbers below were held already, by this test or by sessions it does not know).
  const struct {
    const char* name;
    int card;          // -1: the step closes `name`
    const char* back;  // the freed handle the step gets back; nullptr: a new one
  } steps[] = {
      {"a1", A, nullptr}, {"a2", A, nullptr}, {"b1", B, nullptr}, {"a1", -1, nullptr}, {"b2", B, "a1"},
      {"a2", -1, nullptr}, {"b1", -1, nullptr}, {"c1", C, "a2"}, {"c2", C, "b1"}, {"a3", A, nullptr},
  };
  std::map<std::string, CK_SESSION_HANDLE> handles;
  std::map<std::string, int> cardOf;
  CK_SESSION_HANDLE highest = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.card < 0) {
      EXPECT_EQ(p11_->C_CloseSession(handles[step.name]), CKR_OK);
      cardOf.erase(step.name);
      continue;
    }
    const CK_SESSION_HANDLE handle = Open(home_[step.card]);
    if (step.back != nullptr) {
      EXPECT_EQ(handle, handles[step.back]);
    } else {
      EXPECT_GT(handle, highest);
      highest = handle;
    }
    handles[step.name] = handle;
    cardOf[step.name] = step.card;
  }
  int held[kCards] = {};
  for (const auto& [name, card] : cardOf) ++held[card];
  for (int card = A; card < kCards; ++card) EXPECT_EQ(cards_[card].OpenSessions(), held[card]);

  // A's PIN fails on B through the handle that was A's; A logs in through another: A's sessions,
  // and no other, are logged in.
  EXPECT_EQ(Login(handles["b2"], pins_[A]), CKR_PIN_INCORRECT);
  EXPECT_EQ(Login(handles["a3"], pins_[A]), CKR_OK);
  for (const auto& [name, card] : cardOf) {
    SCOPED_TRACE(name);
    CK_SESSION_INFO info{};
    ASSERT_EQ(Info(handles[name], info), CKR_OK);
    EXPECT_EQ(info.slotID, home_[card]);
    EXPECT_EQ(info.state, card == A ? CKS_RO_USER_FUNCTIONS : CKS_RO_PUBLIC_SESSION);
  }
  EXPECT_EQ(cards_[A].WrongPins(), 0);
  EXPECT_EQ(cards_[B].WrongPins(), 1);
}

// Every function that takes a session answers for the module's handles, never the software
// token's: a removed card's session gets its removed answer, and a number the module does not
// hold is invalid even while the software token has a session of that number.
TEST_F(CardModuleTest, EveryCallOnASessionAnswersForTheModulesHandle) {
  const struct {
    const char* name;
    CK_RV (*call)(CK_FUNCTION_LIST*, CK_SESSION_HANDLE);
  } calls[] = {
      {"C_InitPIN", OnSession<&CK_FUNCTION_LIST::C_InitPIN>::Call},
      {"C_SetPIN", OnSession<&CK_FUNCTION_LIST::C_SetPIN>::Call},
      {"C_GetSessionInfo", OnSession<&CK_FUNCTION_LIST::C_GetSessionInfo>::Call},
      {"C_GetOperationState", OnSession<&CK_FUNCTION_LIST::C_GetOperationState>::Call},
      {"C_SetOperationState", OnSession<&CK_FUNCTION_LIST::C_SetOperationState>::Call},
      {"C_Login", OnSession<&CK_FUNCTION_LIST::C_Login>::Call},
      {"C_Logout", OnSession<&CK_FUNCTION_LIST::C_Logout>::Call},
      {"C_CreateObject", OnSession<&CK_FUNCTION_LIST::C_CreateObject>::Call},
      {"C_CopyObject", OnSession<&CK_FUNCTION_LIST::C_CopyObject>::Call},
      {"C_DestroyObject", OnSession<&CK_FUNCTION_LIST::C_DestroyObject>::Call},
      {"C_GetObjectSize", OnSession<&CK_FUNCTION_LIST::C_GetObjectSize>::Call},
      {"C_GetAttributeValue", OnSession<&CK_FUNCTION_LIST::C_GetAttributeValue>::Call},
      {"C_SetAttributeValue", OnSession<&CK_FUNCTION_LIST::C_SetAttributeValue>::Call},
      {"C_FindObjectsInit", OnSession<&CK_FUNCTION_LIST::C_FindObjectsInit>::Call},
      {"C_FindObjects", OnSession<&CK_FUNCTION_LIST::C_FindObjects>::Call},
      {"C_FindObjectsFinal", OnSession<&CK_FUNCTION_LIST::C_FindObjectsFinal>::Call},
      {"C_EncryptInit", OnSession<&CK_FUNCTION_LIST::C_EncryptInit>::Call},
      {"C_Encrypt", OnSession<&CK_FUNCTION_LIST::C_Encrypt>::Call},
      {"C_EncryptUpdate", OnSession<&CK_FUNCTION_LIST::C_EncryptUpdate>::Call},
      {"C_EncryptFinal", OnSession<&CK_FUNCTION_LIST::C_EncryptFinal>::Call},
      {"C_DecryptInit", OnSession<&CK_FUNCTION_LIST::C_DecryptInit>::Call},
      {"C_Decrypt", OnSession<&CK_FUNCTION_LIST::C_Decrypt>::Call},
      {"C_DecryptUpdate", OnSession<&CK_FUNCTION_LIST::C_DecryptUpdate>::Call},
      {"C_DecryptFinal", OnSession<&CK_FUNCTION_LIST::C_DecryptFinal>::Call},
      {"C_DigestInit", OnSession<&CK_FUNCTION_LIST::C_DigestInit>::Call},
      {"C_Digest", OnSession<&CK_FUNCTION_LIST::C_Digest>::Call},
      {"C_DigestUpdate", OnSession<&CK_FUNCTION_LIST::C_DigestUpdate>::Call},
      {"C_DigestKey", OnSession<&CK_FUNCTION_LIST::C_DigestKey>::Call},
      {"C_DigestFinal", OnSession<&CK_FUNCTION_LIST::C_DigestFinal>::Call},
      {"C_SignInit", OnSession<&CK_FUNCTION_LIST::C_SignInit>::Call},
      {"C_Sign", OnSession<&CK_FUNCTION_LIST::C_Sign>::Call},
      {"C_SignUpdate", OnSession<&CK_FUNCTION_LIST::C_SignUpdate>::Call},
      {"C_SignFinal", OnSession<&CK_FUNCTION_LIST::C_SignFinal>::Call},
      {"C_SignRecoverInit", OnSession<&CK_FUNCTION_LIST::C_SignRecoverInit>::Call},
      {"C_SignRecover", OnSession<&CK_FUNCTION_LIST::C_SignRecover>::Call},
      {"C_VerifyInit", OnSession<&CK_FUNCTION_LIST::C_VerifyInit>::Call},
      {"C_Verify", OnSession<&CK_FUNCTION_LIST::C_Verify>::Call},
      {"C_VerifyUpdate", OnSession<&CK_FUNCTION_LIST::C_VerifyUpdate>::Call},
      {"C_VerifyFinal", OnSession<&CK_FUNCTION_LIST::C_VerifyFinal>::Call},
      {"C_VerifyRecoverInit", OnSession<&CK_FUNCTION_LIST::C_VerifyRecoverInit>::Call},
      {"C_VerifyRecover", OnSession<&CK_FUNCTION_LIST::C_VerifyRecover>::Call},
      {"C_DigestEncryptUpdate", OnSession<&CK_FUNCTION_LIST::C_DigestEncryptUpdate>::Call},
      {"C_DecryptDigestUpdate", OnSession<&CK_FUNCTION_LIST::C_DecryptDigestUpdate>::Call},
      {"C_SignEncryptUpdate", OnSession<&CK_FUNCTION_LIST::C_SignEncryptUpdate>::Call},
      {"C_DecryptVerifyUpdate", OnSession<&CK_FUNCTION_LIST::C_DecryptVerifyUpdate>::Call},
      {"C_GenerateKey", OnSession<&CK_FUNCTION_LIST::C_GenerateKey>::Call},
      {"C_GenerateKeyPair", OnSession<&CK_FUNCTION_LIST::C_GenerateKeyPair>::Call},
      {"C_WrapKey", OnSession<&CK_FUNCTION_LIST::C_WrapKey>::Call},
      {"C_UnwrapKey", OnSession<&CK_FUNCTION_LIST::C_UnwrapKey>::Call},
      {"C_DeriveKey", OnSession<&CK_FUNCTION_LIST::C_DeriveKey>::Call},
      {"C_SeedRandom", OnSession<&CK_FUNCTION_LIST::C_SeedRandom>::Call},
      {"C_GenerateRandom", OnSession<&CK_FUNCTION_LIST::C_GenerateRandom>::Call},
      {"C_GetFunctionStatus", OnSession<&CK_FUNCTION_LIST::C_GetFunctionStatus>::Call},
      {"C_CancelFunction", OnSession<&CK_FUNCTION_LIST::C_CancelFunction>::Call},
  };
  cards_[A].AnswerWhenRemoved(CKR_DEVICE_REMOVED);
  const CK_SESSION_HANDLE removed = Open(home_[A]);
  cards_[A].PullOut();
  // A session of the software token itself, opened beside the module: its number is above any the
  // module holds, since the module's are never above the most sessions it held at once, each one
  // of the software token's, which never hands a number out twice.
  CK_FUNCTION_LIST* const softToken = FunctionsOf(ZEMO_SOFTHSM2_MODULE);
  ASSERT_NE(softToken, nullptr);
  CK_SESSION_HANDLE unknown = CK_INVALID_HANDLE;
  ASSERT_EQ(softToken->C_OpenSession(home_[C], CKF_SERIAL_SESSION, nullptr, nullptr, &unknown), CKR_OK);
  for (const auto& c : calls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(p11_, removed), CKR_DEVICE_REMOVED);
    EXPECT_EQ(c.call(p11_, unknown), CKR_SESSION_HANDLE_INVALID);
  }
  EXPECT_EQ(p11_->C_CloseSession(unknown), CKR_SESSION_HANDLE_INVALID);
  EXPECT_EQ(softToken->C_CloseSession(unknown), CKR_OK);
  // A removed session is closed as any other, and its number is free again.
  EXPECT_EQ(p11_->C_CloseSession(removed), CKR_OK);
  EXPECT_EQ(cards_[A].OpenSessions(), 0);
  EXPECT_EQ(Open(home_[B]), removed);
}

// The sessions of a pulled-out card: freed at once, their numbers going to the next sessions of
// any card; or kept, refused, holding their numbers, until the card is inserted again.
TEST_F(CardModuleTest, APulledOutCardsSessionsAreFreedOrKeptUntilItIsBack) {
  const struct {
    const char* title;
    bool free;
    CK_RV removedAnswer;
    CK_RV whileOut;  // what the pulled-out card's session answers
  } cases[] = {
      {"mantidas, sessão inválida", false, CKR_SESSION_HANDLE_INVALID, CKR_SESSION_HANDLE_INVALID},
      {"mantidas, dispositivo removido", false, CKR_DEVICE_REMOVED, CKR_DEVICE_REMOVED},
      {"liberadas", true, CKR_DEVICE_REMOVED, CKR_SESSION_HANDLE_INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestCard& card = cards_[A];
    card.FreeSessionsWhenRemoved(c.free);
    card.AnswerWhenRemoved(c.removedAnswer);
    const CK_SESSION_HANDLE gone = Open(home_[A]);
    ASSERT_EQ(Login(gone, pins_[A]), CKR_OK);
    const CK_SESSION_HANDLE staying = Open(home_[B]);

    card.PullOut();
    EXPECT_EQ(Probe(gone), c.whileOut);
    EXPECT_EQ(card.OpenSessions(), c.free ? 0 : 1);
    EXPECT_EQ(card.SessionHandle(), 0u);
    const CK_SESSION_HANDLE next = Open(home_[B]);
    EXPECT_EQ(next == gone, c.free);
    CK_SESSION_INFO info{};
    EXPECT_EQ(Info(next, info), CKR_OK);
    EXPECT_EQ(info.slotID, home_[B]);
    EXPECT_EQ(Probe(gone), c.free ? CKR_OK : c.whileOut);  // a freed number reaches the new session

    // Back in: nothing of its earlier insertion is left, its login neither.
    card.PutBack();
    EXPECT_EQ(card.OpenSessions(), 0);
    EXPECT_EQ(Probe(gone), c.free ? CKR_OK : CKR_SESSION_HANDLE_INVALID);  // freed now, or long since
    const CK_SESSION_HANDLE again = Open(home_[A]);
    EXPECT_EQ(again == gone, !c.free);
    EXPECT_EQ(card.SessionHandle(), again);
    EXPECT_FALSE(LoggedIn(again));
    for (const CK_SESSION_HANDLE session : {staying, next, again}) EXPECT_EQ(p11_->C_CloseSession(session), CKR_OK);
    EXPECT_EQ(cards_[B].OpenSessions(), 0);
  }
}

// A card put into another card's reader shows there with its own token and PIN, and its sessions
// say that reader; its own reader is empty, and the card that was in the other reader is out.
TEST_F(CardModuleTest, ACardInAnotherCardsReaderShowsThereAsItself) {
  const struct {
    int moved;
    int host;
  } cases[] = {{A, B}, {B, C}, {C, A}};
  for (const auto& c : cases) {
    SCOPED_TRACE(labels_[c.moved] + " no leitor de " + labels_[c.host]);
    TestCard moved(labels_[c.moved]);
    TestCard host(labels_[c.host]);
    const CK_RV notPresent = CKR_TOKEN_NOT_PRESENT;
    host.AnswerWhenRemoved(CKR_DEVICE_REMOVED);
    const CK_SESSION_HANDLE hostSession = Open(home_[c.host]);
    moved.InsertInto(host);

    const CK_SLOT_ID empty = home_[c.moved];
    const CK_SLOT_ID reader = home_[c.host];
    EXPECT_EQ(LabelIn(reader), labels_[c.moved]);
    EXPECT_TRUE(Present(reader));
    EXPECT_FALSE(Present(empty));
    EXPECT_TRUE(Lists(CK_TRUE, reader));
    EXPECT_FALSE(Lists(CK_TRUE, empty));
    EXPECT_TRUE(Lists(CK_FALSE, empty));
    CK_TOKEN_INFO token{};
    EXPECT_EQ(p11_->C_GetTokenInfo(empty, &token), notPresent);
    CK_ULONG count = 0;
    EXPECT_EQ(p11_->C_GetMechanismList(empty, nullptr, &count), notPresent);
    CK_MECHANISM_INFO mechanism{};
    EXPECT_EQ(p11_->C_GetMechanismInfo(empty, CKM_SHA256_RSA_PKCS, &mechanism), notPresent);
    EXPECT_EQ(p11_->C_GetMechanismInfo(reader, CKM_SHA256_RSA_PKCS, &mechanism), CKR_OK);
    CK_SESSION_HANDLE refused = CK_INVALID_HANDLE;
    EXPECT_EQ(p11_->C_OpenSession(empty, CKF_SERIAL_SESSION, nullptr, nullptr, &refused), notPresent);
    std::string soPin = "00000000";  // not the tokens' own: nothing is initialised even if it got through
    EXPECT_EQ(p11_->C_InitToken(empty, reinterpret_cast<CK_UTF8CHAR*>(soPin.data()), soPin.size(), token.label),
              notPresent);
    EXPECT_EQ(p11_->C_CloseAllSessions(empty), CKR_OK);
    CK_SLOT_ID event = 0;
    EXPECT_EQ(p11_->C_WaitForSlotEvent(CKF_DONT_BLOCK, &event, nullptr), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(Probe(hostSession), CKR_DEVICE_REMOVED);  // the host card is out

    const CK_SESSION_HANDLE session = Open(reader);
    CK_SESSION_INFO info{};
    ASSERT_EQ(Info(session, info), CKR_OK);
    EXPECT_EQ(info.slotID, reader);
    EXPECT_EQ(moved.SessionHandle(), session);
    EXPECT_EQ(host.OpenSessions(), 1);  // the removed one, kept
    const std::string& otherPin = c.moved == A ? pins_[B] : pins_[A];
    EXPECT_EQ(Login(session, otherPin), CKR_PIN_INCORRECT);
    EXPECT_EQ(moved.WrongPins(), 1);
    EXPECT_EQ(host.WrongPins(), 0);
    EXPECT_EQ(Login(session, pins_[c.moved]), CKR_OK);

    // The host card goes home: the moved card is out, its reader still empty.
    host.PutBack();
    EXPECT_EQ(LabelIn(reader), labels_[c.host]);
    EXPECT_EQ(Probe(session), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(Probe(hostSession), CKR_SESSION_HANDLE_INVALID);  // gone with the host's reinsertion
    EXPECT_FALSE(Present(empty));
    EXPECT_EQ(host.OpenSessions(), 0);
    EXPECT_EQ(moved.OpenSessions(), 1);
  }
}

// The card goes as the n-th signature from now starts: that start answers CKR_DEVICE_REMOVED and
// the card is out; the signatures before it are whole.
TEST_F(CardModuleTest, ACardVanishingAtASignatureAnswersDeviceRemovedAndIsOut) {
  const struct {
    unsigned long at;
    bool free;
    CK_RV removedAnswer;
    CK_RV afterwards;  // what the session answers then
  } cases[] = {
      {1, false, CKR_DEVICE_REMOVED, CKR_DEVICE_REMOVED},
      {3, false, CKR_SESSION_HANDLE_INVALID, CKR_SESSION_HANDLE_INVALID},
      {2, true, CKR_DEVICE_REMOVED, CKR_SESSION_HANDLE_INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("na assinatura " + std::to_string(c.at) + (c.free ? ", liberadas" : ", mantidas"));
    TestCard card(labels_[B]);
    card.FreeSessionsWhenRemoved(c.free);
    card.AnswerWhenRemoved(c.removedAnswer);
    const CK_SESSION_HANDLE session = Open(home_[B]);
    ASSERT_EQ(Login(session, pins_[B]), CKR_OK);
    const CK_OBJECT_HANDLE key = Key(session);
    card.VanishAtSignInit(c.at);
    CK_MECHANISM mechanism{CKM_SHA256_RSA_PKCS, nullptr, 0};
    CK_BYTE data[] = {'z', 'e', 'm', 'o'};
    for (unsigned long i = 1; i < c.at; ++i) {
      ASSERT_EQ(p11_->C_SignInit(session, &mechanism, key), CKR_OK);
      std::vector<CK_BYTE> signature(512);
      CK_ULONG size = signature.size();
      EXPECT_EQ(p11_->C_Sign(session, data, sizeof data, signature.data(), &size), CKR_OK);
    }
    EXPECT_TRUE(Present(home_[B]));
    EXPECT_EQ(p11_->C_SignInit(session, &mechanism, key), CKR_DEVICE_REMOVED);
    EXPECT_FALSE(Present(home_[B]));
    EXPECT_EQ(Probe(session), c.afterwards);
    EXPECT_EQ(card.OpenSessions(), c.free ? 0 : 1);
    EXPECT_EQ(card.OpenOperations(), 0);
    card.PutBack();
    const CK_SESSION_HANDLE again = Open(home_[B]);
    EXPECT_FALSE(LoggedIn(again));
    EXPECT_EQ(p11_->C_CloseSession(again), CKR_OK);
  }
}

// Right after the n-th call on any of the card's sessions, whatever it answers, all of them are
// closed from outside; the card stays, and it happens once.
TEST_F(CardModuleTest, SessionsAreClosedRightAfterTheNthCallOnThem) {
  const struct {
    const char* title;
    unsigned long after;
    CK_RV (*call)(CK_FUNCTION_LIST*, CK_SESSION_HANDLE);
    CK_RV answer;
  } cases[] = {
      {"info, 1", 1, [](CK_FUNCTION_LIST* m, CK_SESSION_HANDLE h) {
         CK_SESSION_INFO info{};
         return m->C_GetSessionInfo(h, &info);
       }, CKR_OK},
      {"info, 4", 4, [](CK_FUNCTION_LIST* m, CK_SESSION_HANDLE h) {
         CK_SESSION_INFO info{};
         return m->C_GetSessionInfo(h, &info);
       }, CKR_OK},
      {"busca sem início, 3", 3, [](CK_FUNCTION_LIST* m, CK_SESSION_HANDLE h) { return m->C_FindObjectsFinal(h); },
       CKR_OPERATION_NOT_INITIALIZED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestCard card(labels_[C]);
    const CK_SESSION_HANDLE sessions[] = {Open(home_[C]), Open(home_[C])};
    const CK_SESSION_HANDLE other = Open(home_[A]);
    card.CloseSessionsAfterCalls(c.after);
    EXPECT_EQ(c.call(p11_, other), c.answer);  // another card's session: not counted
    for (unsigned long i = 1; i <= c.after; ++i) {
      EXPECT_EQ(card.OpenSessions(), 2) << "antes da chamada " << i;
      EXPECT_EQ(c.call(p11_, sessions[i % 2]), c.answer) << "chamada " << i;
    }
    EXPECT_EQ(card.OpenSessions(), 0);
    EXPECT_EQ(Probe(sessions[0]), CKR_SESSION_HANDLE_INVALID);
    EXPECT_TRUE(Present(home_[C]));
    EXPECT_EQ(Probe(other), CKR_OK);

    const CK_SESSION_HANDLE later = Open(home_[C]);
    EXPECT_EQ(later, std::min(sessions[0], sessions[1]));
    for (unsigned long i = 0; i <= c.after; ++i) EXPECT_EQ(c.call(p11_, later), c.answer);
    EXPECT_EQ(card.OpenSessions(), 1);
    EXPECT_EQ(p11_->C_CloseSession(later), CKR_OK);
    EXPECT_EQ(p11_->C_CloseSession(other), CKR_OK);
  }
}

// Four threads sign through sessions of one card while another library of the process closes
// them again and again: each call answers as a session closed under it, or whose handle went to
// another thread's session, may answer; nothing else befalls, and the card signs afterwards.
TEST_F(CardModuleTest, SessionsClosedWhileThreadsCallOnThemAnswerAsClosed) {
  const std::set<CK_RV> allowed = {CKR_OK,
                                   CKR_SESSION_HANDLE_INVALID,
                                   CKR_USER_NOT_LOGGED_IN,
                                   CKR_USER_ALREADY_LOGGED_IN,
                                   CKR_OBJECT_HANDLE_INVALID,
                                   CKR_KEY_HANDLE_INVALID,
                                   CKR_OPERATION_ACTIVE,
                                   CKR_OPERATION_NOT_INITIALIZED,
                                   CKR_SESSION_COUNT};
  TestCard& card = cards_[B];
  std::atomic<int> working{4};
  std::mutex mutex;
  std::set<CK_RV> answers;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      std::set<CK_RV> mine;
      for (int round = 0; round < 25; ++round) {
        CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
        const CK_RV opened = p11_->C_OpenSession(home_[B], CKF_SERIAL_SESSION, nullptr, nullptr, &session);
        mine.insert(opened);
        if (opened != CKR_OK) continue;
        mine.insert(Login(session, pins_[B]));
        CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
        CK_ATTRIBUTE search{CKA_CLASS, &keyClass, sizeof keyClass};
        CK_OBJECT_HANDLE key = CK_INVALID_HANDLE;
        CK_ULONG found = 0;
        mine.insert(p11_->C_FindObjectsInit(session, &search, 1));
        mine.insert(p11_->C_FindObjects(session, &key, 1, &found));
        mine.insert(p11_->C_FindObjectsFinal(session));
        for (int i = 0; i < 4; ++i) {
          CK_MECHANISM mechanism{CKM_SHA256_RSA_PKCS, nullptr, 0};
          std::vector<CK_BYTE> data(4096, 'z'), signature(512);
          CK_ULONG size = signature.size();
          mine.insert(p11_->C_SignInit(session, &mechanism, key));
          mine.insert(p11_->C_Sign(session, data.data(), data.size(), signature.data(), &size));
        }
        mine.insert(p11_->C_CloseSession(session));
      }
      std::lock_guard lock(mutex);
      answers.insert(mine.begin(), mine.end());
      --working;
    });
  while (working > 0) card.CloseSessions();
  for (std::thread& thread : threads) thread.join();
  for (const CK_RV answer : answers) EXPECT_TRUE(allowed.contains(answer)) << answer;
  EXPECT_EQ(card.OpenSessions(), 0);

  const CK_SESSION_HANDLE session = Open(home_[B]);
  ASSERT_EQ(Login(session, pins_[B]), CKR_OK);
  const CK_OBJECT_HANDLE key = Key(session);
  CK_MECHANISM mechanism{CKM_SHA256_RSA_PKCS, nullptr, 0};
  CK_BYTE data[] = {'z', 'e', 'm', 'o'};
  std::vector<CK_BYTE> signature(512);
  CK_ULONG size = signature.size();
  ASSERT_EQ(p11_->C_SignInit(session, &mechanism, key), CKR_OK);
  EXPECT_EQ(p11_->C_Sign(session, data, sizeof data, signature.data(), &size), CKR_OK);
}

// Another library of the process, through the module's own calls: its sessions hold the lowest
// free handles and count as the card's; the sessions it closes are free again.
TEST_F(CardModuleTest, AnotherLibrarysSessionsTakeHandlesAndCountAsTheCards) {
  TestCard& card = cards_[A];
  const CK_SESSION_HANDLE own = Open(home_[A]);
  EXPECT_EQ(card.SessionHandle(), own);
  const unsigned long foreign = card.OpenSession();
  EXPECT_EQ(card.OpenSessions(), 2);
  EXPECT_EQ(card.SessionHandle(), 0u);
  EXPECT_GT(foreign, own);
  CK_SESSION_INFO info{};
  ASSERT_EQ(Info(foreign, info), CKR_OK);
  EXPECT_EQ(info.slotID, home_[A]);
  EXPECT_EQ(info.flags & CKF_RW_SESSION, 0u);
  EXPECT_FALSE(cards_[B].CloseSession(foreign));  // not B's
  EXPECT_TRUE(card.CloseSession(foreign));
  EXPECT_FALSE(card.CloseSession(foreign));
  EXPECT_EQ(card.SessionHandle(), own);
  card.PullOut();
  EXPECT_EQ(card.OpenSession(), 0u);
  card.PutBack();
  EXPECT_EQ(card.OpenSession(), own);  // the kept session went as the card came back
}

// The next user login is beaten by another login of the process with the same PIN: it answers
// CKR_USER_ALREADY_LOGGED_IN, the token logged in; once only, and a PIN the card refuses is
// refused as ever.
TEST_F(CardModuleTest, ALoginBeatenByAnotherAnswersAlreadyLoggedIn) {
  const struct {
    const char* title;
    bool beaten;
    bool rightPin;
    CK_RV answer;
    bool loggedIn;
    int wrongPins;
  } cases[] = {
      {"sem outro login", false, true, CKR_OK, true, 0},
      {"outro login antes", true, true, CKR_USER_ALREADY_LOGGED_IN, true, 0},
      {"outro login antes, PIN errado", true, false, CKR_PIN_INCORRECT, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestCard card(labels_[A]);
    card.Reinsert();
    const CK_SESSION_HANDLE session = Open(home_[A]);
    const int logins = card.UserLogins();
    if (c.beaten) card.BeatNextLogin();
    EXPECT_EQ(Login(session, c.rightPin ? pins_[A] : pins_[B]), c.answer);
    EXPECT_EQ(LoggedIn(session), c.loggedIn);
    EXPECT_EQ(card.WrongPins(), c.wrongPins);
    EXPECT_EQ(card.UserLogins(), logins + 1);
    if (c.loggedIn) {
      EXPECT_EQ(p11_->C_Logout(session), CKR_OK);
    }
    EXPECT_EQ(Login(session, pins_[A]), CKR_OK);  // nothing beats it now
    EXPECT_EQ(p11_->C_CloseSession(session), CKR_OK);
  }
}

// The PIN counter's flags, shown or hidden by the card; a locked card refuses a login either way.
TEST_F(CardModuleTest, PinFlagsAreShownOrHiddenAndALockedCardRefusesEither) {
  const struct {
    unsigned long wrongPins;
    CK_FLAGS shown;
  } cases[] = {
      {0, 0},
      {1, CKF_USER_PIN_COUNT_LOW},
      {2, CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY},
      {3, CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_LOCKED},
  };
  const CK_FLAGS pinFlags = CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_LOCKED;
  for (const auto& c : cases) {
    for (const bool show : {true, false}) {
      SCOPED_TRACE(std::to_string(c.wrongPins) + (show ? " erros, mostrados" : " erros, escondidos"));
      TestCard card(labels_[B]);
      card.ShowPinFlags(show);
      card.SetWrongPins(c.wrongPins);
      CK_TOKEN_INFO info{};
      ASSERT_EQ(p11_->C_GetTokenInfo(home_[B], &info), CKR_OK);
      EXPECT_EQ(info.flags & pinFlags, show ? c.shown : 0);
      const CK_SESSION_HANDLE session = Open(home_[B]);
      EXPECT_EQ(Login(session, pins_[B]), c.wrongPins >= 3 ? CKR_PIN_LOCKED : CKR_OK);
      EXPECT_EQ(p11_->C_CloseSession(session), CKR_OK);
    }
  }
}

// A card plugged in between the count and the fill of a listing of present readers: that fill,
// and as many after it as asked, answer CKR_BUFFER_TOO_SMALL with room enough for every reader
// then present; a new listing lists the card.
TEST_F(CardModuleTest, ACardArrivingDuringAListingMakesItsFillTooSmall) {
  for (const unsigned long listings : {1ul, 2ul}) {
    SCOPED_TRACE(std::to_string(listings) + " listagens");
    TestCard card(labels_[C]);
    card.ArriveDuringSlotList(listings);
    EXPECT_FALSE(Present(home_[C]));  // no listing: it would be the one the card arrives at
    const int filled = card.SlotListings();
    CK_ULONG count = 0;
    ASSERT_EQ(p11_->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK);
    const CK_ULONG before = count;
    for (unsigned long fill = 1; fill <= listings; ++fill) {
      SCOPED_TRACE("preenchimento " + std::to_string(fill));
      std::vector<CK_SLOT_ID> readers(count);
      EXPECT_EQ(p11_->C_GetSlotList(CK_TRUE, readers.data(), &count), CKR_BUFFER_TOO_SMALL);
      EXPECT_GE(count, before + 1);
    }
    EXPECT_EQ(card.SlotListings(), filled + static_cast<int>(listings));
    const std::vector<CK_SLOT_ID> now = Readers(CK_TRUE);
    EXPECT_EQ(now.size(), before + 1);
    EXPECT_NE(std::find(now.begin(), now.end(), home_[C]), now.end());
    EXPECT_EQ(LabelIn(home_[C]), labels_[C]);
    EXPECT_EQ(card.SlotListings(), filled + static_cast<int>(listings) + 1);
  }
}

// The module is started once until finalized, as a real one: a second start answers
// CKR_CRYPTOKI_ALREADY_INITIALIZED, which a library sharing the process with another must take.
TEST_F(CardModuleTest, ASecondStartAnswersAlreadyInitialized) {
  CK_C_INITIALIZE_ARGS args{};
  args.flags = CKF_OS_LOCKING_OK;
  EXPECT_EQ(p11_->C_Initialize(&args), CKR_CRYPTOKI_ALREADY_INITIALIZED);
  EXPECT_EQ(p11_->C_Initialize(nullptr), CKR_CRYPTOKI_ALREADY_INITIALIZED);
  EXPECT_EQ(p11_->C_Finalize(nullptr), CKR_OK);
  EXPECT_EQ(p11_->C_Finalize(nullptr), CKR_CRYPTOKI_NOT_INITIALIZED);
  EXPECT_EQ(p11_->C_Initialize(&args), CKR_OK);
  EXPECT_EQ(p11_->C_Initialize(&args), CKR_CRYPTOKI_ALREADY_INITIALIZED);
}

}  // namespace

#include "services/Pkcs11.h"

#include <dlfcn.h>
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace ZemoPkcs11 {

namespace {

struct ResultOutcome {
  CK_RV value;
  Outcome outcome;
};

constexpr ResultOutcome kResults[] = {
    {CKR_OK, Outcome::Ok},
    {CKR_DEVICE_REMOVED, Outcome::Gone},
    {CKR_TOKEN_NOT_PRESENT, Outcome::Gone},
    {CKR_TOKEN_NOT_RECOGNIZED, Outcome::Gone},
    {CKR_SESSION_HANDLE_INVALID, Outcome::Gone},
    {CKR_SESSION_CLOSED, Outcome::Gone},
    {CKR_PIN_INCORRECT, Outcome::WrongPin},
    {CKR_PIN_INVALID, Outcome::WrongPin},
    {CKR_PIN_LEN_RANGE, Outcome::WrongPin},
    {CKR_PIN_LOCKED, Outcome::PinBlocked},
    {CKR_SESSION_COUNT, Outcome::Sessions},
    {CKR_MECHANISM_INVALID, Outcome::Mechanism},
    {CKR_MECHANISM_PARAM_INVALID, Outcome::Mechanism},
    {CKR_KEY_FUNCTION_NOT_PERMITTED, Outcome::Mechanism},
    {CKR_KEY_TYPE_INCONSISTENT, Outcome::Mechanism},
};

// No list, certificate or key attribute of a token comes near these; a module that says more is
// not believed, so that no answer makes the process take memory without bound.
constexpr CK_ULONG kMaxListItems = 1 << 16;
constexpr CK_ULONG kMaxAttributeBytes = 1 << 20;
constexpr std::size_t kMaxObjects = 4096;
// A list grows between its two calls when a token comes just then; it is asked again a few times,
// never without end (a module could answer so for ever).
constexpr int kListAttempts = 4;

// A list a module gives in two calls, its size and then its items.
template <typename T, typename Call>
CK_RV ListFrom(Call call, std::vector<T>& items) {
  for (int attempt = 0; attempt < kListAttempts; ++attempt) {
    CK_ULONG count = 0;
    if (const CK_RV result = call(nullptr, &count); result != CKR_OK) return result;
    if (count > kMaxListItems) return CKR_GENERAL_ERROR;
    // Room for one at least: a null list would be a second size query, and miss what just came.
    items.assign(std::max<CK_ULONG>(count, 1), T{});
    count = items.size();
    const CK_RV result = call(items.data(), &count);
    if (result == CKR_BUFFER_TOO_SMALL) continue;
    if (result != CKR_OK) return result;
    items.resize(std::min<std::size_t>(count, items.size()));
    return CKR_OK;
  }
  return CKR_BUFFER_TOO_SMALL;
}

std::string Trimmed(const unsigned char* field, std::size_t size) {
  std::string s(reinterpret_cast<const char*>(field), size);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// An attribute the object lacks or keeps to itself, or of an object another program deleted since
// it was found, is no failure of the session.
bool NotShown(CK_RV result) {
  return result == CKR_ATTRIBUTE_TYPE_INVALID || result == CKR_ATTRIBUTE_SENSITIVE || result == CKR_OBJECT_HANDLE_INVALID;
}

std::vector<unsigned char> WithoutLeadingZeros(std::vector<unsigned char> bytes) {
  const auto first = std::find_if(bytes.begin(), bytes.end(), [](unsigned char b) { return b != 0; });
  bytes.erase(bytes.begin(), first);
  return bytes;
}

}  // namespace

Outcome OutcomeOf(CK_RV result) {
  for (const ResultOutcome& r : kResults)
    if (r.value == result) return r.outcome;
  return Outcome::Other;
}

std::unique_ptr<Module> Module::Load(const std::string& path, LoadFailure& failure, std::string& detail) {
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    failure = LoadFailure::NotLoaded;
    detail = why != nullptr ? why : path;
    return nullptr;
  }
  const auto entry = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(library, "C_GetFunctionList"));
  CK_FUNCTION_LIST* functions = nullptr;
  if (entry == nullptr || entry(&functions) != CKR_OK || functions == nullptr) {
    ::dlclose(library);
    failure = entry == nullptr ? LoadFailure::NotPkcs11 : LoadFailure::NoFunctions;
    return nullptr;
  }
  // Keys are used from several threads: the module locks with the system's own primitives.
  CK_C_INITIALIZE_ARGS args{};
  args.flags = CKF_OS_LOCKING_OK;
  const CK_RV started = functions->C_Initialize(&args);
  // Another library of the process may have started the module; it is the same module for us.
  if (started != CKR_OK && started != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
    ::dlclose(library);
    failure = LoadFailure::NotStarted;
    return nullptr;
  }
  return std::unique_ptr<Module>(new Module(library, functions));
}

Module::~Module() { ::dlclose(library_); }

CK_RV Module::PresentSlots(std::vector<CK_SLOT_ID>& slots) const {
  return ListFrom([&](CK_SLOT_ID* list, CK_ULONG* count) { return functions_->C_GetSlotList(CK_TRUE, list, count); },
                  slots);
}

std::optional<CK_TOKEN_INFO> Module::TokenInfo(CK_SLOT_ID slot) const {
  CK_TOKEN_INFO info{};
  if (functions_->C_GetTokenInfo(slot, &info) != CKR_OK) return std::nullopt;
  return info;
}

std::optional<std::vector<CK_MECHANISM_TYPE>> Module::Mechanisms(CK_SLOT_ID slot) const {
  std::vector<CK_MECHANISM_TYPE> mechanisms;
  if (ListFrom([&](CK_MECHANISM_TYPE* list, CK_ULONG* count) { return functions_->C_GetMechanismList(slot, list, count); },
               mechanisms) != CKR_OK)
    return std::nullopt;
  return mechanisms;
}

std::string TokenId(const CK_TOKEN_INFO& info) {
  return Trimmed(info.manufacturerID, sizeof info.manufacturerID) + '\n' + Trimmed(info.model, sizeof info.model) +
         '\n' + Trimmed(info.serialNumber, sizeof info.serialNumber) + '\n' + Trimmed(info.label, sizeof info.label);
}

std::string TokenLabel(const CK_TOKEN_INFO& info) { return Trimmed(info.label, sizeof info.label); }

CK_RV AttributeOf(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                  std::optional<std::vector<unsigned char>>& value) {
  value.reset();
  CK_ATTRIBUTE attribute{type, nullptr, 0};
  CK_RV result = f.C_GetAttributeValue(session, object, &attribute, 1);
  if (NotShown(result)) return CKR_OK;
  if (result != CKR_OK) return result;
  if (attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION || attribute.ulValueLen > kMaxAttributeBytes) return CKR_OK;
  std::vector<unsigned char> bytes(attribute.ulValueLen);
  attribute.pValue = bytes.data();
  result = f.C_GetAttributeValue(session, object, &attribute, 1);
  if (NotShown(result)) return CKR_OK;
  if (result != CKR_OK) return result;
  if (attribute.ulValueLen > bytes.size()) return CKR_OK;
  bytes.resize(attribute.ulValueLen);
  value = std::move(bytes);
  return CKR_OK;
}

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

CK_RV ReadCertificates(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, std::vector<Certificate>& out) {
  out.clear();
  CK_OBJECT_CLASS certificateClass = CKO_CERTIFICATE;
  CK_CERTIFICATE_TYPE x509Type = CKC_X_509;
  CK_ATTRIBUTE search[] = {{CKA_CLASS, &certificateClass, sizeof certificateClass},
                           {CKA_CERTIFICATE_TYPE, &x509Type, sizeof x509Type}};
  std::vector<CK_OBJECT_HANDLE> objects;
  if (const CK_RV result = FindObjects(f, session, search, objects); result != CKR_OK) return result;
  for (CK_OBJECT_HANDLE object : objects) {
    std::optional<std::vector<unsigned char>> value, id;
    // A session that fails midway leaves the list incomplete: that is a failure, not a token
    // without the certificate.
    if (const CK_RV result = AttributeOf(f, session, object, CKA_VALUE, value); result != CKR_OK) return result;
    if (!value) continue;
    const unsigned char* der = value->data();
    ZemoCertificados::Owned<X509, X509_free> x509(d2i_X509(nullptr, &der, static_cast<long>(value->size())));
    if (!x509) continue;
    if (const CK_RV result = AttributeOf(f, session, object, CKA_ID, id); result != CKR_OK) return result;
    out.push_back({std::move(x509), id.value_or(std::vector<unsigned char>())});
  }
  return CKR_OK;
}

CK_RV PrivateKeys(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, const std::vector<unsigned char>* id,
                  std::vector<CK_OBJECT_HANDLE>& keys) {
  CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
  std::vector<CK_ATTRIBUTE> search = {{CKA_CLASS, &keyClass, sizeof keyClass}};
  if (id != nullptr) search.push_back({CKA_ID, const_cast<unsigned char*>(id->data()), id->size()});
  return FindObjects(f, session, search, keys);
}

CK_RV KeyModulus(const CK_FUNCTION_LIST& f, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE key,
                 std::vector<unsigned char>& modulus) {
  std::optional<std::vector<unsigned char>> value;
  const CK_RV result = AttributeOf(f, session, key, CKA_MODULUS, value);
  modulus = WithoutLeadingZeros(value.value_or(std::vector<unsigned char>()));
  return result;
}

std::vector<unsigned char> CertificateModulus(const X509* certificate) {
  BIGNUM* n = nullptr;
  const EVP_PKEY* key = X509_get0_pubkey(certificate);
  if (key == nullptr || EVP_PKEY_get_bn_param(key, "n", &n) != 1) return {};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(BN_num_bytes(n)));
  BN_bn2bin(n, bytes.data());
  BN_free(n);
  return bytes;
}

bool UserLoggedIn(const CK_SESSION_INFO& info) {
  return info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS;
}

}  // namespace ZemoPkcs11

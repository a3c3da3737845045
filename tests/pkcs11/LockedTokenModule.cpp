// A PKCS#11 module for the tests: the software token's tokens as a token whose user PIN is locked
// shows them (the software token itself never locks). Every call goes to the software token's
// module, except that the token information says the PIN is locked and a login fails as it does
// on such a token. Built as a shared library of its own, loaded by the library under test.
#include <dlfcn.h>
#include <p11-kit/pkcs11.h>

namespace {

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

// The software token's module is one per process: another context may have started it already
// and may still use it when this one is done.
CK_RV Initialize(void* args) {
  const CK_RV result = Target()->C_Initialize(args);
  return result == CKR_CRYPTOKI_ALREADY_INITIALIZED ? CKR_OK : result;
}

CK_RV Finalize(void*) { return CKR_OK; }

CK_RV GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
  const CK_RV result = Target()->C_GetTokenInfo(slot, info);
  if (result == CKR_OK) info->flags |= CKF_USER_PIN_LOCKED;
  return result;
}

CK_RV Login(CK_SESSION_HANDLE, CK_USER_TYPE, CK_UTF8CHAR*, CK_ULONG) { return CKR_PIN_LOCKED; }

}  // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST** list) {
  if (list == nullptr) return CKR_ARGUMENTS_BAD;
  if (Target() == nullptr) return CKR_GENERAL_ERROR;
  static CK_FUNCTION_LIST locked = [] {
    CK_FUNCTION_LIST functions = *Target();
    functions.C_Initialize = Initialize;
    functions.C_Finalize = Finalize;
    functions.C_GetTokenInfo = GetTokenInfo;
    functions.C_Login = Login;
    return functions;
  }();
  *list = &locked;
  return CKR_OK;
}

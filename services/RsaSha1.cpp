/*
 * Implements xmlsec's RSA-SHA1 signature transform on OpenSSL's EVP digest-sign and digest-verify
 * calls. xmlsec allocates each transform object with room for a State right after the
 * xmlSecTransform header, which StateOf reaches. Initialize zeroes that State, and SetKey stores a
 * counted reference to the RSA key. Execute creates the digest context on its first call, feeds it
 * each pushed chunk and, on the last push, writes the signature when signing. Verify then checks a
 * given signature against the finished digest, and Finalize frees both OpenSSL objects.
 */
#include "services/RsaSha1.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmlsec.h>

#include <utility>

namespace ZemoRsaSha1 {

namespace {

// Both pointers belong to the transform: null until SetKey or the first Execute sets them, and
// freed in Finalize.
struct State {
  EVP_PKEY* key;
  EVP_MD_CTX* digest;
};

State& StateOf(xmlSecTransformPtr transform) {
  // The State sits immediately after the xmlSecTransform header, in the extra space that objSize
  // in kKlass reserves.
  return *reinterpret_cast<State*>(reinterpret_cast<xmlSecByte*>(transform) + sizeof(xmlSecTransform));
}

int Initialize(xmlSecTransformPtr transform) {
  // Starting with null pointers lets Finalize and SetKey free unconditionally, since
  // EVP_MD_CTX_free and EVP_PKEY_free do nothing with null.
  StateOf(transform) = State{};
  return 0;
}

void Finalize(xmlSecTransformPtr transform) {
  State& state = StateOf(transform);
  EVP_MD_CTX_free(state.digest);
  EVP_PKEY_free(state.key);
  state = State{};
}

// Tells xmlsec which key to look up: an RSA key of any type, wanted for signing or verifying
// according to the operation.
int SetKeyReq(xmlSecTransformPtr transform, xmlSecKeyReqPtr keyReq) {
  keyReq->keyId = xmlSecOpenSSLKeyDataRsaId;
  keyReq->keyType = xmlSecKeyDataTypeAny;  // whether the key can sign shows when it signs
  keyReq->keyUsage = transform->operation == xmlSecTransformOperationSign ? xmlSecKeyUsageSign : xmlSecKeyUsageVerify;
  return 0;
}

int SetKey(xmlSecTransformPtr transform, xmlSecKeyPtr key) {
  EVP_PKEY* pkey = xmlSecOpenSSLKeyDataRsaGetEvp(xmlSecKeyGetValue(key));
  // The EVP_PKEY belongs to the key data; taking its own reference lets the transform outlive that
  // key data and free its copy in Finalize.
  if (pkey == nullptr || EVP_PKEY_up_ref(pkey) != 1) return -1;
  // std::exchange stores the new key and hands back the previous one to free, so a second SetKey
  // leaks nothing.
  EVP_PKEY_free(std::exchange(StateOf(transform).key, pkey));
  return 0;
}

int Verify(xmlSecTransformPtr transform, const xmlSecByte* data, xmlSecSize size, xmlSecTransformCtxPtr) {
  State& state = StateOf(transform);
  // Verification only makes sense once Execute has digested all the data and set Finished;
  // otherwise this is an error.
  if (transform->status != xmlSecTransformStatusFinished || state.digest == nullptr) return -1;
  // A mismatch is an outcome, not an error: anything other than 1 sets the Fail status while
  // returning 0. Clearing OpenSSL's error queue keeps a failed check's errors from surfacing in
  // later calls.
  const bool ok = EVP_DigestVerifyFinal(state.digest, data, size) == 1;
  ERR_clear_error();
  transform->status = ok ? xmlSecTransformStatusOk : xmlSecTransformStatusFail;
  return 0;
}

int Execute(xmlSecTransformPtr transform, int last, xmlSecTransformCtxPtr) {
  State& state = StateOf(transform);
  const bool signing = transform->operation == xmlSecTransformOperationSign;
  // On the first call the context is created and bound to SHA-1 and the key; a missing key ends it
  // with -1.
  if (transform->status == xmlSecTransformStatusNone) {
    state.digest = EVP_MD_CTX_new();
    if (state.digest == nullptr || state.key == nullptr) return -1;
    const int started = signing ? EVP_DigestSignInit(state.digest, nullptr, EVP_sha1(), nullptr, state.key)
                                : EVP_DigestVerifyInit(state.digest, nullptr, EVP_sha1(), nullptr, state.key);
    if (started != 1) return -1;
    transform->status = xmlSecTransformStatusWorking;
  }
  // Calls after the last push do nothing.
  if (transform->status == xmlSecTransformStatusFinished) return 0;
  if (transform->status != xmlSecTransformStatusWorking) return -1;

  xmlSecBufferPtr in = &transform->inBuf;
  // Consumed bytes are removed from inBuf, so the next push never feeds the same bytes twice.
  if (const xmlSecSize size = xmlSecBufferGetSize(in); size > 0) {
    const int fed = signing ? EVP_DigestSignUpdate(state.digest, xmlSecBufferGetData(in), size)
                            : EVP_DigestVerifyUpdate(state.digest, xmlSecBufferGetData(in), size);
    if (fed != 1 || xmlSecBufferRemoveHead(in, size) < 0) return -1;
  }
  // Not the last push yet: wait for more data before finishing.
  if (last == 0) return 0;
  if (signing) {
    xmlSecBufferPtr out = &transform->outBuf;
    std::size_t length = 0;
    // A null output makes EVP_DigestSignFinal report the maximum signature length (256 bytes for a
    // 2048-bit key). outBuf is sized to that, and the second call writes the actual bytes.
    if (EVP_DigestSignFinal(state.digest, nullptr, &length) != 1 ||
        xmlSecBufferSetMaxSize(out, static_cast<xmlSecSize>(length)) < 0)
      return -1;
    // A signature the key cannot make (a token pulled out, a PIN refused) ends the transform with
    // no value rather than an error: xmlsec refuses a signature without a value all the same,
    // while an error in this last push would leave its output buffer behind (xmlsec 1.2.37 frees
    // it only when that push succeeds).
    if (EVP_DigestSignFinal(state.digest, xmlSecBufferGetData(out), &length) != 1) length = 0;
    // The buffer's size becomes the bytes actually written, or 0 when signing failed.
    if (xmlSecBufferSetSize(out, static_cast<xmlSecSize>(length)) < 0) return -1;
  }
  // Verify relies on this status to know the digest is complete.
  transform->status = xmlSecTransformStatusFinished;
  return 0;
}

// The name and href are xmlsec's own RSA-SHA1 ones, so this class answers to the same algorithm
// URI. The default binary push and pop move bytes through inBuf and outBuf, calling Execute for
// each chunk.
const xmlSecTransformKlass kKlass = {
    .klassSize = sizeof(xmlSecTransformKlass),
    .objSize = sizeof(xmlSecTransform) + sizeof(State),
    .name = xmlSecNameRsaSha1,
    .href = xmlSecHrefRsaSha1,
    .usage = xmlSecTransformUsageSignatureMethod,
    .initialize = Initialize,
    .finalize = Finalize,
    .readNode = nullptr,
    .writeNode = nullptr,
    .setKeyReq = SetKeyReq,
    .setKey = SetKey,
    .verify = Verify,
    .getDataType = xmlSecTransformDefaultGetDataType,
    .pushBin = xmlSecTransformDefaultPushBin,
    .popBin = xmlSecTransformDefaultPopBin,
    .pushXml = nullptr,
    .popXml = nullptr,
    .execute = Execute,
    .reserved0 = nullptr,
    .reserved1 = nullptr,
};

}  // namespace

// Returns the address of the one static class, the same pointer on every call.
xmlSecTransformId Transform() { return &kKlass; }

}  // namespace ZemoRsaSha1

#include "services/Certificados.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"

namespace ZemoCertificados {

namespace {

using P12Ptr = Owned<PKCS12, PKCS12_free>;

// True when `password` opens the file's integrity check (an empty password is tried both as
// no password and as the empty one, as the format allows).
bool PasswordOpens(PKCS12* p12, const std::string& password) {
  if (!PKCS12_mac_present(p12)) return true;
  if (password.empty()) return PKCS12_verify_mac(p12, nullptr, 0) == 1 || PKCS12_verify_mac(p12, "", 0) == 1;
  return PKCS12_verify_mac(p12, password.c_str(), static_cast<int>(password.size())) == 1;
}

// The library context PKCS#12 files are read in: OpenSSL's default provider and, beside it, the
// legacy one that holds RC2 (the certificates of files exported the older way are encrypted with
// it). Being the store's own, it makes no legacy algorithm reachable to the rest of the process.
// The keys read in it depend on it, so each certificate keeps it alive.
class Pkcs12Context {
 public:
  explicit Pkcs12Context(std::string modulesFolder) : modulesFolder_(std::move(modulesFolder)) {
    libctx_ = OSSL_LIB_CTX_new();
    if (libctx_ == nullptr || OSSL_PROVIDER_set_default_search_path(libctx_, modulesFolder_.c_str()) != 1)
      throw Exception("Erro ao preparar a leitura de Certificados Digitais.");
    default_ = OSSL_PROVIDER_load(libctx_, "default");
    if (default_ == nullptr) throw Exception("Erro ao preparar a leitura de Certificados Digitais.");
    // Without it only the files of the older encryption are out of reach; they say so when read.
    legacy_ = OSSL_PROVIDER_load(libctx_, "legacy");
    ERR_clear_error();
  }
  ~Pkcs12Context() {
    if (legacy_) OSSL_PROVIDER_unload(legacy_);
    if (default_) OSSL_PROVIDER_unload(default_);
    OSSL_LIB_CTX_free(libctx_);
  }
  Pkcs12Context(const Pkcs12Context&) = delete;
  Pkcs12Context& operator=(const Pkcs12Context&) = delete;

  OSSL_LIB_CTX* LibCtx() const { return libctx_; }
  bool HasLegacy() const { return legacy_ != nullptr; }
  const std::string& ModulesFolder() const { return modulesFolder_; }

 private:
  std::string modulesFolder_;
  OSSL_LIB_CTX* libctx_ = nullptr;
  OSSL_PROVIDER* default_ = nullptr;
  OSSL_PROVIDER* legacy_ = nullptr;
};

// Where OpenSSL itself would look for its modules: OPENSSL_MODULES, else its built-in folder.
std::string OpenSslModulesFolder() {
  if (const char* env = ::secure_getenv("OPENSSL_MODULES"); env != nullptr && *env != '\0') return env;
  const char* built = OPENSSL_info(OPENSSL_INFO_MODULES_DIR);
  return built ? built : "";
}

// Decoding into an object made in the context is what ties the file's decryption to it.
P12Ptr Decode(const std::string& bytes, const Pkcs12Context& context) {
  PKCS12* p12 = PKCS12_init_ex(NID_pkcs7_data, context.LibCtx(), nullptr);
  if (p12 == nullptr) return nullptr;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (d2i_PKCS12(&p12, &data, static_cast<long>(bytes.size())) == nullptr) {
    PKCS12_free(p12);  // null already when the decoder freed it
    return nullptr;
  }
  return P12Ptr(p12);
}

// Whether the last failure was an algorithm no loaded provider offers.
bool UnsupportedAlgorithm() {
  for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error())
    if (ERR_GET_REASON(e) == ERR_R_UNSUPPORTED) {
      ERR_clear_error();
      return true;
    }
  return false;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// What one file holds once opened: its certificate with key, or only certificates.
struct Opened {
  EVP_PKEY* key = nullptr;
  X509* leaf = nullptr;
  STACK_OF(X509)* others = nullptr;
  ~Opened() {
    EVP_PKEY_free(key);
    X509_free(leaf);
    sk_X509_pop_free(others, X509_free);
  }
};

struct CacheEntry {
  PCertificado certificado;
  std::string arquivoBytes;  // the file as read (encrypted), to check later passwords against
};

class Cache {
 public:
  Cache() { OPENSSL_init_crypto(0, nullptr); }  // so that OpenSSL's own clean-up runs after ours
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, CacheEntry> entries;  // (folder, serial)
  std::optional<std::string> modulesFolder;        // set by the tests; OpenSSL's own otherwise
  std::shared_ptr<const Pkcs12Context> context;    // made on first use, under the mutex

  const std::shared_ptr<const Pkcs12Context>& Context() {
    if (!context) context = std::make_shared<const Pkcs12Context>(modulesFolder.value_or(OpenSslModulesFolder()));
    return context;
  }
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

std::vector<std::filesystem::path> StoreFiles(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string ext = rtl::LowerCase(it->path().extension().string());
    if ((ext == ".pfx" || ext == ".p12") && it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  return files;
}

}  // namespace


PCertificado FindCertificate(const std::string& folder, std::string_view serial, const std::string& password) {
  const std::string wanted = NormalisedSerial(serial);
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  const std::shared_ptr<const Pkcs12Context> context = cache.Context();
  const auto key = std::make_pair(folder, wanted);
  if (auto hit = cache.entries.find(key); hit != cache.entries.end()) {
    P12Ptr p12 = Decode(hit->second.arquivoBytes, *context);
    if (p12 && PasswordOpens(p12.get(), password)) return hit->second.certificado;
    throw Exception("Senha do Certificado Digital não confere com o arquivo: " + hit->second.certificado->Arquivo());
  }

  std::vector<std::string> wrongPassword;
  std::vector<std::string> unreadable;
  std::vector<std::string> needLegacy;
  for (const auto& path : StoreFiles(folder)) {
    const std::string name = path.string();
    std::string bytes;
    try {
      bytes = rtl::ReadWholeFile(name);
    } catch (const Exception&) {
      unreadable.push_back(name);
      continue;
    }
    P12Ptr p12 = Decode(bytes, *context);
    if (!p12) {
      unreadable.push_back(name);
      continue;
    }
    if (!PasswordOpens(p12.get(), password)) {
      wrongPassword.push_back(name);
      continue;
    }
    Opened opened;
    if (PKCS12_parse(p12.get(), password.c_str(), &opened.key, &opened.leaf, &opened.others) != 1) {
      (UnsupportedAlgorithm() && !context->HasLegacy() ? needLegacy : unreadable).push_back(name);
      ERR_clear_error();
      continue;
    }
    if (opened.leaf == nullptr) {
      // No key in the file: its certificates still tell whether it was the one asked for.
      for (int i = 0; i < sk_X509_num(opened.others); ++i)
        if (SerialNumberOf(sk_X509_value(opened.others, i)) == wanted)
          throw Exception("Certificado Digital sem chave privada: " + name);
      continue;
    }
    if (SerialNumberOf(opened.leaf) != wanted) continue;
    if (opened.key == nullptr) throw Exception("Certificado Digital sem chave privada: " + name);
    if (X509_check_private_key(opened.leaf, opened.key) != 1) {
      ERR_clear_error();
      throw Exception("Erro ao criar a chave do CSP.");
    }
    std::vector<X509*> chain;
    while (opened.others != nullptr && sk_X509_num(opened.others) > 0) chain.push_back(sk_X509_shift(opened.others));
    auto found = std::make_shared<const TCertificado>(std::exchange(opened.leaf, nullptr),
                                                      std::exchange(opened.key, nullptr), std::move(chain), name,
                                                      context);
    cache.entries[key] = CacheEntry{found, std::move(bytes)};
    return found;
  }
  ERR_clear_error();
  if (!wrongPassword.empty())
    throw Exception("Senha do Certificado Digital não confere com o arquivo: " + Joined(wrongPassword));
  if (!needLegacy.empty())
    throw Exception("Não foi possível carregar o módulo legacy do OpenSSL (pasta " + context->ModulesFolder() +
                    "), necessário para ler Certificado Digital com cifra antiga: " + Joined(needLegacy));
  if (!unreadable.empty()) throw Exception("Arquivo de Certificado Digital ilegível: " + Joined(unreadable));
  return nullptr;
}

void ClearCache() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.entries.clear();
}

TProviderModulesFolder::TProviderModulesFolder(std::string folder) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  previous_ = std::exchange(cache.modulesFolder, std::move(folder));
  cache.context.reset();
}

TProviderModulesFolder::~TProviderModulesFolder() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.modulesFolder = previous_;
  cache.context.reset();
}

}  // namespace ZemoCertificados

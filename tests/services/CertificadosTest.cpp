// The certificate lookup of the settings over a folder of PKCS#12 files: the serial as users
// type it, the store's order, files of the older encryption, and the clear errors for a wrong
// password, a file without key, unreadable files and a missing legacy module. The password never
// appears in a message.
#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cte/CTeConfiguracoes.h"
#include "foundation/DFeUtil.h"
#include "services/Certificados.h"
#include "tests/services/ServicesSupport.h"

namespace {

using namespace zemotest;
using ZemoCTeConfiguracoes::TConfiguracoes;

// 2049-12-31 23:59:59 UTC, the test certificates' end of validity, in local time.
TDateTime ExpectedExpiry() {
  // The tm fields count years from 1900 and months from 0, so 149 and 11 mean December 2049.
  // timegm reads them as UTC and localtime_r converts them to the host's zone, so the result
  // matches DataVenc in any zone.
  std::tm utc{};
  utc.tm_year = 149;
  utc.tm_mon = 11;
  utc.tm_mday = 31;
  utc.tm_hour = 23;
  utc.tm_min = 59;
  utc.tm_sec = 59;
  const std::time_t when = ::timegm(&utc);
  std::tm local{};
  ::localtime_r(&when, &local);
  return rtl::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         rtl::EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, 0);
}

struct StoreFile {
  const char* name;       // name in the store folder
  std::string source;     // file copied there; empty writes `name` with bytes that are no PKCS#12
};

// Each case fills a fresh folder, sets the serial and password, and expects either an error text
// or the found certificate's subject and CNPJ.
struct LookupCase {
  const char* title;
  std::vector<StoreFile> files;
  std::string serial;
  std::string password;
  std::string error;      // "" when found; "%" stands for the store folder
  std::string subject;
  std::string cnpj;
  std::string modulesFolder = {};  // where OpenSSL's provider modules are looked for; its own when empty
};

// The client's key and certificate (with the CA) exported by the openssl tool the older way
// (RC2-40 for the certificates, 3DES for the key), as files made by older systems are.
std::string MakeLegacyP12(const std::filesystem::path& file) {
  const TestPki& pki = GetTestPki();
  // Every path is single-quoted in the shell command and stderr is discarded; the tool must exit
  // with 0.
  const std::string command = "openssl pkcs12 -export -legacy -in '" + pki.clientCertPem + "' -inkey '" +
                              pki.clientKeyPem + "' -certfile '" + pki.caCert + "' -passout 'pass:" +
                              pki.clientPassword + "' -out '" + file.string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  // Only a file that OpenSSL's default provider alone cannot open tests anything.
  const std::string bytes = ReadFile(file);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  PKCS12* p12 = d2i_PKCS12(nullptr, &data, static_cast<long>(bytes.size()));
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  // PKCS12_parse must fail even with the right password, proving the file needs the legacy
  // algorithms. Each pointer is freed whether or not it was set.
  EXPECT_TRUE(p12 != nullptr && PKCS12_parse(p12, pki.clientPassword.c_str(), &key, &cert, nullptr) != 1);
  EVP_PKEY_free(key);
  X509_free(cert);
  PKCS12_free(p12);
  // Drops the errors that the expected failure queued on this thread, so they cannot surface in
  // later OpenSSL calls.
  ERR_clear_error();
  return file.string();
}

TEST(CertificadosTest, LookupCases) {
  const TestPki& pki = GetTestPki();
  const std::string pass = pki.clientPassword;
  TempFolder root;
  // The legacy file is made once outside the case folders and copied into each case that uses it.
  const std::string legacy = MakeLegacyP12(root.Path() / "legado-origem.pfx");
  // An empty folder given as the provider modules folder, so the legacy module cannot be loaded
  // from it.
  const std::filesystem::path noModules = root.Path() / "sem-modulos";
  std::filesystem::create_directories(noModules);
  // The cases show several rules. A serial is matched after blanks, leading zeros and case are
  // normalised. Between two files with one serial, the first by name wins. ".PFX" counts while
  // ".pem" does not. An unreadable file is reported even when another file sits beside it.
  const std::vector<LookupCase> cases = {
      {"serial com brancos, zeros e minúsculas", {{"cliente.pfx", pki.clientP12}}, pki.clientSerialVariant, pass, "",
       pki.clientSubject, pki.clientCnpj},
      {"serial exato entre outros arquivos", {{"a.p12", pki.noCnpjP12}, {"cliente.PFX", pki.clientP12}, {"notas.txt", ""}},
       pki.clientSerialHex, pass, "", pki.clientSubject, pki.clientCnpj},
      {"sem CNPJ", {{"x.p12", pki.noCnpjP12}}, pki.noCnpjSerialHex, pass, "",
       "CN=PESSOA SEM CNPJ, OU=Teste Zemo, O=ICP-Brasil, C=BR", ""},
      {"dois arquivos com um serial: o primeiro pelo nome", {{"b.pfx", pki.clientP12}, {"a.pfx", pki.twinP12}},
       pki.clientSerialHex, pass, "", pki.twinSubject, pki.clientCnpj},
      {"o mesmo, nomes trocados", {{"a.pfx", pki.clientP12}, {"b.pfx", pki.twinP12}}, pki.clientSerialHex, pass, "",
       pki.clientSubject, pki.clientCnpj},
      {"serial vazio", {{"cliente.pfx", pki.clientP12}}, "  ", pass,
       "Número de Série do Certificado Digital não especificado !", "", ""},
      {"não encontrado", {{"cliente.pfx", pki.clientP12}}, "ABCDEF", pass, "Certificado Digital não encontrado!", "", ""},
      {"outra extensão não conta", {{"cliente.pem", pki.clientP12}}, pki.clientSerialHex, pass,
       "Certificado Digital não encontrado!", "", ""},
      {"pasta vazia", {}, pki.clientSerialHex, pass, "Certificado Digital não encontrado!", "", ""},
      {"senha errada", {{"cliente.pfx", pki.clientP12}}, pki.clientSerialHex, "senha-errada",
       "Senha do Certificado Digital não confere com o arquivo: %cliente.pfx", "", ""},
      {"senha vazia", {{"cliente.pfx", pki.clientP12}}, pki.clientSerialHex, "",
       "Senha do Certificado Digital não confere com o arquivo: %cliente.pfx", "", ""},
      {"sem chave privada", {{"cliente.pfx", pki.noKeyP12}}, pki.clientSerialHex, pass,
       "Certificado Digital sem chave privada: %cliente.pfx", "", ""},
      {"arquivo ilegível", {{"quebrado.pfx", ""}, {"cliente.pfx", pki.noCnpjP12}}, pki.clientSerialHex, pass,
       "Arquivo de Certificado Digital ilegível: %quebrado.pfx", "", ""},
      {"cifra antiga", {{"legado.pfx", legacy}}, pki.clientSerialVariant, pass, "", pki.clientSubject, pki.clientCnpj},
      {"cifra antiga, senha errada", {{"legado.pfx", legacy}}, pki.clientSerialHex, "senha-errada",
       "Senha do Certificado Digital não confere com o arquivo: %legado.pfx", "", ""},
      {"cifra antiga sem o módulo legacy", {{"legado.pfx", legacy}}, pki.clientSerialHex, pass,
       "Não foi possível carregar o módulo legacy do OpenSSL (pasta " + noModules.string() +
           "), necessário para ler Certificado Digital com cifra antiga: %legado.pfx",
       "", "", noModules.string()},
      {"cifra atual sem o módulo legacy", {{"cliente.pfx", pki.clientP12}}, pki.clientSerialHex, pass, "",
       pki.clientSubject, pki.clientCnpj, noModules.string()},
  };
  int n = 0;
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Each case gets its own numbered folder: 1, 2 and so on.
    const std::filesystem::path folder = root.Path() / std::to_string(++n);
    std::filesystem::create_directories(folder);
    for (const StoreFile& f : c.files) {
      if (f.source.empty())
        WriteFile(folder / f.name, "isto não é um PKCS#12");
      else
        std::filesystem::copy_file(f.source, folder / f.name);
    }
    // The modules folder object is built only when a case names one, and it lives until the end of
    // the iteration, covering the lookup.
    std::optional<ZemoCertificados::TProviderModulesFolder> modules;
    if (!c.modulesFolder.empty()) modules.emplace(c.modulesFolder);
    TConfiguracoes conf(nullptr);
    auto& cert = conf.Certificados();
    cert.SetPathCertificados(folder.string());
    cert.SetNumeroSerie(c.serial);
    cert.Senha = c.password;
    ZemoCertificados::PCertificado found;
    std::string error = ErrorOf([&] { found = cert.GetCertificate(); });
    std::string expected = c.error;
    // The "%" becomes the case folder plus "/"; for example, "%cliente.pfx" becomes
    // ".../10/cliente.pfx".
    if (const std::size_t at = expected.find('%'); at != std::string::npos)
      expected.replace(at, 1, folder.string() + "/");
    EXPECT_EQ(error, expected);
    // An empty password is skipped, because find("") always matches at position 0.
    if (!c.password.empty()) {
      EXPECT_EQ(error.find(c.password), std::string::npos);
    }
    if (!expected.empty()) continue;
    ASSERT_NE(found, nullptr);
    // The found certificate's serial equals the typed serial once normalised.
    EXPECT_EQ(found->NumeroSerie(), ZemoCertificados::NormalisedSerial(c.serial));
    EXPECT_EQ(cert.SubjectName(), c.subject);
    EXPECT_EQ(cert.CNPJ(), c.cnpj);
    EXPECT_EQ(cert.DataVenc(), ExpectedExpiry());
  }
}

TEST(CertificadosTest, GettersLookUpOnFirstUseAndKeepWhatTheyFound) {
  const TestPki& pki = GetTestPki();
  TempFolder folder;
  std::filesystem::copy_file(pki.clientP12, folder.Path() / "cliente.pfx");
  std::filesystem::copy_file(pki.noCnpjP12, folder.Path() / "outro.pfx");
  TConfiguracoes conf(nullptr);
  auto& cert = conf.Certificados();
  // Prefix ends in the separator, as the last expected message shows by joining it directly to
  // "cliente.pfx".
  cert.SetPathCertificados(folder.Prefix());
  cert.SetNumeroSerie(pki.clientSerialHex);
  cert.Senha = pki.clientPassword;
  EXPECT_EQ(cert.CNPJ(), pki.clientCnpj);  // the first getter runs the lookup
  EXPECT_EQ(cert.SubjectName(), pki.clientSubject);

  // A certificate without CNPJ keeps the one found before; a failing lookup resets nothing.
  cert.SetNumeroSerie(pki.noCnpjSerialHex);
  ASSERT_NE(cert.GetCertificate(), nullptr);
  EXPECT_EQ(cert.CNPJ(), pki.clientCnpj);
  EXPECT_EQ(cert.SubjectName(), "CN=PESSOA SEM CNPJ, OU=Teste Zemo, O=ICP-Brasil, C=BR");
  // No file in the folder has this serial.
  cert.SetNumeroSerie("ABC");
  EXPECT_EQ(ErrorOf([&] { cert.GetCertificate(); }), "Certificado Digital não encontrado!");
  EXPECT_EQ(cert.SubjectName(), "CN=PESSOA SEM CNPJ, OU=Teste Zemo, O=ICP-Brasil, C=BR");

  // Once cached, a certificate still asks for its own password.
  cert.SetNumeroSerie(pki.clientSerialHex);
  // The serial matches a certificate found earlier, yet the wrong password is still rejected.
  cert.Senha = "outra";
  EXPECT_EQ(ErrorOf([&] { cert.GetCertificate(); }),
            "Senha do Certificado Digital não confere com o arquivo: " + folder.Prefix() + "cliente.pfx");
}

TEST(CertificadosTest, StoreFolderDefaultsToOneBesideTheProgram) {
  TConfiguracoes conf(nullptr);
  // The default folder is "certificados/" under the program's path.
  EXPECT_EQ(conf.Certificados().PathCertificados(), DFeUtil::ApplicationPath() + "certificados/");
  conf.Certificados().SetPathCertificados(" /srv/certs ");
  // The given path is trimmed of blanks and gets a trailing slash.
  EXPECT_EQ(conf.Certificados().PathCertificados(), "/srv/certs/");
}

// The settings' ClearCache reaches the folder store: the next lookup reads the file anew.
TEST(CertificadosTest, ClearingTheCacheReadsTheCertificateAnew) {
  const TestPki& pki = GetTestPki();
  TempFolder folder;
  std::filesystem::copy_file(pki.clientP12, folder.Path() / "cliente.pfx");
  TConfiguracoes conf(nullptr);
  conf.Certificados().SetPathCertificados(folder.Prefix());
  conf.Certificados().SetNumeroSerie(pki.clientSerialHex);
  conf.Certificados().Senha = pki.clientPassword;
  const ZemoCertificados::PCertificado first = conf.Certificados().GetCertificate();
  ASSERT_NE(first, nullptr);
  // Before clearing, a second lookup returns the very same object.
  EXPECT_EQ(conf.Certificados().GetCertificate(), first);
  ZemoCTeConfiguracoes::TCertificadosConf::ClearCache();
  const ZemoCertificados::PCertificado again = conf.Certificados().GetCertificate();
  ASSERT_NE(again, nullptr);
  // After ClearCache the object is new, but its certificate bytes are the same.
  EXPECT_NE(again, first);
  EXPECT_EQ(again->CertificadoBase64(), first->CertificadoBase64());
}

TEST(CertificadosTest, ConcurrentLookupsShareOneCertificate) {
  const TestPki& pki = GetTestPki();
  TempFolder folder;
  std::filesystem::copy_file(pki.clientP12, folder.Path() / "cliente.pfx");
  // Eight slots, filled by eight threads at once.
  std::vector<ZemoCertificados::PCertificado> found(8);
  std::vector<std::thread> threads;
  for (auto& slot : found)
    threads.emplace_back([&] { slot = ZemoCertificados::FindCertificate(folder.Prefix(), pki.clientSerialHex, pki.clientPassword); });
  // Every thread is joined before any slot is read.
  for (auto& t : threads) t.join();
  for (const auto& f : found) {
    ASSERT_NE(f, nullptr);
    // Every concurrent lookup got the same object, not just equal content.
    EXPECT_EQ(f.get(), found.front().get());
  }
}

}  // namespace

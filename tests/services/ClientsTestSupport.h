// Shared by the tests of the situation, cancellation, voiding, register and event clients: a
// component on the fake transport with the test PKI's certificate, the reply envelopes, a signed
// CT-e on disk and the files a call leaves behind.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cte/CTeComponent.h"
#include "cte/CTeConfiguracoes.h"
#include "foundation/Text1252.h"
#include "services/CTeUtil.h"
#include "services/CTeWebServices.h"
#include "tests/cte/TempFolder.h"
#include "tests/services/ServicesSupport.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/TestPki.h"

namespace clientstest {

namespace fs = std::filesystem;

// The key of the road CT-e of tests/data/cte/golden, issued in SP.
inline const std::string kKey = "35120511222333000181570010000010011102030409";
inline const std::string kCteNs = "xmlns=\"http://www.portalfiscal.inf.br/cte\"";

// A component set for homologation in SP with the test PKI's client certificate, its save folder
// "saved/" and every kind folder under the scratch folder, posting to the fake transport.
struct Services {
  TempFolder folder;
  ZemoCTe::TZemoCTe component;
  zemotest::FakeTransport fake;
  std::vector<std::string> log;
  std::vector<std::string> shown;
  std::vector<int> statuses;

  Services() {
    auto& settings = component.Configuracoes();
    settings.Geral().SetPathSalvar(folder.Prefix() + "saved/");
    settings.Geral().PathSchemas = SchemaFolder();
    settings.WebServices().SetUF("SP");
    settings.WebServices().SetAmbiente(kivConversao::taHomologacao);
    settings.WebServices().Visualizar = true;
    settings.Certificados().SetPathCertificados(zemotest::GetTestPki().folder);
    settings.Certificados().SetNumeroSerie(zemotest::GetTestPki().clientSerialHex);
    settings.Certificados().Senha = zemotest::GetTestPki().clientPassword;
    auto& files = settings.Arquivos();
    files.PathCTe = folder.Prefix() + "cte";
    files.PathCan = folder.Prefix() + "can";
    files.PathCCe = folder.Prefix() + "cce";
    files.PathInu = folder.Prefix() + "inu";
    files.PathEvento = folder.Prefix() + "evento";
    component.WebServices().SetTransportFactory(fake.Factory());
    component.OnGerarLog = [this](const std::string& m) { log.push_back(m); };
    component.ShowMessage = [this](const std::string& m) { shown.push_back(m); };
    component.OnStatusChange = [this](ZemoCTe::TZemoCTe& sender) { statuses.push_back(sender.Status()); };
  }
  ZemoCTeWebServices::TWebServices& ws() { return component.WebServices(); }
  ZemoCTeConfiguracoes::TConfiguracoes& settings() { return component.Configuracoes(); }

  // The official schemas plus the correction-letter and cancellation detail schemas of the
  // tests' own (layout 1.04 publishes neither).
  std::string SchemaFolder() const {
    const fs::path target = folder.Path() / "schemas";
    fs::create_directories(target);
    for (const auto& entry : fs::directory_iterator(zemotest::CteSchemas()))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), target / entry.path().filename());
    fs::copy_file(zemotest::ServicesData("evCCeCTe.xsd"), target / "evCCeCTe_v1.04.xsd");
    fs::copy_file(zemotest::ServicesData("evCancCTe.xsd"), target / "evCancCTe_v1.04.xsd");
    return target.string() + "/";
  }

  // Every file under the scratch folder but the schemas, by path relative to it, with its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
      if (!entry.is_regular_file()) continue;
      const std::string relative = fs::relative(entry.path(), folder.Path()).generic_string();
      if (relative.rfind("schemas/", 0) == 0) continue;
      files[relative] = TempFolder::Read(entry.path());
    }
    return files;
  }
  // The names of those files.
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Files()) names.push_back(name);
    return names;
  }
};

// A voiding of the numbers 10 to 20 of series 1, model 57, year 12, with its justification.
inline ZemoCTeWebServices::TCTeInutilizacao& FillVoidingRequest(ZemoCTeWebServices::TCTeInutilizacao& v) {
  v.CNPJ = "11222333000181";
  v.ano = 12;
  v.modelo = 57;
  v.serie = 1;
  v.nCTIni = 10;
  v.nCTFin = 20;
  v.xJust = "Falha no sistema de numeracao";
  return v;
}

// A SOAP 1.2 reply whose result element `result` holds `content`.
inline std::string Reply(const std::string& result, const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap:Body><" + result + " xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/x\">" + content + "</" + result +
         "></soap:Body></soap:Envelope>";
}

// The road CT-e signed with the test certificate, on one line.
inline std::string SignedRoadCte() {
  static const std::string signedXml = [] {
    std::string result, message;
    CTeUtil::Sign(zemotest::UnsignedGoldenCte("road.xml"), *zemotest::ClientCertificate(), result, message);
    return result;
  }();
  return signedXml;
}

// The CTe element of a signed CT-e text (without its declaration).
inline std::string CteElement(const std::string& document) {
  const std::size_t from = document.find("<CTe ");
  const std::size_t to = document.rfind("</CTe>");
  return document.substr(from, to + 6 - from);
}

// Writes the text as the UTF-8 of the library's single-byte text.
inline void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  zemotest::WriteFile(path.string(), text1252::ToUtf8(text));
}

// Whether xmlsec1 verifies the `n`-th (from 1) signature of the document `bytes` (as on disk)
// with the test CA as the only trust; `output` gets what it said.
inline bool SignatureVerifies(const std::string& bytes, int n, std::string& output) {
  std::string folder = (fs::temp_directory_path() / "zemo-xmlsec1-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return false;
  const std::string file = folder + "/signed.xml";
  zemotest::WriteFile(file, bytes);
  const std::string log = folder + "/xmlsec1.log";
  std::string ids;
  for (const char* element : {"infCte", "infEvento", "infCanc", "infInut"})
    ids += " --id-attr:Id 'http://www.portalfiscal.inf.br/cte:" + std::string(element) + "'";
  const std::string command = "xmlsec1 --verify --trusted-pem '" + zemotest::GetTestPki().caCert + "'" + ids +
                              " --node-xpath \"(//*[local-name()='Signature'])[" + std::to_string(n) + "]\" '" +
                              file + "' > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  output = zemotest::ReadFile(log);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The text of a file as the library writes it: the lines joined with CR LF, a last one too.
inline std::string Saved(const std::string& text) { return text + "\r\n"; }

}  // namespace clientstest

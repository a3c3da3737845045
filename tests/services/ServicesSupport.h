// Shared by the services tests: fixtures read as the library's single-byte text, an unsigned
// CT-e made from a written one, and the independent check of a signature with xmlsec1.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cte/CTeConfiguracoes.h"
#include "foundation/Conversao.h"
#include "foundation/Currency.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Text1252.h"
#include "services/Certificados.h"
#include "services/EventoCTe.h"
#include "tests/cte/TempFolder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestPki.h"

namespace zemotest {

inline std::string ServicesData(const std::string& name) { return std::string(ZEMO_TEST_DATA) + "/services/" + name; }
inline std::string CteSchemas() { return std::string(ZEMO_SCHEMAS) + "/cte-1.04"; }

// The text with "&", "<" and ">" escaped: an answer as an authority sends it inside the result
// element as text, the one way a well-formed envelope carries an answer that is not XML on its own
// (one with its own declaration, cut short, or with a reference XML cannot read).
inline std::string EscapedText(const std::string& answer) {
  std::string text;
  for (char c : answer) {
    if (c == '&')
      text += "&amp;";
    else if (c == '<')
      text += "&lt;";
    else if (c == '>')
      text += "&gt;";
    else
      text += c;
  }
  return text;
}

// A UTF-8 fixture as the library holds it (Windows-1252).
inline std::string Fixture1252(const std::string& path) {
  return text1252::FromUtf8(ReadFile(path)).value();
}

// A written CT-e (tests/data/cte/golden) without its Signature element and the line break and
// indentation before it, as an issuer has it before signing; still indented.
inline std::string UnsignedGoldenCte(const std::string& name) {
  std::string text = Fixture1252(std::string(ZEMO_TEST_DATA) + "/cte/golden/" + name);
  const std::size_t from = text.find("<Signature");
  const std::size_t to = text.find("</Signature>");
  std::size_t start = from;
  while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\n' || text[start - 1] == '\r')) --start;
  return text.substr(0, start) + text.substr(to + 12);
}

// The test client's certificate, found in the test PKI's own folder (its first file).
inline ZemoCertificados::PCertificado ClientCertificate() {
  const TestPki& pki = GetTestPki();
  return ZemoCertificados::FindCertificate(pki.folder, pki.clientSerialHex, pki.clientPassword);
}

// Settings that sign with, and connect as, the test client and trust the test CA.
inline void UseTestClient(ZemoCTeConfiguracoes::TConfiguracoes& settings) {
  const TestPki& pki = GetTestPki();
  settings.Certificados().SetPathCertificados(pki.folder);
  settings.Certificados().SetNumeroSerie(pki.clientSerialHex);
  settings.Certificados().Senha = pki.clientPassword;
  settings.WebServices().CABundle = pki.caCert;
}

// An event of the request for the key, sequence 1, with the details its type needs: a
// correction, a cancellation's protocol and reason, or an EPEC's values.
inline void AddTestEvent(morvEventoCTe::TEventoCTe& events, kivConversao::TkivTpEvento type, const std::string& key) {
  using namespace kivConversao;
  auto& e = events.Evento.Add().InfEvento;
  e.CNPJ = "11222333000181";
  e.chCTe = key;
  e.dhEvento = rtl::EncodeDate(2014, 3, 20) + rtl::EncodeTime(10, 30, 0, 0);
  e.tpEvento = type;
  e.nSeqEvento = 1;
  if (type == teCCe) {
    auto& c = e.detEvento.infCorrecao.Add();
    c.grupoAlterado = "ide";
    c.campoAlterado = "natOp";
    c.valorAlterado = "PRESTACAO DE SERVICO";
  } else if (type == teCancelamento) {
    e.detEvento.nProt = "135120000000001";
    e.detEvento.xJust = "Erro na emissao do conhecimento";
  } else if (type == teEPEC) {
    e.detEvento.xJust = "Falha na comunicacao com a SEFAZ";
    e.detEvento.vICMS = Currency::FromUnits(1200);
    e.detEvento.vTPrest = Currency::FromUnits(10000);
    e.detEvento.vCarga = Currency::FromUnits(500000);
    e.detEvento.toma = tmRemetente;
    e.detEvento.UF = "SP";
    e.detEvento.CNPJCPF = "11222333000181";
    e.detEvento.IE = "110042490114";
    e.detEvento.modal = mdRodoviario;
    e.detEvento.UFIni = "SP";
    e.detEvento.UFFim = "RJ";
  }
}

// The message of the Exception `action` raises; "" when it raises none.
template <class F>
std::string ErrorOf(F&& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

// Whether xmlsec1 verifies the signature of `signedXml` (the library's text, sent as UTF-8)
// on the element `idElement` with the test CA as the only trust; `output` gets what it said.
inline bool VerifiedByXmlsec1(const std::string& signedXml, const std::string& idElement, std::string& output) {
  std::string folder = (std::filesystem::temp_directory_path() / "zemo-xmlsec1-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return false;
  const std::string file = folder + "/signed.xml";
  WriteFile(file, text1252::ToUtf8(signedXml));
  const std::string log = folder + "/xmlsec1.log";
  const std::string command = "xmlsec1 --verify --trusted-pem '" + GetTestPki().caCert +
                              "' --id-attr:Id 'http://www.portalfiscal.inf.br/cte:" + idElement + "' '" + file +
                              "' > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  output = ReadFile(log);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zemotest

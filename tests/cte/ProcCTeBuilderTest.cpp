/*
 * Tests that TProcCTe::GenerateXml puts the CT-e element of a saved file and one protocol into a
 * single cteProc document. Each expected document is built here from the same pieces, and the
 * output text must match it exactly. The protocol comes from the object's own fields, from a
 * batch-result reply (PathRetConsReciCTe) or from a situation reply (PathRetConsSitCTe). Each test
 * sets PathCTe and at most one reply path, calls GenerateXml, then checks
 * Gerador.ArquivoFormatoXML, the alert list and the fields the run writes back, nProt and chCTe.
 * Failures must return false, give the listed alert lines in order and leave the document empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cte/ProcCTe.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "tests/cte/TempFolder.h"
#include "tests/support/SchemaValidation.h"

using morvProcCTe::TProcCTe;
using namespace kivConversao;
namespace fs = std::filesystem;

namespace {

// Fixture folder for these tests. It ends with "/" so file names can be appended directly.
const std::string kData = std::string(ZEMO_TEST_DATA) + "/cte/procbuilder/";
// The key the tests expect GenerateXml to read from cte.xml into chCTe. Every expected protocol
// built here carries it as well.
constexpr const char* kKey = "35140212345678000195570010000001231000001231";
constexpr const char* kProcSchema = "cte-1.04/procCTe_v1.04.xsd";
// No line break follows the declaration, so the builder must write the prolog and the root tag
// with nothing between them.
constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc versao=\"1.04\" xmlns=\"http://www.portalfiscal.inf.br/cte\">";

// The CT-e element of the saved document, as the authorised document must carry it.
std::string CTeElement() {
  // Reads the fixture as raw bytes. The expected CT-e element is cut from the same file the
  // builder reads, so both are the same text.
  const std::string file = TempFolder::Read(kData + "cte.xml");
  const std::size_t start = file.find("<CTe xmlns");
  const std::size_t end = file.find("</CTe>");
  // Adding 6, the length of "</CTe>", keeps the closing tag in the slice. Both markers must be
  // present in cte.xml.
  return file.substr(start, end + 6 - start);
}

// The expected document is head, CT-e element, protocol and closing tag, joined with no
// whitespace, so any extra text from the builder fails the comparison.
std::string Document(const std::string& protocol) { return kHead + CTeElement() + protocol + "</cteProc>"; }

// Copies the alert list into a vector so gtest can compare it with == and print it when an
// assertion fails.
std::vector<std::string> Alerts(const TProcCTe& proc) {
  std::vector<std::string> lines;
  for (int i = 0; i < proc.Gerador.ListaDeAlertas.Count(); ++i) lines.push_back(proc.Gerador.ListaDeAlertas[i]);
  return lines;
}

std::string Protocol(const std::string& idPart, const std::string& verAplic, const std::string& dhRecbto,
                     const std::string& nProt, const std::string& digVal, const std::string& cStat,
                     const std::string& xMotivo) {
  // idPart must close the infProt start tag itself: either an Id attribute ending in ">" or ">"
  // alone. tpAmb is fixed at 2 and chCTe at kKey. The values are inserted as given, so callers
  // pass text that is already escaped.
  return "<protCTe versao=\"1.04\"><infProt" + idPart + "<tpAmb>2</tpAmb><verAplic>" + verAplic +
         "</verAplic><chCTe>" + kKey + "</chCTe><dhRecbto>" + dhRecbto + "</dhRecbto><nProt>" + nProt +
         "</nProt><digVal>" + digVal + "</digVal><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo +
         "</xMotivo></infProt></protCTe>";
}

// The protocol expected whenever the authorisation is used. It is shared by the own-fields test,
// the batch result, the plain situation reply and the cancelled reply that holds no cancellation.
const std::string kAuthorised =
    Protocol(" Id=\"CTe135140000012345\">", "SP-CTe-21-01-2014", "2014-02-01T08:05:09", "135140000012345",
             "b3JpZ2luYWwgZGlnZXN0IHZhbHVl", "100", "Autorizado o uso do CT-e");

// ---- Own fields ----

TEST(ProcCTeBuilderTest, OwnFieldsWithTheKeyReadFromTheFile) {
  TProcCTe proc;
  proc.PathCTe = kData + "cte.xml";
  proc.tpAmb = taHomologacao;
  proc.verAplic = "SP-CTe-21-01-2014";
  // The date and time are summed into one TDateTime. It must be written as 2014-02-01T08:05:09,
  // with no fraction and no offset.
  proc.dhRecbto = rtl::EncodeDate(2014, 2, 1) + rtl::EncodeTime(8, 5, 9, 0);
  proc.nProt = "135140000012345";
  proc.digVal = "b3JpZ2luYWwgZGlnZXN0IHZhbHVl";
  proc.cStat = 100;
  proc.xMotivo = "Autorizado o uso do CT-e";
  proc.Id = "CTe135140000012345";
  ASSERT_TRUE(proc.GenerateXml()) << ::testing::PrintToString(Alerts(proc));
  // chCTe was never assigned, so this checks that the run filled it from the CT-e file.
  EXPECT_EQ(proc.chCTe, kKey);
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, Document(kAuthorised));
  EXPECT_EQ(zemotest::SchemaErrors(proc.Gerador.ArquivoFormatoXML, kProcSchema), std::vector<std::string>{});
}

// tpAmb taProducao writes 1. Fields left unset still produce elements: dhRecbto as
// 1899-12-30T00:00:00, an empty digVal and cStat 0. infProt gets no Id attribute at all.
TEST(ProcCTeBuilderTest, OwnFieldsAreEscapedAndAnEmptyIdIsLeftOut) {
  TProcCTe proc;
  proc.PathCTe = kData + "cte.xml";
  proc.tpAmb = taProducao;
  proc.nProt = "1";
  // "&", "<" and ">" must come out as entities. The quotes in verAplic become &quot;.
  proc.xMotivo = "A & B <c>";
  proc.verAplic = "\"v\"";
  ASSERT_TRUE(proc.GenerateXml());
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML,
            Document("<protCTe versao=\"1.04\"><infProt><tpAmb>1</tpAmb><verAplic>&quot;v&quot;</verAplic><chCTe>" +
                     std::string(kKey) +
                     "</chCTe><dhRecbto>1899-12-30T00:00:00</dhRecbto><nProt>1</nProt><digVal></digVal>"
                     "<cStat>0</cStat><xMotivo>A &amp; B &lt;c&gt;</xMotivo></infProt></protCTe>"));
}

// ---- Batch-result reply ----

TEST(ProcCTeBuilderTest, BatchResultTakesTheProtocolOfThisKey) {
  TProcCTe proc;
  proc.PathCTe = kData + "cte.xml";
  proc.PathRetConsReciCTe = kData + "retConsReciCTe-3.xml";
  proc.nProt = "999";  // emptied: the reply decides
  // This alert exists before the run. The ASSERT_TRUE below shows that a protocol found in the
  // batch reply still lets the run succeed.
  proc.Gerador.AddAlert("X", "earlier", "earlier", "an earlier run's alert");
  ASSERT_TRUE(proc.GenerateXml()) << ::testing::PrintToString(Alerts(proc));
  // The batch-result path writes the matched protocol number back into nProt.
  EXPECT_EQ(proc.nProt, "135140000012345");
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, Document(kAuthorised));
  EXPECT_EQ(zemotest::SchemaErrors(proc.Gerador.ArquivoFormatoXML, kProcSchema), std::vector<std::string>{});
}

// The reply holds two protocols and neither is for kKey. Each one gives the same XR01 alert, so
// two identical lines are expected.
TEST(ProcCTeBuilderTest, BatchResultWithoutThisKeyGivesOneAlertPerProtocol) {
  TProcCTe proc;
  proc.PathCTe = kData + "cte.xml";
  proc.PathRetConsReciCTe = kData + "retConsReciCTe-others.xml";
  proc.nProt = "999";
  // Preset output. The assertion at the end shows this failure leaves it in place instead of
  // clearing it.
  proc.Gerador.ArquivoFormatoXML = "kept";
  EXPECT_FALSE(proc.GenerateXml());
  const std::string line = "TAG: ID:XR01/PROTOCOLO/CTe(Numero do protocolo) - Nenhum valor informado.";
  EXPECT_EQ(Alerts(proc), (std::vector<std::string>{line, line}));
  // nProt must be emptied even though no protocol matched.
  EXPECT_EQ(proc.nProt, "");
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, "kept");
}

// ---- Situation reply ----

TEST(ProcCTeBuilderTest, SituationReplies) {
  struct Row {
    const char* file;
    std::string protocol;
  };
  // Each row pairs a situation reply file with the protocol text expected from it. The no-id row
  // expects infProt with no attribute. In the markup row the Id value's quotes become &quot;, "&"
  // is escaped and the character reference &#x5A; is kept.
  const Row rows[] = {
      {"retConsSitCTe-100.xml", kAuthorised},
      {"retConsSitCTe-noid.xml",
       Protocol(">", "SP-CTe-21-01-2014", "2014-02-01T08:05:09", "135140000012345", "b3JpZ2luYWwgZGlnZXN0IHZhbHVl",
                "100", "Autorizado o uso do CT-e")},
      // Cancelled: the cancellation's own fields; it has no digest.
      {"retConsSitCTe-101.xml",
       Protocol(" Id=\"ID135140000054321\">", "SP-CTe-21-01-2014", "2014-02-03T10:20:30", "135140000054321", "",
                "101", "Cancelamento de CT-e homologado")},
      // Cancelled, but the reply holds no cancellation: the authorisation is taken.
      {"retConsSitCTe-101-nocanc.xml", kAuthorised},
      // Copied text stays text: markup and stray "&" escaped, references kept.
      {"retConsSitCTe-markup.xml",
       Protocol(" Id=\"CTe1&quot;2&quot; foo=&quot;x\">", "a &amp; b", "2014-02-01T08:05:09", "135140000012345",
                "b3Jp&#x5A;", "100", "Uso &amp; gozo &lt;b&gt;x&lt;/b&gt;")},
  };
  for (const Row& row : rows) {
    TProcCTe proc;
    proc.PathCTe = kData + "cte.xml";
    proc.PathRetConsSitCTe = kData + row.file;
    proc.nProt = "999";
    ASSERT_TRUE(proc.GenerateXml()) << row.file << ::testing::PrintToString(Alerts(proc));
    EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, Document(row.protocol)) << row.file;
    // Unlike the batch-result path, a situation reply leaves nProt empty, whatever value it held
    // before.
    EXPECT_EQ(proc.nProt, "") << row.file;
    EXPECT_EQ(proc.chCTe, kKey) << row.file;
  }
}

// Schema check for a document built from a situation reply, which the table test above does not
// run.
TEST(ProcCTeBuilderTest, SituationReplyValidates) {
  TProcCTe proc;
  proc.PathCTe = kData + "cte.xml";
  proc.PathRetConsSitCTe = kData + "retConsSitCTe-100.xml";
  ASSERT_TRUE(proc.GenerateXml());
  EXPECT_EQ(zemotest::SchemaErrors(proc.Gerador.ArquivoFormatoXML, kProcSchema), std::vector<std::string>{});
}

// ---- Failures ----

struct FailureRow {
  const char* name;
  std::string pathCTe;
  std::string reci;
  std::string sit;
  std::string nProt;
  std::vector<std::string> alerts;
};

TEST(ProcCTeBuilderTest, FailuresAreAlertsAndNoDocument) {
  const std::string missing = kData + "missing.xml";
  const std::string cte = kData + "cte.xml";
  const std::string xr04 = "TAG: ID:XR04/CTe(CTe) - Arquivo não encontrado.";
  const std::string xr01Key = "TAG: ID:XR01/ID/CTe(Numero da chave do CTe) - Nenhum valor informado.";
  const std::string xr01Prot = "TAG: ID:XR01/PROTOCOLO/CTe(Numero do protocolo) - Nenhum valor informado.";
  // The first row gives three alerts: the CT-e file, the empty key and the missing reply. When
  // both replies are given, only the protocol alert appears. A missing CT-e file with a
  // protocol-less reply gives the file and key alerts but no protocol alert.
  const std::vector<FailureRow> rows = {
      {"no CT-e file, no reply, no protocol number", missing, "", "", "", {xr04, xr01Key,
        "TAG: ID:XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não encontrado."}},
      {"missing batch-result file", cte, missing, "", "", {"TAG: ID:XR06/PROTOCOLO(PROTOCOLO) - Arquivo não encontrado."}},
      {"missing situation file", cte, "", missing, "", {"TAG: ID:XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado."}},
      {"situation reply without a protocol", cte, "", kData + "retConsSitCTe-217.xml", "",
       {"TAG: ID:XR06/SITUAÇÃO(SITUAÇÃO) - Elemento não encontrado."}},
      {"CT-e file without a CT-e", kData + "cte-noelement.xml", "", "", "123",
       {"TAG: ID:XR04/CTe(CTe) - Elemento não encontrado."}},
      {"batch result without any protocol", cte, kData + "retConsReciCTe-empty.xml", "", "", {xr01Prot}},
      {"both replies given", cte, kData + "retConsReciCTe-3.xml", kData + "retConsSitCTe-100.xml", "", {xr01Prot}},
      {"no CT-e file, reply without protocols", missing, kData + "retConsReciCTe-empty.xml", "", "", {xr04, xr01Key}},
  };
  for (const FailureRow& row : rows) {
    TProcCTe proc;
    proc.PathCTe = row.pathCTe;
    proc.PathRetConsReciCTe = row.reci;
    proc.PathRetConsSitCTe = row.sit;
    proc.nProt = row.nProt;
    EXPECT_FALSE(proc.GenerateXml()) << row.name;
    EXPECT_EQ(Alerts(proc), row.alerts) << row.name;
    // No preset here, so the empty string shows that nothing was written on failure.
    EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, "") << row.name;
  }
}

TEST(ProcCTeBuilderTest, CTeMissingButProtocolFoundForAnEmptyKeyBuildsNothing) {
  // A batch reply whose protocol has no key matches the empty key of a missing CT-e file; the
  // alerts so far are dropped, and still no document without a CT-e is reported as built.
  TempFolder temp;
  // This protocol has no chCTe element, so its key is empty.
  TempFolder::Write(temp.Prefix() + "reci.xml",
                    "<retConsReciCTe><protCTe versao=\"1.04\"><infProt><nProt>135140000012345</nProt></infProt>"
                    "</protCTe></retConsReciCTe>");
  TProcCTe proc;
  proc.PathCTe = temp.Prefix() + "missing.xml";
  proc.PathRetConsReciCTe = temp.Prefix() + "reci.xml";
  EXPECT_FALSE(proc.GenerateXml());
  // Only the element-not-found wording of XR04 remains. This differs from the file-not-found line
  // a missing CT-e gives when no protocol matches.
  EXPECT_EQ(Alerts(proc), std::vector<std::string>{"TAG: ID:XR04/CTe(CTe) - Elemento não encontrado."});
  // The protocol number is still taken from the reply even though no document is built.
  EXPECT_EQ(proc.nProt, "135140000012345");
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, "");
}

TEST(ProcCTeBuilderTest, AlertsOfAnEarlierRunStay) {
  TProcCTe proc;
  proc.PathCTe = kData + "missing.xml";
  EXPECT_FALSE(proc.GenerateXml());
  const int first = proc.Gerador.ListaDeAlertas.Count();
  proc.PathCTe = kData + "cte.xml";
  proc.nProt = "135140000012345";
  // A readable CT-e and a protocol number would be enough on a fresh object. Here the run still
  // fails, adds no alert and builds nothing.
  EXPECT_FALSE(proc.GenerateXml());
  EXPECT_EQ(proc.Gerador.ListaDeAlertas.Count(), first);
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, "");
}

// A directory whose name ends in .xml must be reported as a missing file, not read.
TEST(ProcCTeBuilderTest, FolderGivenAsReplyIsNotFound) {
  TempFolder temp;
  fs::create_directories(temp.Prefix() + "folder.xml");
  TProcCTe proc;
  proc.PathCTe = kData + "cte.xml";
  proc.PathRetConsSitCTe = temp.Prefix() + "folder.xml";
  EXPECT_FALSE(proc.GenerateXml());
  EXPECT_EQ(Alerts(proc), std::vector<std::string>{"TAG: ID:XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado."});
}

// Only the first matching element is returned. A missing or unclosed element becomes an empty
// element. A stray "<" or "&" is escaped, while &amp; is kept. &#Xe9; uses a capital X, so it is
// not a reference and gets escaped. Zero, code points above 0x10FFFF, surrogates, named entities
// other than XML's five, and malformed forms are escaped too.
TEST(ProcCTeBuilderTest, ExtractTagElementAlwaysGivesTheElement) {
  const std::pair<const char*, const char*> rows[] = {
      {"<a><b>x</b><b>y</b></a>", "<b>x</b>"},
      {"<a></a>", "<b></b>"},
      {"<b>open only", "<b></b>"},
      {"<b>1 < 2 &amp; 3 & 4</b>", "<b>1 &lt; 2 &amp; 3 &amp; 4</b>"},
      // References XML reads stay; any other would leave the document not well-formed.
      {"<b>&lt;&gt;&quot;&apos;&#233;&#xE9;&#Xe9;&#9;&#x10FFFF;</b>", "<b>&lt;&gt;&quot;&apos;&#233;&#xE9;&amp;#Xe9;&#9;&#x10FFFF;</b>"},
      {"<b>&#xG;&#xi&#;&#x;&nbsp;&#0;&#x110000;&#99999999999;&#xD800;</b>",
       "<b>&amp;#xG;&amp;#xi&amp;#;&amp;#x;&amp;nbsp;&amp;#0;&amp;#x110000;&amp;#99999999999;&amp;#xD800;</b>"},
  };
  // The first argument is the tag name without brackets.
  for (const auto& [text, expected] : rows) EXPECT_EQ(morvProcCTe::ExtractTagElement("b", text), expected) << text;
}

}  // namespace

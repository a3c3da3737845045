/*
 * Drives each reply reader of the CT-e web services through sample replies and pins down what it
 * holds afterwards. A reader gets its text through Leitor.Arquivo, and ReadXml reports whether the
 * read succeeded. A per-test lambda then flattens the fields into one '|'-separated line, which
 * Check compares with the expected line, so fields left at their defaults (0, empty, or '-' for a
 * zero time) show up as gaps. Small builders (ProtocolOf, ReceiptReply, EventRecord) assemble
 * repeated groups, and Respelled changes the letter case of tag names. Check makes a fresh object
 * for every row, while the later tests reuse one object to show that a second read appends list
 * items.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cte/ProcCTe.h"
#include "foundation/DateTime.h"
#include "services/RetCancCTe.h"
#include "services/RetConsCad.h"
#include "services/RetConsReciCTe.h"
#include "services/RetConsSitCTe.h"
#include "services/RetConsStatServ.h"
#include "services/RetEnvCTe.h"
#include "services/RetEventoCTe.h"
#include "services/RetInutCTe.h"
#include "tests/cte/TempFolder.h"

namespace {

// The access key shared by the samples. BatchResult builds a second key by replacing its first two
// digits, 35, with 31, so the four-character prefix that Protocols prints shows 3514 against 3114.
const std::string kKey = "35140311222333000181570010000001230123456789";

// The text with every name of the list spelled as given instead, as some authorities spell them.
std::string Respelled(std::string text, const std::vector<std::pair<std::string, std::string>>& names) {
  // Pairs are applied in order, each to the text the previous ones left. The search resumes just
  // past the inserted spelling, so a spelling that itself contains the name is not matched again.
  // In every call here the two spellings have equal length (e.g. retConsSitCTe to RetConsSitCte),
  // so only the letter case changes and the element boundaries stay where they were.
  for (const auto& [name, spelling] : names)
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + spelling.size()))
      text.replace(at, name.size(), spelling);
  return text;
}

// A zero TDateTime, which a reader leaves when the element is missing or unreadable, prints as
// '-'. Any other value prints as date and time without a zone, so 2014-03-16T08:00:05-03:00 is
// expected to print as 2014-03-16 08:00:05.
std::string At(TDateTime value) { return value == 0 ? "-" : rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", value); }
std::string N(int value) { return std::to_string(value); }

// One reply read into a new object: the result and the object's values in one line.
struct Row {
  const char* name;
  // The reply text handed to the reader.
  std::string reply;
  // What ReadXml is expected to return.
  bool result;
  // The expected rendering from the test's lambda. It is compared even when the read fails, so the
  // partial values a failed read leaves behind are pinned down too.
  std::string values;
};

// Each row gets a new Reply, so no row sees what an earlier one read. The rendering is checked
// after the result, whatever that result was.
template <class Reply>
void Check(const std::vector<Row>& rows, const std::function<std::string(const Reply&)>& values) {
  for (const Row& row : rows) {
    Reply reply;
    reply.Leitor.Arquivo = row.reply;
    EXPECT_EQ(reply.ReadXml(), row.result) << row.name;
    EXPECT_EQ(values(reply), row.values) << row.name;
  }
}

TEST(RepliesTest, Voiding) {
  const std::string reply =
      "<retInutCTe versao=\"1.04\"><infInut Id=\"ID135140000000001\"><tpAmb>2</tpAmb><verAplic>SP-CTe</verAplic>"
      "<cStat>102</cStat><xMotivo>Inutilização de número homologado</xMotivo><cUF>35</cUF><ano>14</ano>"
      "<CNPJ>11222333000181</CNPJ><mod>57</mod><serie>1</serie><nCTIni>10</nCTIni><nCTFin>20</nCTFin>"
      "<dhRecbto>2014-03-15T10:20:30</dhRecbto><nProt>135140000000001</nProt></infInut></retInutCTe>";
  // The request that a procInutCTe record keeps ahead of the reply. Its infInut Id and xJust are
  // what the 'saved with its request' row expects in the first and last fields, with &amp; read
  // back as &.
  const std::string request =
      "<inutCTe versao=\"1.04\"><infInut Id=\"ID351122233300018157001000000010000000020\"><tpAmb>2</tpAmb>"
      "<xServ>INUTILIZAR</xServ><xJust>Falha &amp; sistema de numeracao</xJust></infInut></inutCTe>";
  // In 'malformed time', the nProt that follows the unreadable dhRecbto is expected empty, while
  // the fields before it are kept. 'no reply' shows that an object which read nothing renders
  // tpAmb as 1 and every number as 0.
  Check<morvRetInutCTe::TRetInutCTe>(
      {
          {"voided", reply, true,
           "|2|SP-CTe|102|Inutilização de número homologado|35|14|11222333000181|57|1|10|20|2014-03-15 10:20:30|"
           "135140000000001|"},
          {"refused",
           "<retInutCTe versao=\"1.04\"><infInut><tpAmb>1</tpAmb><verAplic>SP-CTe</verAplic><cStat>241</cStat>"
           "<xMotivo>Rejeição: Um número da faixa já foi utilizado</xMotivo><cUF>35</cUF><ano>14</ano>"
           "<nCTIni>10</nCTIni></infInut></retInutCTe>",
           true, "|1|SP-CTe|241|Rejeição: Um número da faixa já foi utilizado|35|0||0|0|0|0|-||"},
          {"saved with its request", "<procInutCTe versao=\"1.04\">" + request + reply + "</procInutCTe>", true,
           "ID351122233300018157001000000010000000020|2|SP-CTe|102|Inutilização de número homologado|35|14|"
           "11222333000181|57|1|10|20|2014-03-15 10:20:30|135140000000001|Falha & sistema de numeracao"},
          {"malformed time",
           "<retInutCTe><infInut><tpAmb>2</tpAmb><cStat>102</cStat><cUF>35</cUF><ano>14</ano>"
           "<dhRecbto>15/03/2014 10:20</dhRecbto><nProt>135140000000001</nProt></infInut></retInutCTe>",
           false, "|2||102||35|14||0|0|0|0|-||"},
          {"groups in another letter case",
           "<RetInutCte versao=\"1.04\"><INFINUT><tpAmb>2</tpAmb><cStat>102</cStat><cUF>35</cUF><nCTIni>10</nCTIni>"
           "<nCTFin>20</nCTFin></INFINUT></RetInutCte>",
           true, "|2||102||35|0||0|0|10|20|-||"},
          {"no reply", "<html>erro</html>", false, "|1||0||0|0||0|0|0|0|-||"},
      },
      [](const morvRetInutCTe::TRetInutCTe& r) {
        // Fields in order: Id, tpAmb code, verAplic, cStat, xMotivo, cUF, ano, CNPJ, Modelo,
        // Serie, nCTIni, nCTFin, dhRecbto, nProt, xJust.
        return r.Id + "|" + kivConversao::EnvironmentToCode(r.tpAmb) + "|" + r.verAplic + "|" + N(r.cStat) + "|" +
               r.xMotivo + "|" + N(r.cUF) + "|" + N(r.ano) + "|" + r.CNPJ + "|" + N(r.Modelo) + "|" + N(r.Serie) +
               "|" + N(r.nCTIni) + "|" + N(r.nCTFin) + "|" + At(r.dhRecbto) + "|" + r.nProt + "|" + r.xJust;
      });
}

TEST(RepliesTest, BatchSubmission) {
  // The accepted reply sits inside a soap:Body and is still found. 2014-02-30 is a date that does
  // not exist, so that row fails, with nRec (read before the time) kept and tMed left at 0.
  Check<morvRetEnvCTe::TretEnvCTe>(
      {
          {"accepted",
           "<soap:Body><retEnviCte versao=\"1.04\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>SP-CTe</verAplic>"
           "<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><infRec><nRec>351000000012345</nRec>"
           "<dhRecbto>2014-03-15T10:20:30</dhRecbto><tMed>1</tMed></infRec></retEnviCte></soap:Body>",
           true, "2|35|SP-CTe|103|Lote recebido com sucesso|351000000012345|2014-03-15 10:20:30|1"},
          {"refused",
           "<retEnviCte versao=\"1.04\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>SP-CTe</verAplic><cStat>215</cStat>"
           "<xMotivo>Rejeição: Falha no schema XML</xMotivo></retEnviCte>",
           true, "2|35|SP-CTe|215|Rejeição: Falha no schema XML||-|0"},
          {"malformed time",
           "<retEnviCte><tpAmb>2</tpAmb><cStat>103</cStat><infRec><nRec>351000000012345</nRec>"
           "<dhRecbto>2014-02-30T10:20:30</dhRecbto></infRec></retEnviCte>",
           false, "2|0||103||351000000012345|-|0"},
          {"root in another letter case",
           "<retEnviCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.04\"><tpAmb>2</tpAmb><cUF>35</cUF>"
           "<verAplic>SP-CTe</verAplic><cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><infRec>"
           "<nRec>351000000012345</nRec><dhRecbto>2014-03-15T10:20:30</dhRecbto><tMed>1</tMed></infRec></retEnviCTe>",
           true, "2|35|SP-CTe|103|Lote recebido com sucesso|351000000012345|2014-03-15 10:20:30|1"},
          {"no reply", "", false, "1|0||0|||-|0"},
      },
      [](const morvRetEnvCTe::TretEnvCTe& r) {
        return kivConversao::EnvironmentToCode(r.tpAmb) + "|" + N(r.cUF) + "|" + r.verAplic + "|" + N(r.cStat) + "|" +
               r.xMotivo + "|" + r.infRec.nRec + "|" + At(r.infRec.dhRecbto) + "|" + N(r.infRec.tMed);
      });
}

TEST(RepliesTest, Cancellation) {
  // 'refused' carries the key in its XML, yet its expected line leaves chCTe empty, while the
  // 'cancelled' and letter-case rows keep it. 'letters in a number' expects 1x0y1 to read as 101
  // and the letters SP to give cUF 0, with the read failing. A root named infCancelamento is not
  // taken for the infCanc group.
  Check<morvRetCancCTe::TRetCancCTe>(
      {
          {"cancelled",
           "<retCancCTe versao=\"1.04\"><infCanc Id=\"ID135140000054321\"><tpAmb>2</tpAmb><cUF>35</cUF>"
           "<verAplic>SP-CTe</verAplic><cStat>101</cStat><xMotivo>Cancelamento de CT-e homologado</xMotivo>"
           "<chCTe>" + kKey + "</chCTe><dhRecbto>2014-03-15T10:20:30</dhRecbto><nProt>135140000054321</nProt>"
           "</infCanc></retCancCTe>",
           true, "ID135140000054321|2|SP-CTe|101|Cancelamento de CT-e homologado|35|" + kKey + "|2014-03-15 10:20:30|135140000054321"},
          {"refused",
           "<retCancCTe versao=\"1.04\"><infCanc><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>SP-CTe</verAplic>"
           "<cStat>220</cStat><xMotivo>Rejeição: prazo de cancelamento superior</xMotivo><chCTe>" + kKey +
           "</chCTe></infCanc></retCancCTe>",
           true, "|2|SP-CTe|220|Rejeição: prazo de cancelamento superior|35||-|"},
          {"letters in a number", "<infCanc><cStat>1x0y1</cStat><cUF>SP</cUF><dhRecbto>x</dhRecbto></infCanc>", false,
           "|1||101||0||-|"},
          {"group in another letter case",
           "<retCancCTe><INFCANC Id=\"ID1\"><tpAmb>2</tpAmb><cStat>101</cStat><chCTe>" + kKey + "</chCTe></INFCANC>"
           "</retCancCTe>",
           true, "ID1|2||101||0|" + kKey + "|-|"},
          {"no reply", "<infCancelamento/>", false, "|1||0||0||-|"},
      },
      [](const morvRetCancCTe::TRetCancCTe& r) {
        return r.Id + "|" + kivConversao::EnvironmentToCode(r.tpAmb) + "|" + r.verAplic + "|" + N(r.cStat) + "|" +
               r.xMotivo + "|" + N(r.cUF) + "|" + r.chCTe + "|" + At(r.dhRecbto) + "|" + r.nProt;
      });
}

// An authorisation protocol with every field set, reused by the situation rows.
const std::string kProtocol =
    "<protCTe versao=\"1.04\"><infProt Id=\"CTe135140000012345\"><tpAmb>2</tpAmb><verAplic>SP-CTe</verAplic>"
    "<chCTe>" + kKey + "</chCTe><dhRecbto>2014-03-15T09:00:00</dhRecbto><nProt>135140000012345</nProt>"
    "<digVal>ZGlnZXN0</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe>";

// A saved event record: the event as sent, with an Id built from 'ID', the type, the key and the
// sequence, followed by the authority's result carrying the given protocol number. Both parts
// repeat type and sequence. The description is Cancelamento whatever the type, and that is what
// the situation rendering shows for each event.
std::string EventRecord(const std::string& type, const std::string& sequence, const std::string& protocol) {
  return "<procEventoCTe versao=\"1.04\"><eventoCTe versao=\"1.04\"><infEvento Id=\"ID" + type + kKey + sequence +
         "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chCTe>" + kKey +
         "</chCTe><dhEvento>2014-03-16T08:00:00</dhEvento><tpEvento>" + type + "</tpEvento><nSeqEvento>" + sequence +
         "</nSeqEvento><detEvento versaoEvento=\"1.04\"><evCancCTe><descEvento>Cancelamento</descEvento>"
         "<nProt>135140000012345</nProt><xJust>Erro na emissao</xJust></evCancCTe></detEvento></infEvento>"
         "</eventoCTe><retEventoCTe versao=\"1.04\"><infEvento Id=\"ID" + protocol + "\"><tpAmb>2</tpAmb>"
         "<verAplic>SP-CTe</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
         "<chCTe>" + kKey + "</chCTe><tpEvento>" + type + "</tpEvento><nSeqEvento>" + sequence +
         "</nSeqEvento><dhRegEvento>2014-03-16T08:00:05-03:00</dhRegEvento><nProt>" + protocol +
         "</nProt></infEvento></retEventoCTe></procEventoCTe>";
}

TEST(RepliesTest, Situation) {
  const std::string head =
      "<retConsSitCTe versao=\"1.04\"><tpAmb>2</tpAmb><verAplic>SP-CTe</verAplic><cStat>";
  // A cancellation group whose key ends in 0 rather than 9. The 'cancelled' row thereby shows the
  // reply's chCTe taken from this group, not from the protocol.
  const std::string cancellation =
      "<retCancCTe versao=\"1.04\"><infCanc Id=\"ID135140000054321\"><tpAmb>2</tpAmb><cUF>35</cUF>"
      "<verAplic>SP-CTe-C</verAplic><cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo>"
      "<chCTe>35140311222333000181570010000001230123456780</chCTe><dhRecbto>2014-03-16T08:00:00</dhRecbto>"
      "<nProt>135140000054321</nProt></infCanc></retCancCTe>";
  // In 'not found' the protocol is in the reply, but it is expected empty, and so is chCTe. In
  // 'malformed protocol time' the bad dhRecbto fails the read and leaves the whole protocol at its
  // defaults. 'with two events' keeps both records in the order they appear.
  Check<morvRetConsSitCTe::TRetConsSitCTe>(
      {
          {"authorised", head + "100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo><cUF>35</cUF>" + kProtocol +
                             "</retConsSitCTe>",
           true,
           "100|Autorizado o uso do CT-e|35|" + kKey +
               "|CTe135140000012345 100 135140000012345 ZGlnZXN0 2014-03-15 09:00:00|0 |0"},
          {"cancelled", head + "101</cStat><xMotivo>Cancelamento de CT-e homologado</xMotivo><cUF>35</cUF>" +
                            kProtocol + cancellation + "</retConsSitCTe>",
           true,
           "101|Cancelamento de CT-e homologado|35|35140311222333000181570010000001230123456780"
           "|CTe135140000012345 100 135140000012345 ZGlnZXN0 2014-03-15 09:00:00"
           "|101 ID135140000054321 SP-CTe-C 135140000054321 2014-03-16 08:00:00|0"},
          {"not found", head + "217</cStat><xMotivo>Rejeição: CT-e não consta na base</xMotivo><cUF>35</cUF>" +
                            kProtocol + "</retConsSitCTe>",
           true, "217|Rejeição: CT-e não consta na base|35|| 0   -|0 |0"},
          {"with two events", head + "100</cStat><xMotivo>Autorizado</xMotivo><cUF>35</cUF>" + kProtocol +
                                  EventRecord("110111", "01", "135140000054321") +
                                  EventRecord("110110", "02", "135140000054322") + "</retConsSitCTe>",
           true,
           "100|Autorizado|35|" + kKey + "|CTe135140000012345 100 135140000012345 ZGlnZXN0 2014-03-15 09:00:00|0 |2"
           " [Cancelamento 110111 135140000054321 2014-03-16 08:00:05]"
           " [Cancelamento 110110 135140000054322 2014-03-16 08:00:05]"},
          {"malformed protocol time",
           head + "100</cStat><xMotivo>Autorizado</xMotivo><cUF>35</cUF><protCTe><infProt><chCTe>" + kKey +
               "</chCTe><dhRecbto>2014-03-15 09:00</dhRecbto></infProt></protCTe></retConsSitCTe>",
           false, "100|Autorizado|35|| 0   -|0 |0"},
          {"groups in another letter case",
           Respelled(head + "100</cStat><xMotivo>Autorizado</xMotivo><cUF>35</cUF>" + kProtocol +
                         EventRecord("110111", "01", "135140000054321") + "</retConsSitCTe>",
                     {{"retConsSitCTe", "RetConsSitCte"}, {"protCTe", "ProtCte"}, {"retEventoCTe", "RETEVENTOCTE"},
                      {"infEvento", "InfEvento"}}),
           true,
           "100|Autorizado|35|" + kKey + "|CTe135140000012345 100 135140000012345 ZGlnZXN0 2014-03-15 09:00:00|0 |1"
           " [Cancelamento 110111 135140000054321 2014-03-16 08:00:05]"},
          {"no reply", "<retConsSit>", false, "0||0|| 0   -|0 |0"},
      },
      [](const morvRetConsSitCTe::TRetConsSitCTe& r) {
        // The count comes first, so an empty list renders as 0 with no brackets after it.
        std::string events = N(r.procEventoCTe.Count());
        for (const auto& item : r.procEventoCTe) {
          // retEvento[0] is read without a count check. Each EventRecord supplies exactly one
          // result group, which makes it present for every event in these rows.
          const morvRetEventoCTe::TRetEventoCTe& e = item.RetEventoCTe;
          events += " [" + e.InfEvento.detEvento.descEvento + " " + kivConversao::EventTypeToCode(e.InfEvento.tpEvento) +
                    " " + e.retEvento[0].RetInfEvento.nProt + " " + At(e.retEvento[0].RetInfEvento.dhRegEvento) + "]";
          // No expected line carries this mark, so every event item must keep its full record
          // text, starting at <procEventoCTe.
          if (e.XML.find("<procEventoCTe") != 0) events += " (no record text)";
        }
        // A cancellation group that was not read leaves cStat at 0 and prints as '0 ' with a
        // trailing space, which is why the expected lines hold '|0 |'.
        const std::string cancellation =
            r.retCancCTe.cStat == 0 ? "0 " : N(r.retCancCTe.cStat) + " " + r.retCancCTe.Id + " " + r.retCancCTe.verAplic +
                                                 " " + r.retCancCTe.nProt + " " + At(r.retCancCTe.dhRecbto);
        return N(r.cStat) + "|" + r.xMotivo + "|" + N(r.cUF) + "|" + r.chCTe + "|" + r.protCTe.Id + " " +
               N(r.protCTe.cStat) + " " + r.protCTe.nProt + " " + r.protCTe.digVal + " " + At(r.protCTe.dhRecbto) +
               "|" + cancellation + "|" + events;
      });
}

// The event list is there before any read, and a failed read leaves it there, empty.
TEST(RepliesTest, SituationEventListAlwaysExists) {
  // The count is taken before any ReadXml call, so the list must already exist on a new object.
  morvRetConsSitCTe::TRetConsSitCTe reply;
  EXPECT_EQ(reply.procEventoCTe.Count(), 0);
  reply.Leitor.Arquivo = "<retConsSitCTe><cStat>100</cStat>" + EventRecord("110111", "01", "135140000054321") +
                         "</retConsSitCTe>";
  ASSERT_TRUE(reply.ReadXml());
  EXPECT_EQ(reply.procEventoCTe.Count(), 1);
  // A reply without events empties the list; one without the group leaves it as it was.
  reply.Leitor.Arquivo = "<retConsSitCTe><cStat>217</cStat></retConsSitCTe>";
  ASSERT_TRUE(reply.ReadXml());
  EXPECT_EQ(reply.procEventoCTe.Count(), 0);
  // An empty text fails the read, and Count() still answers 0 afterwards.
  reply.Leitor.Arquivo = "";
  EXPECT_FALSE(reply.ReadXml());
  EXPECT_EQ(reply.procEventoCTe.Count(), 0);
}

// The protocol number serves as both the Id suffix and nProt, and 'm' plus the status serves as
// xMotivo. Each item's origin can therefore be read off its rendering.
std::string ProtocolOf(const std::string& key, const std::string& protocol, int status) {
  return "<protCTe versao=\"1.04\"><infProt Id=\"CTe" + protocol + "\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><chCTe>" +
         key + "</chCTe><dhRecbto>2014-03-15T09:00:00</dhRecbto><nProt>" + protocol + "</nProt><digVal>ZA==</digVal>"
         "<cStat>" + N(status) + "</cStat><xMotivo>m" + N(status) + "</xMotivo></infProt></protCTe>";
}

// A batch-result reply with a fixed receipt number. The protocols are spliced in as given, right
// after cUF.
std::string ReceiptReply(int status, const std::string& protocols) {
  return "<retConsReciCTe versao=\"1.04\"><tpAmb>2</tpAmb><verAplic>SP-CTe</verAplic><nRec>351000000012345</nRec>"
         "<cStat>" + N(status) + "</cStat><xMotivo>Lote</xMotivo><cUF>35</cUF>" + protocols + "</retConsReciCTe>";
}

// Each item shows only the first four characters of its key, which is enough to tell 3514 from
// 3114. On a shorter key, substr returns whatever characters there are.
std::string Protocols(const morvRetConsReciCTe::TRetConsReciCTe& r) {
  std::string text;
  for (const auto& p : r.ProtCTe)
    text += " [" + p.Id + " " + p.chCTe.substr(0, 4) + " " + p.nProt + " " + N(p.cStat) + " " + p.xMotivo + " " +
            p.digVal + " " + At(p.dhRecbto) + "]";
  return text;
}

TEST(RepliesTest, BatchResult) {
  // The second protocol has a different key and status 204, so both items must keep their own
  // values.
  const std::string two = ProtocolOf(kKey, "135140000000001", 100) +
                          ProtocolOf("31" + kKey.substr(2), "135140000000002", 204);
  // The list is expected to hold a single item at its defaults, rendered ' [   0   -]', in three
  // rows: no protocols (105), protocols under status 248, and a malformed protocol whose hour 25
  // fails the read. Only 'no reply' leaves the list empty and tpAmb at 1.
  Check<morvRetConsReciCTe::TRetConsReciCTe>(
      {
          {"processed", ReceiptReply(104, two), true,
           "2|SP-CTe|351000000012345|104|Lote|35|"
           " [CTe135140000000001 3514 135140000000001 100 m100 ZA== 2014-03-15 09:00:00]"
           " [CTe135140000000002 3114 135140000000002 204 m204 ZA== 2014-03-15 09:00:00]"},
          {"in process", ReceiptReply(105, ""), true, "2|SP-CTe|351000000012345|105|Lote|35| [   0   -]"},
          {"refused with protocols", ReceiptReply(248, two), true, "2|SP-CTe|351000000012345|248|Lote|35| [   0   -]"},
          {"malformed", ReceiptReply(104, "<infProt><dhRecbto>2014-03-15T25:00:00</dhRecbto></infProt>"), false,
           "2|SP-CTe|351000000012345|104|Lote|35| [   0   -]"},
          {"groups in another letter case",
           Respelled(ReceiptReply(104, two), {{"retConsReciCTe", "retConsReciCte"}, {"infProt", "InfProt"}}), true,
           "2|SP-CTe|351000000012345|104|Lote|35|"
           " [CTe135140000000001 3514 135140000000001 100 m100 ZA== 2014-03-15 09:00:00]"
           " [CTe135140000000002 3114 135140000000002 204 m204 ZA== 2014-03-15 09:00:00]"},
          {"no reply", "<retConsReci/>", false, "1|||0||0|"},
      },
      [](const morvRetConsReciCTe::TRetConsReciCTe& r) {
        return kivConversao::EnvironmentToCode(r.tpAmb) + "|" + r.verAplic + "|" + r.nRec + "|" + N(r.cStat) + "|" +
               r.xMotivo + "|" + N(r.cUF) + "|" + Protocols(r);
      });
}

// A character reference that holds no number is text like any other, in the batch-result reply
// and in the authorised-document builder reading the same reply from its file.
TEST(RepliesTest, ReferencesWithoutANumberReadAsText) {
  // The first and third protocols put references with no digits (&#xG;, &#xi, &#; and &#x;) in the
  // key and in the protocol number. Only the second protocol has the real key.
  const std::string reply = ReceiptReply(
      104, ProtocolOf("3514&#xG;", "&#xi", 100) + ProtocolOf(kKey, "135140000000002", 100) + ProtocolOf("&#;", "&#x;", 100));
  morvRetConsReciCTe::TRetConsReciCTe receipt;
  receipt.Leitor.Arquivo = reply;
  ASSERT_TRUE(receipt.ReadXml());
  ASSERT_EQ(receipt.ProtCTe.Count(), 3);
  // The Id attribute, built as CTe plus the protocol text, is expected verbatim as well: CTe&#xi.
  EXPECT_EQ(receipt.ProtCTe[0].chCTe + " " + receipt.ProtCTe[0].nProt + " " + receipt.ProtCTe[0].Id, "3514&#xG; &#xi CTe&#xi");
  EXPECT_EQ(receipt.ProtCTe[2].chCTe + " " + receipt.ProtCTe[2].nProt, "&#; &#x;");

  // The builder reads both documents from files. The same reply is therefore written next to a
  // CT-e whose Id is CTe plus kKey.
  TempFolder folder;
  TempFolder::Write(folder.Path() / "cte.xml",
                    "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"1.04\" Id=\"CTe" + kKey +
                        "\"></infCte></CTe>");
  TempFolder::Write(folder.Path() / "pro-rec.xml", reply);
  morvProcCTe::TProcCTe builder;
  // Prefix() gives text to which a bare file name is appended, whereas Path() is joined with '/'.
  builder.PathCTe = folder.Prefix() + "cte.xml";
  builder.PathRetConsReciCTe = folder.Prefix() + "pro-rec.xml";
  EXPECT_TRUE(builder.GenerateXml());
  // Of the three protocols, only the second carries the CT-e's key, so its number is the one
  // expected from the builder. The references in the other protocols must not stop the file from
  // being read.
  EXPECT_EQ(builder.nProt, "135140000000002");
}

// A second reply read into the same object appends its items after the first reply's.
TEST(RepliesTest, ReadingAgainAppendsItems) {
  // Unlike Check, one object is kept across several reads, to show that the lists grow instead of
  // being reset.
  morvRetConsReciCTe::TRetConsReciCTe receipt;
  receipt.Leitor.Arquivo = ReceiptReply(104, ProtocolOf(kKey, "135140000000001", 100));
  ASSERT_TRUE(receipt.ReadXml());
  receipt.Leitor.Arquivo = ReceiptReply(104, ProtocolOf(kKey, "135140000000002", 100) +
                                                 ProtocolOf(kKey, "135140000000003", 100));
  ASSERT_TRUE(receipt.ReadXml());
  ASSERT_EQ(receipt.ProtCTe.Count(), 3);
  EXPECT_EQ(receipt.ProtCTe[0].nProt, "135140000000001");
  EXPECT_EQ(receipt.ProtCTe[1].nProt, "135140000000002");
  EXPECT_EQ(receipt.ProtCTe[2].nProt, "135140000000003");

  // The register reader behaves the same way: the second record is appended after the first.
  morvRetConsCad::TRetConsCad cad;
  cad.Leitor.Arquivo = "<infCons><cStat>111</cStat><infCad><IE>1</IE></infCad></infCons>";
  ASSERT_TRUE(cad.ReadXml());
  cad.Leitor.Arquivo = "<infCons><cStat>111</cStat><infCad><IE>2</IE></infCad></infCons>";
  ASSERT_TRUE(cad.ReadXml());
  ASSERT_EQ(cad.InfCad.Count(), 2);
  EXPECT_EQ(cad.InfCad[0].IE, "1");
  EXPECT_EQ(cad.InfCad[1].IE, "2");

  morvRetEventoCTe::TRetEventoCTe event;
  // A correction event together with its result. Every % becomes the loop's number, which marks
  // both the correction group and the protocol of each read.
  const std::string correction =
      "<eventoCTe><infEvento Id=\"ID1\"><tpEvento>110110</tpEvento><detEvento versaoEvento=\"1.04\"><evCCeCTe>"
      "<infCorrecao><grupoAlterado>g%</grupoAlterado></infCorrecao></evCCeCTe></detEvento></infEvento></eventoCTe>"
      "<retEventoCTe><infEvento><nProt>%</nProt></infEvento></retEventoCTe>";
  for (const char* n : {"1", "2"}) {
    std::string text = correction;
    // The search restarts from the start of the text each time. Every replacement puts a digit
    // where a % was, so no match is seen twice, and the loop ends when no % is left.
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%')) text.replace(at, 1, n);
    event.Leitor.Arquivo = text;
    ASSERT_TRUE(event.ReadXml());
  }
  // Two reads give two results and two correction groups, kept in reading order.
  ASSERT_EQ(event.retEvento.Count(), 2);
  EXPECT_EQ(event.retEvento[0].RetInfEvento.nProt, "1");
  EXPECT_EQ(event.retEvento[1].RetInfEvento.nProt, "2");
  ASSERT_EQ(event.InfEvento.detEvento.infCorrecao.Count(), 2);
  EXPECT_EQ(event.InfEvento.detEvento.infCorrecao[0].grupoAlterado, "g1");
  EXPECT_EQ(event.InfEvento.detEvento.infCorrecao[1].grupoAlterado, "g2");
}

TEST(RepliesTest, Register) {
  // A complete register record. Its CEP 01001000 is expected as 1001000 because the rendering
  // prints it as a number, and &amp; is read back as &.
  const std::string record1 =
      "<infCad><IE>110042490114</IE><CNPJ>11222333000181</CNPJ><UF>SP</UF><cSit>1</cSit><indCredNFe>1</indCredNFe>"
      "<indCredCTe>4</indCredCTe><xNome>Transportes &amp; Cia</xNome><xFant>Trans</xFant><xRegApur>NORMAL</xRegApur>"
      "<CNAE>4930202</CNAE><dIniAtiv>2001-05-10</dIniAtiv><dUltSit>2010-01-02</dUltSit><IEUnica>N</IEUnica>"
      "<ender><xLgr>Rua A</xLgr><nro>10</nro><xCpl>sala 2</xCpl><xBairro>Centro</xBairro><cMun>3550308</cMun>"
      "<xMun>Sao Paulo</xMun><CEP>01001000</CEP></ender></infCad>";
  // A second record with a dBaixa and few other fields, so its indicators and numbers are expected
  // at 0.
  const std::string record2 =
      "<infCad><IE>110042490200</IE><CNPJ>11222333000181</CNPJ><UF>SP</UF><cSit>0</cSit><xNome>Filial</xNome>"
      "<dBaixa>2012-12-31</dBaixa></infCad>";
  // A refusal without records still shows one record at its defaults, with count 1. A malformed
  // dIniAtiv fails the read after IE 1 was read. In the letter-case row, InfCad and infcad both
  // count as records.
  Check<morvRetConsCad::TRetConsCad>(
      {
          {"found by CNPJ",
           "<retConsCad versao=\"2.00\"><infCons><verAplic>SP-NFe</verAplic><cStat>111</cStat>"
           "<xMotivo>Consulta cadastro com uma ocorrência</xMotivo><UF>SP</UF><CNPJ>11222333000181</CNPJ>"
           "<dhCons>2014-03-15T10:20:30</dhCons><cUF>35</cUF>" + record1 + record2 + "</infCons></retConsCad>",
           true,
           // The query names no IE: the first record's is read.
           "SP-NFe|111|Consulta cadastro com uma ocorrência|SP|110042490114|11222333000181||2014-03-15 10:20:30|35|2"
           " [110042490114 1 1 4 Transportes & Cia Trans NORMAL 4930202 2001-05-10 00:00:00 2010-01-02 00:00:00 - N"
           " Rua A 10 sala 2 Centro 3550308 Sao Paulo 1001000]"
           " [110042490200 0 0 0 Filial   0 - - 2012-12-31 00:00:00      0  0]"},
          {"refused",
           "<retConsCad versao=\"2.00\"><infCons><verAplic>SP-NFe</verAplic><cStat>259</cStat>"
           "<xMotivo>Rejeição: CNPJ da consulta não cadastrado como contribuinte na UF</xMotivo><UF>SP</UF>"
           "<CNPJ>11222333000181</CNPJ><dhCons>2014-03-15T10:20:30</dhCons><cUF>35</cUF></infCons></retConsCad>",
           true,
           "SP-NFe|259|Rejeição: CNPJ da consulta não cadastrado como contribuinte na UF|SP||11222333000181||"
           "2014-03-15 10:20:30|35|1 [ 0 0 0    0 - - -      0  0]"},
          {"malformed record",
           "<infCons><cStat>111</cStat><infCad><IE>1</IE><dIniAtiv>10/05/2001</dIniAtiv></infCad></infCons>", false,
           "|111|||1|||-|0|1 [1 0 0 0    0 - - -      0  0]"},
          {"groups in another letter case",
           "<retConsCad><INFCONS><cStat>111</cStat><InfCad><IE>1</IE></InfCad><infcad><IE>2</IE></infcad></INFCONS>"
           "</retConsCad>",
           true, "|111|||1|||-|0|2 [1 0 0 0    0 - - -      0  0] [2 0 0 0    0 - - -      0  0]"},
          {"no reply", "<retConsCad/>", false, "|0||||||-|0|0"},
      },
      [](const morvRetConsCad::TRetConsCad& r) {
        // The count comes first, so the 'no reply' row renders a bare 0.
        std::string records = N(r.InfCad.Count());
        for (const auto& c : r.InfCad)
          records += " [" + c.IE + " " + N(c.cSit) + " " + N(c.indCredNFe) + " " + N(c.indCredCTe) + " " + c.xNome + " " +
                     c.xFant + " " + c.xRegApur + " " + N(c.CNAE) + " " + At(c.dIniAtiv) + " " + At(c.dUltSit) + " " +
                     At(c.dBaixa) + " " + c.IEUnica + " " + c.xLgr + " " + c.nro + " " + c.xCpl + " " + c.xBairro +
                     " " + N(c.cMun) + " " + c.xMun + " " + N(c.CEP) + "]";
        return r.verAplic + "|" + N(r.cStat) + "|" + r.xMotivo + "|" + r.UF + "|" + r.IE + "|" + r.CNPJ + "|" + r.CPF +
               "|" + At(r.dhCons) + "|" + N(r.cUF) + "|" + records;
      });
}

TEST(RepliesTest, Status) {
  // 'malformed' has the word 'ontem' as dhRecbto, fails the read, and leaves that time at '-'.
  // 'root in another letter case' ends the root name in CTe instead of Cte. A reply without
  // dhRetorno and xObs renders '-' and an empty last field.
  Check<morvRetConsStatServ::TRetConsStatServ>(
      {
          {"running",
           "<retConsStatServCte versao=\"1.04\"><tpAmb>2</tpAmb><verAplic>SP-CTe</verAplic><cStat>107</cStat>"
           "<xMotivo>Serviço em Operação</xMotivo><cUF>35</cUF><dhRecbto>2014-03-15T10:20:30</dhRecbto>"
           "<tMed>1</tMed></retConsStatServCte>",
           true, "2|SP-CTe|107|Serviço em Operação|35|2014-03-15 10:20:30|1|-|"},
          {"stopped",
           "<retConsStatServCte versao=\"1.04\"><tpAmb>1</tpAmb><verAplic>SP-CTe</verAplic><cStat>108</cStat>"
           "<xMotivo>Serviço Paralisado Momentaneamente</xMotivo><cUF>35</cUF><dhRecbto>2014-03-15T10:20:30</dhRecbto>"
           "<tMed>5</tMed><dhRetorno>2014-03-15T12:00:00</dhRetorno><xObs>Manutenção</xObs></retConsStatServCte>",
           true, "1|SP-CTe|108|Serviço Paralisado Momentaneamente|35|2014-03-15 10:20:30|5|2014-03-15 12:00:00|Manutenção"},
          {"malformed",
           "<retConsStatServCte><tpAmb>2</tpAmb><cStat>107</cStat><dhRecbto>ontem</dhRecbto></retConsStatServCte>",
           false, "2||107||0|-|0|-|"},
          {"root in another letter case",
           "<retConsStatServCTe versao=\"1.04\"><tpAmb>2</tpAmb><cStat>107</cStat><tMed>1</tMed></retConsStatServCTe>",
           true, "2||107||0|-|1|-|"},
          {"no reply", "<retConsStatServ/>", false, "1||0||0|-|0|-|"},
      },
      [](const morvRetConsStatServ::TRetConsStatServ& r) {
        return kivConversao::EnvironmentToCode(r.tpAmb) + "|" + r.verAplic + "|" + N(r.cStat) + "|" + r.xMotivo + "|" +
               N(r.cUF) + "|" + At(r.dhRecbto) + "|" + N(r.tMed) + "|" + At(r.dhRetorno) + "|" + r.xObs;
      });
}

TEST(RepliesTest, Event) {
  // A registered result whose time carries a zone offset. It is followed by a second result
  // without Id or protocol; only the first result is rendered, so the count alone shows whether
  // the second was read.
  const std::string result1 =
      "<infEvento Id=\"ID135140000054321\"><tpAmb>2</tpAmb><verAplic>RS</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
      "<xMotivo>Evento registrado</xMotivo><chCTe>" + kKey + "</chCTe><tpEvento>110110</tpEvento>"
      "<xEvento>Carta de Correcao</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2014-03-16T08:00:05-03:00"
      "</dhRegEvento><nProt>135140000054321</nProt></infEvento>";
  const std::string result2 =
      "<infEvento><tpAmb>2</tpAmb><verAplic>RS</verAplic><cOrgao>35</cOrgao><cStat>573</cStat>"
      "<xMotivo>Rejeição: Duplicidade de evento</xMotivo></infEvento>";
  // The event as sent: an EPEC with values, a service taker and a route. It fills InfEvento, while
  // the result groups fill retEvento.
  const std::string echoed =
      "<eventoCTe versao=\"1.04\"><infEvento Id=\"ID110113" + kKey + "01\"><cOrgao>43</cOrgao><tpAmb>2</tpAmb>"
      "<CNPJ>11222333000181</CNPJ><chCTe>" + kKey + "</chCTe><dhEvento>2014-03-16T08:00:00</dhEvento>"
      "<tpEvento>110113</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"1.04\"><evEPECCTe>"
      "<descEvento>EPEC</descEvento><xJust>Sistema fora do ar</xJust><vICMS>12.34</vICMS><vTPrest>100.00</vTPrest>"
      "<vCarga>1500.5</vCarga><toma04><toma>3</toma><UF>SP</UF><CPF>12345678909</CPF><IE>ISENTO</IE></toma04>"
      "<modal>01</modal><UFIni>SP</UFIni><UFFim>RJ</UFFim></evEPECCTe></detEvento></infEvento></eventoCTe>";
  // Both layouts give two results: two infEvento inside one retEventoCTe, and two retEventoCTe
  // inside a retEnvEvento. An empty retEvento still yields one result at its defaults, with event
  // type code 110110. In 'malformed time', cStat 135 is kept and the code is blank. Without any
  // result group the read fails, though the echoed event is still filled.
  Check<morvRetEventoCTe::TRetEventoCTe>(
      {
          {"two results", "<retEventoCTe versao=\"1.04\">" + result1 + result2 + "</retEventoCTe>",
           true, "|||-|| 2 [135 135140000054321 110110 1 2014-03-16 08:00:05 Carta de Correcao]"},
          {"batch of results", "<retEnvEvento><idLote>1</idLote><retEventoCTe>" + result1 + "</retEventoCTe>"
                               "<retEventoCTe>" + result2 + "</retEventoCTe></retEnvEvento>",
           true, "|||-|| 2 [135 135140000054321 110110 1 2014-03-16 08:00:05 Carta de Correcao]"},
          {"with the echoed EPEC", "<procEventoCTe>" + echoed + "<retEventoCTe>" + result1 + "</retEventoCTe></procEventoCTe>",
           true,
           "ID110113" + kKey + "01|43|2|2014-03-16 08:00:00|110113 1 1.04 EPEC Sistema fora do ar 12.34 100 1500.5 3 "
           "SP 12345678909 ISENTO 01 SP RJ| 1 [135 135140000054321 110110 1 2014-03-16 08:00:05 Carta de Correcao]"},
          {"no result group", echoed, false,
           "ID110113" + kKey + "01|43|2|2014-03-16 08:00:00|110113 1 1.04 EPEC Sistema fora do ar 12.34 100 1500.5 3 "
           "SP 12345678909 ISENTO 01 SP RJ| 0"},
          {"groups in another letter case",
           "<RetEventoCte versao=\"1.04\">" + Respelled(result1, {{"infEvento", "INFEVENTO"}}) + "</RetEventoCte>", true,
           "|||-|| 1 [135 135140000054321 110110 1 2014-03-16 08:00:05 Carta de Correcao]"},
          {"empty result group", "<retEvento></retEvento>", true, "|||-|| 1 [0  110110 0 - ]"},
          {"malformed time",
           "<retEventoCTe><infEvento><cStat>135</cStat><dhRegEvento>16/03/2014</dhRegEvento></infEvento></retEventoCTe>",
           false, "|||-|| 1 [135   0 - ]"},
      },
      [](const morvRetEventoCTe::TRetEventoCTe& r) {
        const morvEventoCTe::TInfEvento& e = r.InfEvento;
        // cOrgao prints empty when it is 0, and tpAmb prints only when an Id was read. Replies
        // without an echoed event therefore render as '|||-|'.
        std::string echoedText = e.Id + "|" + (e.cOrgao ? N(e.cOrgao) : "") + "|" +
                                 (e.Id.empty() ? "" : kivConversao::EnvironmentToCode(e.tpAmb)) + "|" + At(e.dhEvento) + "|";
        // Values go through ToShortString, so 100.00 is expected as 100 and 1500.5 unchanged. The
        // CPF appears in CNPJCPF.
        if (!e.Id.empty())
          echoedText += kivConversao::EventTypeToCode(e.tpEvento) + " " + N(e.nSeqEvento) + " " + e.versaoEvento + " " +
                        e.detEvento.descEvento + " " + e.detEvento.xJust + " " + e.detEvento.vICMS.ToShortString() + " " +
                        e.detEvento.vTPrest.ToShortString() + " " + e.detEvento.vCarga.ToShortString() + " " +
                        kivConversao::ServiceTakerToCode(e.detEvento.toma) + " " + e.detEvento.UF + " " +
                        e.detEvento.CNPJCPF + " " + e.detEvento.IE + " " +
                        kivConversao::TransportModeToCode(e.detEvento.modal) + " " + e.detEvento.UFIni + " " +
                        e.detEvento.UFFim;
        // Only the first result is detailed; any further ones are known by the count alone.
        std::string results = "| " + N(r.retEvento.Count());
        if (r.retEvento.Count() > 0) {
          const morvEventoCTe::TRetInfEvento& first = r.retEvento[0].RetInfEvento;
          results += " [" + N(first.cStat) + " " + first.nProt + " " + kivConversao::EventTypeToCode(first.tpEvento) +
                     " " + N(first.nSeqEvento) + " " + At(first.dhRegEvento) + " " + first.xEvento + "]";
        }
        return echoedText + results;
      });
}

}  // namespace

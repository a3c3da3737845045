// The pieces the clients write with: which reply keys may name a file, and the records that are
// not made when a part is missing.
#include "services/ServiceRecords.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/DateTime.h"

using namespace ZemoServiceRecords;

namespace {

// The one 44-digit key of the file; every other key and reply in these cases is cut from it,
// extended or put in its place.
const std::string kKey = "35120511222333000181570010000010011102030409";

TEST(ServiceRecordsTest, OnlyTheQueriedKeyOf44DigitsNamesAFile) {
  const struct {
    std::string reply;
    std::string queried;
    bool trusted;
  } cases[] = {
      {kKey, kKey, true},
      {"../x", "../x", false},                               // a path, even when asked for
      {std::string(44, '1'), kKey, false},                   // another key
      {kKey.substr(0, 43), kKey.substr(0, 43), false},       // too short
      {kKey + "0", kKey + "0", false},                       // too long
      {kKey.substr(0, 43) + "/", kKey.substr(0, 43) + "/", false},
      {"", "", false},
  };
  // As the cases show, equality with the queried key is not enough: the reply must also be exactly
  // 44 characters and no path. The reply is printed with a failure, so the failing case can be
  // told apart.
  for (const auto& c : cases) EXPECT_EQ(IsQueriedKey(c.reply, c.queried), c.trusted) << c.reply;
}

TEST(ServiceRecordsTest, RecordsNeedEveryPart) {
  // The answer loses its own XML declaration but keeps the CRLF after it, so the record holds the
  // request, then "\r\n", then the answer, inside the wrapper with version and namespace added.
  EXPECT_EQ(ProcRecord("procCancCTe", "<cancCTe/>", "<?xml version=\"1.0\"?>\r\n<retCancCTe/>"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><procCancCTe versao=\"1.04\" "
            "xmlns=\"http://www.portalfiscal.inf.br/cte\"><cancCTe/>\r\n<retCancCTe/></procCancCTe>");
  // An empty answer, or an empty request on the next line, gives "" rather than a half record.
  EXPECT_EQ(ProcRecord("procInutCTe", "<inutCTe/>", ""), "");
  EXPECT_EQ(ProcRecord("procInutCTe", "", "<retInutCTe/>"), "");

  const std::string signedEvent =
      "<eventoCTe><infEvento Id=\"ID1\"><a>1</a></infEvento><Signature><SignedInfo>s</SignedInfo>"
      "<SignatureValue>v</SignatureValue><KeyInfo>k</KeyInfo></Signature></eventoCTe>";
  // The event gains versao, its Signature gains the xmldsig namespace, and the result's infEvento
  // is wrapped in retEventoCTe.
  EXPECT_EQ(ProcEventoCTe(signedEvent, "<infEvento><cStat>135</cStat></infEvento>"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><procEventoCTe versao=\"1.04\" "
            "xmlns=\"http://www.portalfiscal.inf.br/cte\"><eventoCTe versao=\"1.04\"><infEvento Id=\"ID1\"><a>1</a>"
            "</infEvento><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>s</SignedInfo>"
            "<SignatureValue>v</SignatureValue><KeyInfo>k</KeyInfo></Signature></eventoCTe><retEventoCTe "
            "versao=\"1.04\"><infEvento><cStat>135</cStat></infEvento></retEventoCTe></procEventoCTe>");
  // No event document without the event's signature or without a result.
  EXPECT_EQ(ProcEventoCTe("<eventoCTe><infEvento Id=\"ID1\"/></eventoCTe>", "<infEvento/>"), "");
  // An empty result, or one without an infEvento element, also gives "".
  EXPECT_EQ(ProcEventoCTe(signedEvent, ""), "");
  EXPECT_EQ(ProcEventoCTe(signedEvent, "<retEventoCTe/>"), "");

  const std::string authorised = "<?xml version=\"1.0\"?><cteProc versao=\"1.04\"><CTe/><protCTe/></cteProc>";
  const std::string reply = "<retConsSitCTe><cStat>101</cStat><procEventoCTe><e/></procEventoCTe></retConsSitCTe>";
  // The cteProc root becomes procCTe and its declaration is dropped; the reply's procEventoCTe is
  // nested whole in another procEventoCTe.
  EXPECT_EQ(CTeDFe(authorised, reply),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><CTeDFe><procCTe versao=\"1.04\"><CTe/><protCTe/></procCTe>"
            "<procEventoCTe versao=\"1.04\"><procEventoCTe><e/></procEventoCTe></procEventoCTe></CTeDFe>");
  // No authorised document, a bare CT-e, a reply with no events or one without retConsSitCTe gives
  // "".
  EXPECT_EQ(CTeDFe("", reply), "");
  EXPECT_EQ(CTeDFe("<CTe/>", reply), "");
  EXPECT_EQ(CTeDFe(authorised, "<retConsSitCTe><cStat>100</cStat></retConsSitCTe>"), "");
  EXPECT_EQ(CTeDFe(authorised, "<procEventoCTe><e/></procEventoCTe>"), "");
}

TEST(ServiceRecordsTest, SummaryDateTimes) {
  const TDateTime day = rtl::EncodeDate(2012, 5, 11);
  EXPECT_EQ(SummaryDateTime(day + rtl::EncodeTime(8, 5, 9, 0), true), "11/05/2012 08:05:09");
  // Midnight prints the date alone.
  EXPECT_EQ(SummaryDateTime(day, true), "11/05/2012");
  // A zero date gives "" when asked to; otherwise it prints as day zero of TDateTime.
  EXPECT_EQ(SummaryDateTime(0, true), "");
  EXPECT_EQ(SummaryDateTime(0, false), "30/12/1899");
}

}  // namespace

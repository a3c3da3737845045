/*
 * Checks the text BuildLayoutTXT produces for the NF-e text layout. Only the exact versions "1.10"
 * and "2.00" yield text, and every line must end with LF CR. The 1.10 layout is checked line by
 * line against 2.00, at the positions where it drops lines. Lines splits the text on that reversed
 * break so tests can index it. The last test loads the same text into TStringList to show how such
 * a break reads there.
 */
#include "nfe/LayoutTXT.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/StringList.h"

using kivLayoutTXT::BuildLayoutTXT;

namespace {

// The lines of a layout text, each of which must end with LF CR.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each pass cuts up to the next LF CR and resumes two characters past it, so an ordinary CR LF
  // pair is never taken as a separator.
  for (std::size_t end = text.find("\n\r"); end != std::string::npos; end = text.find("\n\r", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // A trailing piece with no LF CR leaves start short of the size and fails here; an empty text
  // yields no lines and passes.
  EXPECT_EQ(start, text.size()) << "text after the last LF CR";
  return lines;
}

TEST(LayoutTXTTest, LineCountsAndUnknownVersions) {
  EXPECT_EQ(Lines(BuildLayoutTXT("2.00")).size(), 105u);
  EXPECT_EQ(Lines(BuildLayoutTXT("1.10")).size(), 87u);
  // Matching is exact: "2.0", a leading space, an empty string or a later version all give an
  // empty text rather than a nearest layout.
  for (const char* version : {"3.10", "2.0", "1.1", "", " 2.00"}) EXPECT_EQ(BuildLayoutTXT(version), "") << version;
}

TEST(LayoutTXTTest, HeaderAndVersionLines) {
  for (const char* version : {"1.10", "2.00"}) {
    SCOPED_TRACE(version);
    const std::vector<std::string> lines = Lines(BuildLayoutTXT(version));
    EXPECT_EQ(lines[0], "<B01>       NOTA FISCAL|1");
    EXPECT_EQ(lines[1], std::string("<B01>     A|") + version + "|^ID^");
  }
}

TEST(LayoutTXTTest, FieldNamesAreCapitalisedAndPlaceholdersKept) {
  const std::vector<std::string> lines = Lines(BuildLayoutTXT("2.00"));
  EXPECT_EQ(lines[2],
            "<B01>     B|CUF¨|CNF¨|NATOP¨|INDPAG¨|MOD¨|SERIE¨|NNF¨|DEMI¨|DSAIENT¨|HSAIENT¨|TPNF¨|CMUNFG¨|TPIMP¨|"
            "TPEMIS¨|CDV¨|TPAMB¨|FINNFE¨|PROCEMI¨|VERPROC¨|DHCONT¨|XJUST¨");
  // The first byte 0xA8 sits right after "CUF", so each ¨ in these expectations stands for that
  // single byte in the produced text.
  EXPECT_EQ(lines[2].find('\xA8'), std::string("<B01>     B|CUF").size());
  EXPECT_EQ(lines[48], "<N10A> N10A|ORIG¨|CST¨|MODBC¨|PREDBC¨|VBC¨|PICMS¨|VICMS¨|MODBCST¨|PMVAST¨|PREDBCST¨|VBCST¨|"
                       "PICMSST¨|VICMSST¨|PBCOP¨|UFST¨");
  EXPECT_EQ(lines[104], "<ZB01>   ZB|XNEMP¨|XPED¨|XCONT¨");
}

TEST(LayoutTXTTest, Layout110TakesItsOwnLinesWhereItDiffers) {
  const std::vector<std::string> lines = Lines(BuildLayoutTXT("1.10"));
  const std::vector<std::string> lines200 = Lines(BuildLayoutTXT("2.00"));
  EXPECT_EQ(lines[2], "<B01>     B|CUF¨|CNF¨|NATOP¨|INDPAG¨|MOD¨|SERIE¨|NNF¨|DEMI¨|DSAIENT¨|TPNF¨|CMUNFG¨|TPIMP¨|TPEMIS¨|"
                      "CDV¨|TPAMB¨|FINNFE¨|PROCEMI¨|VERPROC¨");
  EXPECT_EQ(lines[3], lines200[3]);   // B12a
  EXPECT_EQ(lines[5], "<C01>     C|XNOME¨|XFANT¨|IE¨|IEST¨|IM¨|CNAE¨");
  EXPECT_EQ(lines[14], "<F01>     F|CNPJ¨|XLGR¨|NRO¨|XCPL¨|XBAIRRO¨|CMUN¨|XMUN¨|UF¨");
  EXPECT_EQ(lines[16], lines200[25]);  // H
  EXPECT_EQ(lines[35], lines200[44]);  // N07, end of the run 34 to 45
  EXPECT_EQ(lines[36], "<N08>   N08|ORIG¨|CST¨|VBCST¨|VICMSST¨");
  EXPECT_EQ(lines[65], "<U01>     U|VBC¨|VALIQ¨|VISSQN¨|CMUNFG¨|CLISTSERV¨");
  EXPECT_EQ(lines[83], lines200[100]);  // Z04 then, without Z07 ...
  EXPECT_EQ(lines[84], lines200[102]);  // ... Z10
  EXPECT_EQ(lines[86], lines200[104]);
}

TEST(LayoutTXTTest, LoadedIntoAStringListEachLineIsFollowedByAnEmptyEntry) {
  TStringList list;
  list.SetText(BuildLayoutTXT("2.00"));
  // TStringList ends a line at the LF and an empty one at the following CR, so the 105 layout
  // lines become 210 entries, entry 1 and entry 209 being empty.
  ASSERT_EQ(list.Count(), 210);
  EXPECT_EQ(list[0], "<B01>       NOTA FISCAL|1");
  EXPECT_EQ(list[1], "");
  EXPECT_EQ(list[209], "");
}

}  // namespace

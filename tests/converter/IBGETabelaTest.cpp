/*
 * Checks the state, municipality and country lookup tables and the two name normalisations used to
 * search them. RemoveAccents folds the accented letters it knows to plain ones and keeps every
 * other character. NormalizeSearchName also drops everything but ASCII letters and digits and
 * upper-cases the rest. Each table row's stored SearchName must equal that form of its
 * DisplayName. The table tests pin sizes, end rows, ordering and uniqueness, so an edited table
 * fails here before any lookup goes wrong.
 */
#include "converter/IBGETabela.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

using namespace IBGETabela;

namespace {

// Each row gives a text, its accent fold and its search form. The empty row checks that both
// functions return an empty string for empty input.
TEST(IBGETabelaTest, NormalisationTable) {
  struct Row {
    std::string text, folded, search;
  } rows[] = {
      {"", "", ""},
      {"Espírito Santo", "Espirito Santo", "ESPIRITOSANTO"},
      {"Holanda (Países Baixos)", "Holanda (Paises Baixos)", "HOLANDAPAISESBAIXOS"},
      {"Olho-d'Água das Flores", "Olho-d'Agua das Flores", "OLHODAGUADASFLORES"},
      {"àáâãä èéêë ìíîï òóôõö ùúûü", "aaaaa eeee iiii ooooo uuuu", "AAAAAEEEEIIIIOOOOOUUUU"},
      {"ÀÁÂÃÄ ÈÉÊË ÌÍÎ ÒÓÔÕÖ ÙÚÛÜ çÇñÑ", "AAAAA EEEE III OOOOO UUUU cCnN",
       "AAAAAEEEEIIIOOOOOUUUUCCNN"},
      // The capital I with diaeresis is not in the accent table: kept, then dropped.
      {"ÏTA", "ÏTA", "TA"},
      // Other non-ASCII letters and symbols are kept by the fold and dropped from the search form.
      {"Nº 5 ÿ ß", "Nº 5 ÿ ß", "N5"},
      {"sp 123", "sp 123", "SP123"},
  };
  // Both functions run on the same text, so each row shows how they differ. For "Olho-d'Água das
  // Flores" the fold only turns Á into A. The search form also drops the hyphen, the apostrophe
  // and the blanks and upper-cases the rest, giving OLHODAGUADASFLORES.
  for (const Row& r : rows) {
    EXPECT_EQ(RemoveAccents(r.text), r.folded) << r.text;
    EXPECT_EQ(NormalizeSearchName(r.text), r.search) << r.text;
  }
}

// Every lookup returns the official code, or -1 when nothing matches. The rows cover small
// letters, inner and outer blanks, punctuation-only input and out-of-range UF codes. The two Lagoa
// dos Patos rows show one name giving different codes under MG and RS, so a municipality is only
// found through its UF.
TEST(IBGETabelaTest, LookupTable) {
  struct Row {
    const char* what;
    std::int32_t got, expected;
  } rows[] = {
      {"UF small letters", FindUFCode("sp"), 35},
      {"UF with a blank", FindUFCode("S P"), 35},
      {"UF trimmed", FindUFCode(" TO "), 17},
      {"UF unknown", FindUFCode("EX"), -1},
      {"UF empty", FindUFCode(""), -1},
      {"UF full name is no abbreviation", FindUFCode("São Paulo"), -1},
      {"São Paulo", FindMunicipalityCodeByUF("SP", "São Paulo"), 3550308},
      {"SAO PAULO", FindMunicipalityCodeByUF("SP", "SAO PAULO"), 3550308},
      {"first municipality", FindMunicipalityCodeByUF("AC", "Acrelândia"), 1200013},
      {"last municipality", FindMunicipalityCodeByUF("TO", "Xambioá"), 1722107},
      {"Brasília", FindMunicipalityCodeByUF("DF", "Brasília"), 5300108},
      {"Lagoa dos Patos MG", FindMunicipalityCodeByUF("MG", "Lagoa dos Patos"), 3137304},
      {"Lagoa dos Patos RS", FindMunicipalityCodeByUF("RS", "Lagoa dos Patos"), 4300002},
      {"Lagoa Mirim", FindMunicipalityCodeByUF("rs", "LAGOA MIRIM"), 4300001},
      {"apostrophe and hyphen ignored", FindMunicipalityCodeByUF("GO", "SAO JOAO DALIANCA"),
       5220009},
      {"wrong UF", FindMunicipalityCodeByUF("RJ", "São Paulo"), -1},
      {"unknown UF", FindMunicipalityCodeByUF("EX", "São Paulo"), -1},
      {"UF code -1", FindMunicipalityCode(-1, "São Paulo"), -1},
      {"UF code out of range", FindMunicipalityCode(350, "São Paulo"), -1},
      {"UF code", FindMunicipalityCode(43, "Porto Alegre"), 4314902},
      {"unknown municipality", FindMunicipalityCodeByUF("SP", "Atlântida"), -1},
      {"Brasil", FindCountryCode("Brasil"), 1058},
      {"BRASIL", FindCountryCode("BRASIL"), 1058},
      {"Reino Unido", FindCountryCode("Reino Unido"), 6289},
      {"Inglaterra", FindCountryCode("Inglaterra"), 6289},
      {"Gales, País de", FindCountryCode("Gales, País de"), 6289},
      {"Holanda", FindCountryCode("Holanda (Países Baixos)"), 5738},
      {"Países Baixos", FindCountryCode("PAISES BAIXOS (HOLANDA)"), 5738},
      {"África do Sul", FindCountryCode("África do Sul"), 7560},
      {"Egito", FindCountryCode("Egito"), 2402},
      {"unknown country", FindCountryCode("Atlântida"), -1},
      {"punctuation UF", FindUFCode("-.-"), -1},
      {"punctuation municipality", FindMunicipalityCodeByUF("SP", " - ( ) '"), -1},
      {"punctuation country", FindCountryCode(", ."), -1},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;
}

// The UF table holds 27 rows sorted by abbreviation. SP is at index 25 because only TO sorts after
// it. The loop ties each row's SearchName to the normalisation and checks that FindUFCode returns
// the row's own code for its abbreviation.
TEST(IBGETabelaTest, UFTableIsTheFixedList) {
  ASSERT_EQ(UFTable.size(), 27u);
  EXPECT_EQ(UFTable.front().Abbreviation, "AC");
  EXPECT_EQ(UFTable.front().OfficialCode, 12);
  EXPECT_EQ(UFTable[25].Abbreviation, "SP");
  EXPECT_EQ(UFTable[25].DisplayName, "São Paulo");
  EXPECT_EQ(UFTable[25].SearchName, "SAOPAULO");
  EXPECT_EQ(UFTable.back().Abbreviation, "TO");
  EXPECT_TRUE(std::is_sorted(UFTable.begin(), UFTable.end(),
                             [](const RUF& a, const RUF& b) { return a.Abbreviation < b.Abbreviation; }));
  for (const RUF& uf : UFTable) {
    EXPECT_EQ(uf.SearchName, NormalizeSearchName(uf.DisplayName)) << uf.Abbreviation;
    EXPECT_EQ(FindUFCode(uf.Abbreviation), uf.OfficialCode) << uf.Abbreviation;
  }
}

// The country table has 245 rows, pinned at both ends. Within the loop, search names must be
// unique across the whole table. A code may still be shared: six display names carry 6289, and the
// set comparison fails if one is added or removed.
TEST(IBGETabelaTest, CountryTableRows) {
  ASSERT_EQ(CountryTable.size(), 245u);
  EXPECT_EQ(CountryTable[0].DisplayName, "Afeganistão");
  EXPECT_EQ(CountryTable[0].OfficialCode, 132);
  EXPECT_EQ(CountryTable[1].DisplayName, "África do Sul");
  EXPECT_EQ(CountryTable[244].DisplayName, "Zona do Canal do Panamá");
  EXPECT_EQ(CountryTable[244].OfficialCode, 8958);
  EXPECT_EQ(CountryTable[243].DisplayName, "Zimbábue");
  EXPECT_EQ(CountryTable[243].OfficialCode, 6653);

  std::set<std::string> british;
  std::set<std::string_view> searchNames;
  for (const RPais& c : CountryTable) {
    EXPECT_EQ(c.SearchName, NormalizeSearchName(c.DisplayName)) << c.DisplayName;
    EXPECT_TRUE(searchNames.insert(c.SearchName).second) << c.DisplayName;
    if (c.OfficialCode == 6289) british.insert(std::string(c.DisplayName));
  }
  const std::set<std::string> expected = {"Escócia", "Gales, País de", "Grã-Bretanha",
                                          "Inglaterra", "Irlanda do Norte", "Reino Unido"};
  EXPECT_EQ(british, expected);
}

// The municipality table is one run of rows per UF, in UFTable order. The loop walks the rows
// once, taking rows while their UFCode matches the current UF, then compares the run's length with
// the expected count.
TEST(IBGETabelaTest, MunicipalityTableRows) {
  ASSERT_EQ(MunicipalityTable.size(), 5567u);
  const std::pair<std::string_view, int> perUF[] = {
      {"AC", 22},  {"AL", 102}, {"AM", 62},  {"AP", 16},  {"BA", 417}, {"CE", 184}, {"DF", 1},
      {"ES", 78},  {"GO", 246}, {"MA", 217}, {"MG", 853}, {"MS", 78},  {"MT", 141}, {"PA", 143},
      {"PB", 223}, {"PE", 185}, {"PI", 224}, {"PR", 399}, {"RJ", 92},  {"RN", 167}, {"RO", 52},
      {"RR", 15},  {"RS", 498}, {"SC", 293}, {"SE", 75},  {"SP", 645}, {"TO", 139}};

  // Rows come in runs of one UF each, in the order of UFTable, with the counts above.
  std::size_t row = 0;
  for (std::size_t i = 0; i < UFTable.size(); ++i) {
    ASSERT_EQ(UFTable[i].Abbreviation, perUF[i].first);
    const std::int32_t uf = UFTable[i].OfficialCode;
    const std::size_t start = row;
    std::set<std::string_view> searchNames;
    while (row < MunicipalityTable.size() && MunicipalityTable[row].UFCode == uf) {
      const RMu& mu = MunicipalityTable[row];
      // The leading digits of a municipality code are its UF code. For example, 3550308 / 100000 =
      // 35 in integer division, which is SP's code.
      EXPECT_EQ(mu.OfficialCode / 100000, uf) << mu.DisplayName;
      EXPECT_EQ(mu.SearchName, NormalizeSearchName(mu.DisplayName)) << mu.DisplayName;
      // The set is made anew for each UF, so search names need only be unique within one UF's run.
      EXPECT_TRUE(searchNames.insert(mu.SearchName).second) << mu.DisplayName;
      ++row;
    }
    EXPECT_EQ(static_cast<int>(row - start), perUF[i].second) << perUF[i].first;
  }
  // Ending exactly at the table's size shows that no row lies outside the runs, such as a row with
  // an unknown UF code or one placed out of order.
  EXPECT_EQ(row, MunicipalityTable.size());

  EXPECT_EQ(MunicipalityTable.front().DisplayName, "Acrelândia");
  EXPECT_EQ(MunicipalityTable.front().OfficialCode, 1200013);
  EXPECT_EQ(MunicipalityTable.back().DisplayName, "Xambioá");
  EXPECT_EQ(MunicipalityTable.back().OfficialCode, 1722107);
}

// Every row can be found again by its own name, whatever its position in its UF's run.
TEST(IBGETabelaTest, EveryMunicipalityFindsItself) {
  // The rows hold only the UF's numeric code, but the lookup takes an abbreviation, so this map
  // turns the code back into one. ASSERT_EQ ends the test at the first row that fails to find
  // itself.
  std::map<std::int32_t, std::string_view> abbreviation;
  for (const RUF& uf : UFTable) abbreviation[uf.OfficialCode] = uf.Abbreviation;
  for (const RMu& mu : MunicipalityTable)
    ASSERT_EQ(FindMunicipalityCodeByUF(abbreviation[mu.UFCode], mu.DisplayName), mu.OfficialCode)
        << mu.DisplayName;
}

}  // namespace

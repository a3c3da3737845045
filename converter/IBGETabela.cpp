#include "converter/IBGETabela.h"

#include "foundation/Util.h"

namespace IBGETabela {

namespace {

// Position for position; the capital I has only three accented forms here, so Ï stays as it is
// and then drops out of a search form as a non-ASCII letter. scripts/gen-ibge-tables.py carries
// the same table for the search forms it writes.
constexpr std::string_view kAccented = "àáâãäèéêëìíîïòóôõöùúûüÀÁÂÃÄÈÉÊËÌÍÎÒÓÔÕÖÙÚÛÜçÇñÑ";
constexpr std::string_view kPlain = "aaaaaeeeeiiiiooooouuuuAAAAAEEEEIIIOOOOOUUUUcCnN";
// Also guards against a build that forgets -fexec-charset=CP1252: UTF-8 letters take two bytes.
static_assert(kAccented.size() == 47 && kPlain.size() == 47);

constexpr std::array<char, 256> MakeFoldTable() {
  std::array<char, 256> table{};
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<char>(i);
  for (std::size_t i = 0; i < kAccented.size(); ++i)
    table[static_cast<unsigned char>(kAccented[i])] = kPlain[i];
  return table;
}
constexpr std::array<char, 256> kFold = MakeFoldTable();

char Fold(char c) { return kFold[static_cast<unsigned char>(c)]; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Rows [first, last) of MunicipalityTable that hold a UF's municipalities. The table is grouped
// by UF, so a lookup only has to compare names within that stretch; the ranges are found once,
// on the first lookup, from the table itself.
struct RowRange {
  std::size_t first = 0, last = 0;
};

const std::array<RowRange, 100>& MunicipalityRanges() {
  static const std::array<RowRange, 100> ranges = [] {
    std::array<RowRange, 100> result{};
    std::array<bool, 100> seen{};
    for (std::size_t row = 0; row < MunicipalityTable.size(); ++row) {
      const auto uf = static_cast<std::size_t>(MunicipalityTable[row].UFCode);
      if (uf >= result.size()) continue;
      if (!seen[uf]) result[uf].first = row;
      seen[uf] = true;
      result[uf].last = row + 1;
    }
    return result;
  }();
  return ranges;
}

}  // namespace

std::string RemoveAccents(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = Fold(c);
  return result;
}

std::string NormalizeSearchName(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    const char plain = Fold(c);
    if (ZemoUtil::IsAsciiLetterOrDigit(plain)) result.push_back(AsciiUpper(plain));
  }
  return result;
}

std::int32_t FindUFCode(std::string_view abbreviation) {
  const std::string key = NormalizeSearchName(abbreviation);
  for (const RUF& uf : UFTable)
    if (uf.Abbreviation == key) return uf.OfficialCode;
  return -1;
}

std::int32_t FindMunicipalityCode(std::int32_t ufCode, std::string_view name) {
  const auto& ranges = MunicipalityRanges();
  if (ufCode < 0 || static_cast<std::size_t>(ufCode) >= ranges.size()) return -1;
  const std::string key = NormalizeSearchName(name);
  const RowRange range = ranges[static_cast<std::size_t>(ufCode)];
  for (std::size_t row = range.first; row < range.last; ++row) {
    const RMu& mu = MunicipalityTable[row];
    if (mu.UFCode == ufCode && mu.SearchName == key) return mu.OfficialCode;
  }
  return -1;
}

std::int32_t FindMunicipalityCodeByUF(std::string_view abbreviation, std::string_view name) {
  return FindMunicipalityCode(FindUFCode(abbreviation), name);
}

std::int32_t FindCountryCode(std::string_view name) {
  const std::string key = NormalizeSearchName(name);
  for (const RPais& country : CountryTable)
    if (country.SearchName == key) return country.OfficialCode;
  return -1;
}

}  // namespace IBGETabela

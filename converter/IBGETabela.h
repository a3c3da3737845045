// The constant tables of the federal units (UF), countries and municipalities with their
// official codes, and the lookups that turn the names a consultation page shows into codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace IBGETabela {

// A federal unit: IBGE code, upper-case abbreviation, name with accents, search form of the name.
struct RUF {
  std::int32_t OfficialCode;
  std::string_view Abbreviation;
  std::string_view DisplayName;
  std::string_view SearchName;
};

// A country of the Central Bank list (the layouts' cPais code); synonyms share one code.
struct RPais {
  std::int32_t OfficialCode;
  std::string_view DisplayName;
  std::string_view SearchName;
};

// A municipality: its UF's code (the first two digits of its own), its seven-digit IBGE code.
struct RMu {
  std::int32_t UFCode;
  std::int32_t OfficialCode;
  std::string_view DisplayName;
  std::string_view SearchName;
};

// Ordered by Abbreviation.
extern const std::array<RUF, 27> UFTable;
// Ordered by DisplayName, accents ignored, blanks before letters.
extern const std::array<RPais, 245> CountryTable;
// Grouped by UF in UFTable order, then ordered by DisplayName as CountryTable.
extern const std::array<RMu, 5567> MunicipalityTable;

// The text with each of the 47 accented letters of the accent table replaced by its plain
// letter (Ï is not among them); same length.
std::string RemoveAccents(std::string_view text);
// RemoveAccents, then only ASCII letters and digits kept, in capitals ("Espírito Santo" ->
// "ESPIRITOSANTO").
std::string NormalizeSearchName(std::string_view text);
// The IBGE code of the UF whose abbreviation matches the normalised text, or -1.
std::int32_t FindUFCode(std::string_view abbreviation);
// The municipality code of the name within the UF of that code, or -1.
std::int32_t FindMunicipalityCode(std::int32_t ufCode, std::string_view name);
// FindMunicipalityCode(FindUFCode(abbreviation), name).
std::int32_t FindMunicipalityCodeByUF(std::string_view abbreviation, std::string_view name);
// The country code of the name, or -1.
std::int32_t FindCountryCode(std::string_view name);

}  // namespace IBGETabela

#include "tests/support/HugePages.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "converter/PagrelCTe.h"
#include "foundation/AccessKey.h"
#include "foundation/Exceptions.h"
#include "foundation/StringList.h"
#include "foundation/Text1252.h"
#include "foundation/Util.h"
#include "nfe/Pagrel.h"

namespace fs = std::filesystem;

namespace hugepages {
namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Sample(const char* file) { return ReadFile(fs::path(ZEMO_TEST_DATA) / file); }

// The page with `insert` put in right before the first `marker`.
std::string InsertBefore(std::string page, const std::string& marker, const std::string& insert) {
  const std::size_t at = page.find(marker);
  if (at == std::string::npos) throw std::runtime_error("sample page lacks " + marker);
  page.insert(at, insert);
  return page;
}

// `unit` repeated until the text reaches `size` bytes; `unit` may hold "#", replaced by the
// repetition's number so that the rows differ.
std::string Repeat(const std::string& unit, std::size_t size) {
  std::string out;
  out.reserve(size + unit.size() + 16);
  for (std::size_t n = 0; out.size() < size; ++n) {
    const std::size_t hash = unit.find('#');
    out += hash == std::string::npos ? unit : unit.substr(0, hash) + std::to_string(n) + unit.substr(hash + 1);
  }
  return out;
}

// Rows of the CT-e page's list of the invoices carried, until the text reaches `size` bytes: each
// row a different invoice (its number counts up) with its own valid key, written in the groups
// of four digits the portal shows, as on a real page of a large load.
std::string CargoKeyRows(std::size_t size) {
  std::string out;
  out.reserve(size + 128);
  for (int number = 1; out.size() < size; ++number) {
    // State 31, 05/2014, the issuer's CNPJ, model 55, series 1, the number, normal emission and
    // the numeric code derived from the number, as an issuer's program gives it.
    std::string digits = "3114053360182700010055001" + ZemoUtil::IntToZeroPadded(number, 9) + "1" +
                         ZemoUtil::IntToZeroPadded(kivAuxiliar::DeriveNumericCode(number), 8);
    int check = 0;
    if (!kivAuxiliar::AccessKeyCheckDigit(check, digits)) throw std::runtime_error("bad invoice key " + digits);
    digits += static_cast<char>('0' + check);
    out += "<tr><td>";
    for (std::size_t i = 0; i < digits.size(); i += 4) {
      if (i > 0) out += ' ';
      out.append(digits, i, 4);
    }
    out += "</td><td>&nbsp;</td></tr>\n";
  }
  return out;
}

const char* const kCTePage = "ctepage/31140504192567000168570020000008771200877357.htm";
const char* const kNFePage = "nfepage/varios-itens.htm";

// Made on first use: the benchmarks register one benchmark per case while the program starts,
// possibly before this file's own variables are made.
std::span<const HugeCase> MakeCases() {
  static const HugeCase cases[] = {
      {"CTeOneHugeCell", true,
       [](std::size_t size) {
         return InsertBefore(Sample(kCTePage), "EXPRESSO SERRA VERDE", std::string(size, 'A') + " ");
       }},
      {"CTeHundredThousandCells", true,
       [](std::size_t size) {
         return InsertBefore(Sample(kCTePage), "<div class=\"header\">DADOS DO TOMADOR",
                            "<table class=\"box\">" +
                                Repeat("<tr><th>Campo #</th></tr><tr><td>valor do campo #, sem nada de mais</td></tr>\n",
                                       size) +
                                "</table>\n");
       }},
      {"CTeManyCargoDocuments", true,
       [](std::size_t size) {
         return InsertBefore(Sample(kCTePage), "</table>\n\n<div class=\"header\">DADOS DO DESTINAT",
                            CargoKeyRows(size));
       }},
      {"CTeMarkupNeverClosed", true,
       [](std::size_t size) {
         return InsertBefore(Sample(kCTePage), "<div class=\"header\">DADOS DO EMITENTE",
                            Repeat("<div class=\"header\"><table><tr><th>Nome<td><span>&amp;<", size));
       }},
      {"NFeOneHugeCell", false,
       [](std::size_t size) {
         const std::string page = Sample(kNFePage);
         const std::size_t at = page.find("<label>Nome / Raz");
         const std::size_t span = page.find("<span>", at);
         std::string grown = page;
         grown.insert(span + 6, std::string(size, 'A') + " ");
         return grown;
       }},
      {"NFeHundredThousandCells", false,
       [](std::size_t size) {
         return InsertBefore(Sample(kNFePage), "<legend class=\"titulo-aba\">Dados do Emitente",
                            "<table class=\"box\"><tr>" +
                                Repeat("<td><label>Campo #</label><span>valor do campo #, sem nada de mais</span></td>\n",
                                       size) +
                                "</tr></table>\n");
       }},
      {"NFeManyItems", false,
       [](std::size_t size) {
         const std::string page = Sample(kNFePage);
         const std::size_t first = page.find("<table class=\"toggle box\">");
         const std::size_t second = page.find("<table class=\"toggle box\">", first + 1);
         const std::string item = page.substr(first, second - first);
         return InsertBefore(page, item, Repeat(item, size));
       }},
      {"NFeMarkupNeverClosed", false,
       [](std::size_t size) {
         return InsertBefore(Sample(kNFePage), "<legend class=\"titulo-aba\">Dados do Emitente",
                            Repeat("<fieldset><legend>Dados<table><tr><td><label>Nome<span>&amp;<", size));
       }},
  };
  return cases;
}

}  // namespace

std::span<const HugeCase> Cases() { return MakeCases(); }

std::string DecodedAsByTheProgram(const std::string& page) {
  TStringList lines;
  lines.SetText(page);
  std::optional<std::string> decoded = text1252::FromUtf8Lax(lines.Text());
  if (!decoded) throw Exception("not UTF-8");
  return std::move(*decoded);
}

Outcome Convert(const HugeCase& c, const std::string& decoded) {
  Outcome outcome;
  try {
    const std::string xml = c.cte ? ZemoPagrelCTe::CTePageToXml(decoded) : ZemoPagrel::NFePageToXml(decoded);
    outcome.converted = !xml.empty();
  } catch (const Exception& e) {
    outcome.failure = e.Message().substr(0, 200);
  }
  return outcome;
}

}  // namespace hugepages

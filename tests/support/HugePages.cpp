#include "tests/support/HugePages.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "converter/PagrelCTe.h"
#include "foundation/Exceptions.h"
#include "foundation/StringList.h"
#include "foundation/Text1252.h"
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

const char* const kCTePage = "ctepage/31140504192567000168570020000008771200877357.htm";
const char* const kNFePage = "nfepage/varios-itens.htm";

const HugeCase kCases[] = {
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
                          Repeat("<tr><td>3114 0533 6018 2700 0100 5500 1000 0033 1016 3310 9420</td>"
                                 "<td>&nbsp;</td></tr>\n",
                                 size));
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

}  // namespace

std::span<const HugeCase> Cases() { return kCases; }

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

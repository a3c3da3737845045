// The item readers of the NF-e page: one product item and its detail blocks (vehicle, taxes,
// medicines) read by label search in the item's own text.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "foundation/Conversao.h"
#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"
#include "nfe/Pagrel.h"

namespace ZemoPagrel {

using namespace kivConversao;
using kivNFe::TDetCollectionItem;

namespace {

constexpr std::size_t npos = std::string_view::npos;


// Returns a view into `text`, not a copy. An empty marker is found at 0, so it gives the whole
// text.
std::string_view AfterFirst(std::string_view text, std::string_view marker) {
  const std::size_t at = text.find(marker);
  return at == npos ? text : text.substr(at + marker.size());
}

// The label values of a text read from start positions that only move forward, each label's
// search resumed where the previous one stopped. Reading the same labels for every batch of a
// long medicines block then costs one pass over the block per label, not one per batch.
class ForwardLabels {
 public:
  // Only the view is kept, so the text must outlive the object. ReadNFeItemMedicines keeps it in a
  // local string for the whole loop.
  explicit ForwardLabels(std::string_view text) : text_(text) {}

  // LabelValue(text from `from` on, label, 0).
  const std::string& Value(std::string_view label, std::size_t from) {
    // Entries are keyed by the label exactly as passed. The trimmed needle is made on the first
    // use of the label.
    Entry& entry = entries_[std::string(label)];
    if (entry.needle.empty()) entry.needle = rtl::Trim(label);
    // A new search is needed only when the label was never searched, the start moved back, or the
    // cached hit lies before the new start. Otherwise no match can sit between the new start and
    // the cached hit, because the earlier search began at or before the new start and found that
    // hit first. Example: a hit at 120 from a search at 0 still serves a start of 50, while a
    // start of 130 searches again.
    if (!entry.searched || from < entry.from || (entry.found != npos && entry.found < from)) {
      entry.found = FindIgnoringAsciiCase(text_, entry.needle, from);
      entry.from = from;
      entry.searched = true;
      // Forces the value to be cut again for the new hit.
      entry.valueFor = npos;
    }
    if (entry.found == npos) {
      entry.value.clear();
    } else if (entry.valueFor != entry.found) {
      const std::size_t start = entry.found + entry.needle.size();
      // As LabelValue with width 0: the value is empty when no separator follows the label.
      const std::size_t end = text_.find(kEntrySeparator, start);
      entry.value = end == npos ? std::string() : rtl::Trim(text_.substr(start, end - start));
      entry.valueFor = entry.found;
    }
    return entry.value;
  }

 private:
  // `from` is where the last search began and `found` is its hit (npos when none). `valueFor` is
  // the hit whose text `value` holds.
  struct Entry {
    std::string needle;
    bool searched = false;
    std::size_t from = 0, found = npos, valueFor = npos;
    std::string value;
  };
  std::string_view text_;
  std::map<std::string, Entry, std::less<>> entries_;
};

// Every n from 1 to 999 such that "Medicamento " + n occurs in the text, found in one pass: n
// occurs when its digits begin the digits that follow some "Medicamento ".
std::array<bool, 1000> MedicineNumbersPresent(std::string_view text) {
  static constexpr std::string_view kWord = "Medicamento ";
  std::array<bool, 1000> present{};
  // The search resumes one byte past each hit, so no occurrence is skipped.
  for (std::size_t at = text.find(kWord); at != npos; at = text.find(kWord, at + 1)) {
    std::size_t k = at + kWord.size();
    if (k >= text.size() || text[k] == '0') continue;
    int number = 0;
    for (int digits = 0; digits < 3 && k < text.size() && ZemoUtil::IsAsciiDigit(text[k]); ++digits, ++k) {
      number = number * 10 + (text[k] - '0');
      present[static_cast<std::size_t>(number)] = true;
    }
  }
  return present;
}

// Start positions of "Medicamento " + n for each n, ascending.
std::vector<std::vector<std::size_t>> MedicinePositions(std::string_view text) {
  // Uses the same prefix rule as MedicineNumbersPresent. One occurrence adds its position once per
  // distinct prefix, and occurrences are met left to right, so every list is ascending without
  // duplicates.
  static constexpr std::string_view kWord = "Medicamento ";
  std::vector<std::vector<std::size_t>> positions(1000);
  for (std::size_t at = text.find(kWord); at != npos; at = text.find(kWord, at + 1)) {
    std::size_t k = at + kWord.size();
    if (k >= text.size() || text[k] == '0') continue;
    int number = 0;
    for (int digits = 0; digits < 3 && k < text.size() && ZemoUtil::IsAsciiDigit(text[k]); ++digits, ++k) {
      number = number * 10 + (text[k] - '0');
      positions[static_cast<std::size_t>(number)].push_back(at);
    }
  }
  return positions;
}

}  // namespace

// Several parts are needed in order. The description is the entry after the item's number entry.
// Then three separators are skipped to reach the row's unit and value. Finally the detail labels
// are read from after the value entry.
void ReadNFeItem(std::string_view text, int itemNumber, TDetCollectionItem& item) {
  kivNFe::TProd& prod = item.Prod;
  prod.nItem = itemNumber;
  prod.xProd = LabelValue(text, "|&|" + rtl::IntToStr(itemNumber) + "|&|", 0);
  // The row of the item: number, description, quantity, unit and value, each an entry.
  std::string_view t = text;
  // For example, with the row "|&|1|&|Caneta|&|2|&|UN|&|5,00|&|", three skips leave
  // "2|&|UN|&|5,00|&|…". The label search for the separator then yields "UN", and after one more
  // skip it yields "5,00". The quantity entry is passed over here; qCom is read by its label
  // below.
  for (int k = 0; k < 3; ++k) t = AfterFirst(t, kEntrySeparator);
  prod.uCom = LabelValue(t, kEntrySeparator, 0);
  t = AfterFirst(t, kEntrySeparator);
  prod.vProd = ParsePageAmount(LabelValue(t, kEntrySeparator, 0));
  t = AfterFirst(t, kEntrySeparator);

  const PageLabels d(t);
  prod.cProd = d.L("Código do Produto");
  prod.NCM = d.L("Código NCM");
  prod.CFOP = d.L("CFOP");
  prod.vDesc = d.N("Valor do Desconto");
  prod.vFrete = d.N("Valor Total do Frete");
  prod.cEAN = d.L("Código EAN Comercial");
  prod.qCom = d.N("Quantidade Comercial");
  prod.cEANTrib = d.L("Código EAN Tributável");
  prod.uTrib = d.L("Unidade Tributável");
  prod.qTrib = d.N("Quantidade Tributável");
  // The unit values are read as doubles through ParsePageNumber, not as amounts, so they are not
  // rounded to four places.
  prod.vUnCom = ParsePageNumber(d.L("Valor unitário de comercialização"));
  prod.vUnTrib = ParsePageNumber(d.L("Valor unitário de tributação"));
  prod.vOutro = d.N("Outras despesas acessórias");

  ReadNFeItemVehicle(t, item);
  const std::size_t importTax = t.find("|Imposto de Importação|");
  // ICMS falls back to general labels such as "|Base de Cálculo" and "|Alíquota". Its text is
  // therefore cut before the import tax block, so those labels cannot pick up that block's values.
  // The other tax readers search from their own titles.
  ReadNFeItemICMS(importTax == npos ? t : t.substr(0, importTax), item);
  ReadNFeItemIPI(t, item);
  ReadNFeItemPIS(t, item);
  ReadNFeItemCOFINS(t, item);
  ReadNFeItemMedicines(t, item);

  // The value is the entry after "|Descrição", kept untrimmed. Without "|Descrição" it is the
  // first entry after the title, and without a following separator it runs to the end.
  static constexpr std::string_view kInfo = "|Informações adicionais do produto";
  const std::size_t info = t.find(kInfo);
  if (info != npos) {
    const std::string_view a = AfterFirst(t.substr(info + kInfo.size()), "|Descrição");
    const std::size_t end = a.find(kEntrySeparator);
    item.infAdProd = std::string(end == npos ? a : a.substr(0, end));
  }
}

// Nothing is written unless a chassis is shown. The trailing blanks in the labels are harmless,
// because LabelValue trims the label.
void ReadNFeItemVehicle(std::string_view text, TDetCollectionItem& item) {
  const PageLabels t(text);
  const std::string chassis = t.L("Chassi do veículo ");
  if (chassis.empty()) return;
  kivNFe::TveicProd& vehicle = item.Prod.veicProd;
  vehicle.chassi = chassis;
  vehicle.cCor = t.L("Cor ");
  vehicle.xCor = t.L("Descrição da cor ");
  vehicle.nSerie = t.L("Serial (Série) ");
  vehicle.tpComb = t.L("Tipo de Combustível ");
  vehicle.nMotor = t.L("Número de Motor ");
  vehicle.anoMod = rtl::StrToInt(t.L("Ano Modelo de Fabricação "));
  vehicle.anoFab = rtl::StrToInt(t.L("Ano de Fabricação "));
}

void ReadNFeItemICMS(std::string_view text, TDetCollectionItem& item) {
  const PageLabels t(text);
  kivNFe::TICMS& icms = item.Imposto.ICMS;
  bool ok = false;
  // Fixed widths take the code at the start of a label's own entry, after any blanks. For example,
  // "Origem da Mercadoria 0 - Nacional" gives "0" at width 1. The CSOSN is read four wide and then
  // trimmed.
  icms.orig = CodeToGoodsOrigin(ok, t.L("Origem da Mercadoria", 1));
  icms.CSOSN = CodeToCsosn(ok, rtl::Trim(t.F({"Código de Situação da Operação ? Simples Nacional",
                                               "|Código de Situação da Operação - Simples Nacional",
                                               "|Código de Situação da Operação "},
                                              4)));
  icms.CST = CodeToIcmsCst(ok, t.L("Tributação do ICMS", 3));
  icms.modBC = CodeToIcmsBaseMode(ok, t.F({"Modalidade Definição da BC ICMS NORMAL",
                                           "Modalidade de determinação da BC do ICMS", "Modalidade"},
                                          1));
  icms.pRedBC = t.N("Percentual Redução de BC do ICMS Normal");
  icms.vBC = t.NF({"Base de Cálculo do ICMS Normal", "|Base de Cálculo", "Valor da BC do ICMS"});
  icms.pICMS = t.NF({"Alíquota do ICMS Normal", "Alíquota ICMS Normal", "|Alíquota"});
  icms.vCredICMSSN = t.NF({"Valor de crédito do ICMS", "Valor crédito do ICMS"});
  icms.pCredSN = t.NF({"Alíquota aplicável de cálculo do crédito"});
  icms.vICMS = t.NF({"Valor do ICMS Normal", "|Valor do ICMS"});
  // With no ICMS value under its own labels, the value falls back to the first "|Valor" entry
  // after "|Alíquota". When "|Alíquota" is absent, AfterFirst leaves the whole item text.
  if (icms.vICMS.IsZero()) icms.vICMS = PageLabels(AfterFirst(text, "|Alíquota")).NF({"|Valor"});
  icms.vBCST = t.NF({"Base de Cálculo do ICMS ST", "Valor da BC do ICMS ST", "Valor BC do ICMS ST"});
  icms.pICMSST = t.NF({"Alíquota do ICMS ST", "Alíquota do Imposto do ICMS ST", "Alíquota Imposto ICMS ST"});
  icms.vICMSST = t.N("Valor do ICMS ST");
  icms.vBCSTRet = t.N("Valor da BC do ICMS ST retido");
  icms.vICMSSTRet = t.N("Valor do ICMS ST retido");
  icms.pMVAST = t.NF({"Percentual da margem de valor Adicionado do ICMS ST", "Percentual do MVA do ICMS ST",
                      "Percentual Margem Valor Adicionado ICMS ST",
                      "Percentual Margem Valor Adicionado do ICMS ST"});
  icms.modBCST = CodeToIcmsStBaseMode(ok, t.F({"Modalidade de Determinação da BC do ICMS ST",
                                               "Modalidade Determinação BC do ICMS ST",
                                               "Modalidade Definição da BC ICMS ST"},
                                              1));
}

void ReadNFeItemIPI(std::string_view text, TDetCollectionItem& item) {
  // Labels are searched only from this title on, so "Base de Cálculo" and "Alíquota" cannot match
  // the ICMS block above. Without the title, the IPI is left as it is.
  const std::string_view x = FromTitle(text, "Imposto Sobre Produtos Industrializados");
  if (x.empty()) return;
  const PageLabels t(x);
  kivNFe::TIPI& ipi = item.Imposto.IPI;
  bool ok = false;
  ipi.cEnq = t.L("Código de Enquadramento");
  ipi.vBC = t.N("Base de Cálculo");
  ipi.pIPI = t.N("Alíquota");
  ipi.vIPI = t.N("Valor IPI");
  // Only the digits of the CST entry are kept. The seal count becomes 0 when its digits form no
  // integer.
  ipi.CST = CodeToIpiCst(ok, ZemoUtil::OnlyDigits(t.L("CST")));
  ipi.qUnid = t.N("Qtd Total Unidade Padrão");
  ipi.vUnid = t.N("Valor por Unidade");
  ipi.clEnq = t.L("Classe de Enquadramento");
  ipi.CNPJProd = ZemoUtil::OnlyDigits(t.L("CNPJ do Produtor"));
  ipi.qSelo = IntegerOr(ZemoUtil::OnlyDigits(t.L("Qtd. Selo")), 0);
  ipi.cSelo = t.L("Código do Selo");
}

void ReadNFeItemPIS(std::string_view text, TDetCollectionItem& item) {
  // The leading "|" of the labels anchors them at the start of an entry within the PIS block.
  const std::string_view x = FromTitle(text, "|PIS|");
  if (x.empty()) return;
  const PageLabels t(x);
  kivNFe::TPIS& pis = item.Imposto.PIS;
  bool ok = false;
  pis.CST = CodeToPisCst(ok, t.L("CST", 2));
  pis.vBC = t.N("|Base de Cálculo");
  pis.pPIS = t.N("|Alíquota");
  pis.vPIS = t.N("|Valor");
}

void ReadNFeItemCOFINS(std::string_view text, TDetCollectionItem& item) {
  const std::string_view from = FromTitle(text, "|COFINS|");
  if (from.empty()) return;
  // The block may close the item's text; its last value still needs a separator after it.
  const std::string x = std::string(from) + std::string(kEntrySeparator);
  // The view points into `x`, which lives to the end of the function.
  const PageLabels t(x);
  kivNFe::TCOFINS& cofins = item.Imposto.COFINS;
  bool ok = false;
  cofins.CST = CodeToCofinsCst(ok, t.L("CST", 2));
  cofins.vBC = t.N("|Base de Cálculo");
  cofins.pCOFINS = t.N("|Alíquota");
  cofins.vCOFINS = t.N("|Valor");
}

void ReadNFeItemMedicines(std::string_view text, TDetCollectionItem& item) {
  const std::string_view title = FromTitle(text, "|Detalhamento específico dos medicamentos|");
  if (title.empty()) return;
  // The batches are numbered from 1; the count is the last number before the first gap.
  const std::array<bool, 1000> present = MedicineNumbersPresent(text);
  int count = 0;
  while (count < 999 && present[static_cast<std::size_t>(count + 1)]) ++count;
  if (count == 999) count = 1;
  if (count == 0) return;

  // As with COFINS, a separator is added so the block's last value can still be read. Positions
  // and labels both work on this copy.
  const std::string x = std::string(title) + std::string(kEntrySeparator);
  const std::vector<std::vector<std::size_t>> positions = MedicinePositions(x);
  ForwardLabels labels(x);
  std::size_t from = 0;
  for (int n = 1; n <= count; ++n) {
    // From the first "Medicamento n" at or after the current start; the start stays where it
    // is when there is none there.
    const std::vector<std::size_t>& at = positions[static_cast<std::size_t>(n)];
    // `from` only moves forward, as ForwardLabels needs in order to reuse its searches. For
    // example, with batches at 100 and 400, batch 2 reads each label's first occurrence at or
    // after 400.
    const auto next = std::lower_bound(at.begin(), at.end(), from);
    if (next != at.end()) from = *next;
    // A batch is added even when none of its labels is found. Its values are then empty or zero.
    kivNFe::TmedCollectionItem& med = item.Prod.med.Add();
    med.nLote = labels.Value("|Nro. do Lote", from);
    med.qLote = ParsePageAmount(labels.Value("|Quantidade de produtos no lote", from));
    // A blank date gives 0, while a non-blank text that is no date raises an Exception naming the
    // field.
    med.dFab = ReadPageDate(labels.Value("|Data de fabricação", from), "Data de fabricação");
    med.dVal = ReadPageDate(labels.Value("|Data de validade", from), "Data de validade");
    med.vPMC = ParsePageAmount(labels.Value("|Preço Máximo Consumidor", from));
  }
}

}  // namespace ZemoPagrel

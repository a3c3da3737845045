// The item readers of the NF-e page: item texts in their separated form and the values the
// item gets from them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "nfe/Pagrel.h"

using namespace ZemoPagrel;
using namespace kivConversao;
using kivNFe::TDetCollectionItem;

namespace {

// The row of item 2 and the start of its detail.
const std::string kRow = "|&|2|&|PARAFUSO {M6}|&|100,0000|&|UN|&|1.025,00|&|";

// ICMS block for a case with a reduced base. Each label is joined to its value with no separator,
// so "Alíquota do ICMS Normal12,00" yields a pICMS of Currency(12). The IPI and PIS/COFINS rows
// put this block ahead of their own, and the "no IPI" row uses it alone to show that ICMS text
// fills no IPI, PIS or COFINS field.
const std::string kIcmsNormal =
    "ICMS Normal e ST|&|Origem da Mercadoria2 - Estrangeira - Adquirida no mercado interno|&|"
    "Tributação do ICMS20 - Com redução de base de cálculo|&|Modalidade Definição da BC ICMS NORMAL3 - Valor da Operação|&|"
    "Percentual Redução de BC do ICMS Normal33,3333|&|Base de Cálculo do ICMS Normal1.100,00|&|"
    "Alíquota do ICMS Normal12,00|&|Valor do ICMS Normal132,00|&|";

// Block with both normal and substitution values. The ST labels repeat the words of the normal
// ones ("Alíquota do ICMS ...", "Base de Cálculo do ICMS ..."), so the row that uses it checks
// that the two label families fill separate fields.
const std::string kIcmsSt =
    "ICMS Normal e ST|&|Origem da Mercadoria0 - Nacional|&|"
    "Tributação do ICMS10 - Tributada e com cobrança do ICMS por substituição tributária|&|"
    "Modalidade Definição da BC ICMS NORMAL3 - Valor da Operação|&|Base de Cálculo do ICMS Normal500,00|&|"
    "Alíquota do ICMS Normal18,00|&|Valor do ICMS Normal90,00|&|"
    "Modalidade de Determinação da BC do ICMS ST4 - Margem Valor Agregado (%)|&|"
    "Percentual da margem de valor Adicionado do ICMS ST40,00|&|Base de Cálculo do ICMS ST700,00|&|"
    "Alíquota do ICMS ST18,00|&|Valor do ICMS ST36,00|&|";

// IPI block. "Classe de Enquadramento" carries no value, which the IPI row expects to leave clEnq
// empty. The producer number carries dots, a slash and a dash, which the row expects to be dropped
// so that only digits remain.
const std::string kIpi =
    "Imposto Sobre Produtos Industrializados|&|Classe de Enquadramento|&|Código de Enquadramento999|&|"
    "Código do Selo9710-01|&|CNPJ do Produtor12.345.678/0001-95|&|Qtd. Selo1.000|&|CST50 - Saída tributada|&|"
    "Qtd Total Unidade Padrão12,0000|&|Valor por Unidade0,5000|&|Base de Cálculo25,00|&|Alíquota5,0000|&|Valor IPI1,25|&|";

// PIS and COFINS use the same four labels, so each value has to be taken from the part after its
// own title for the two taxes to differ.
const std::string kPisCofins =
    "PIS|&|CST01 - Operação Tributável|&|Base de Cálculo25,00|&|Alíquota1,6500|&|Valor0,41|&|"
    "COFINS|&|CST99 - Outras Operações|&|Base de Cálculo25,00|&|Alíquota7,6000|&|Valor1,90";

// Vehicle block that starts with the chassis label. Later rows show that the other vehicle labels
// are read only when this label carries a value.
const std::string kVehicle =
    "Veículo|&|Chassi do veículo9BWAB45U1ET123456|&|Cor0001|&|Descrição da corPRATA|&|Serial (Série)123456789|&|"
    "Tipo de Combustível16|&|Número de MotorCFZ123456|&|Ano Modelo de Fabricação2015|&|Ano de Fabricação2014|&|";

// Builds one medicine batch with number n in its title and the given lot. Every other field is
// fixed, so the tests tell batches apart only by their lot.
std::string Medicine(int n, const std::string& lot) {
  return "Medicamento " + std::to_string(n) + "|&|Nro. do Lote" + lot + "|&|Quantidade de produtos no lote1.250,000|&|"
         "Data de fabricação10/01/2014|&|Data de validade10/01/2016|&|Preço Máximo Consumidor14,90|&|";
}

// One table case: rule names the case in the failure trace, text is the item's separated text, and
// check holds the expectations on the item read from that text.
struct Row {
  const char* rule;
  std::string text;
  std::function<void(const TDetCollectionItem&)> check;
};

// Every row is read into a fresh item with item number 2, so each check sees only what its own
// text produced.
TEST(PagrelItensTest, ItemTextsTable) {
  const Row rows[] = {
      {"row entries and product detail",
       kRow + "Código do ProdutoPAR-M6|&|Código NCM73181500|&|CFOP5102|&|Outras Despesas Acessórias2,50|&|"
              "Valor do Desconto1.000,00|&|Valor Total do Frete3,00|&|Código EAN Comercial7891234500018|&|"
              "Unidade ComercialUN|&|Quantidade Comercial1.000,0000|&|Código EAN Tributável7891234500025|&|"
              "Unidade TributávelCX|&|Quantidade Tributável10,0000|&|"
              "Valor unitário de comercialização1,0250000001|&|Valor unitário de tributação102,5000000000|&|",
       [](const TDetCollectionItem& i) {
         // Both the row's leading field and the argument are 2. The empty-text row shows that the
         // number is set even when there is no text at all.
         EXPECT_EQ(i.Prod.nItem, 2);
         // The braces in the product name come through reading unchanged.
         EXPECT_EQ(i.Prod.xProd, "PARAFUSO {M6}");
         EXPECT_EQ(i.Prod.uCom, "UN");
         // "1.025,00" is read with the dot as a thousands mark and the comma as the decimal point,
         // which gives Currency(1025).
         EXPECT_EQ(i.Prod.vProd, Currency(1025));
         EXPECT_EQ(i.Prod.cProd, "PAR-M6");
         EXPECT_EQ(i.Prod.NCM, "73181500");
         EXPECT_EQ(i.Prod.CFOP, "5102");
         // The text "2,50" is paired with the raw value 25000, so one raw unit is a
         // ten-thousandth.
         EXPECT_EQ(i.Prod.vOutro, Currency::FromRaw(25000));
         EXPECT_EQ(i.Prod.vDesc, Currency(1000));
         EXPECT_EQ(i.Prod.vFrete, Currency(3));
         EXPECT_EQ(i.Prod.cEAN, "7891234500018");
         // Quantities use the same Currency reading: "1.000,0000" gives 1000.
         EXPECT_EQ(i.Prod.qCom, Currency(1000));
         EXPECT_EQ(i.Prod.cEANTrib, "7891234500025");
         EXPECT_EQ(i.Prod.uTrib, "CX");
         EXPECT_EQ(i.Prod.qTrib, Currency(10));
         // Unit values are doubles and keep all ten decimals. A four-place Currency could not hold
         // 1,0250000001.
         EXPECT_DOUBLE_EQ(i.Prod.vUnCom, 1.0250000001);
         EXPECT_DOUBLE_EQ(i.Prod.vUnTrib, 102.5);
         // Labels that are absent from the text leave their fields at the construction defaults:
         // empty strings and no medicine batches.
         EXPECT_EQ(i.infAdProd, "");
         EXPECT_EQ(i.Prod.veicProd.chassi, "");
         EXPECT_EQ(i.Prod.med.Count(), 0);
       }},
      {"the empty text: number only, defaults and first table values",
       "",
       [](const TDetCollectionItem& i) {
         // An empty text raises no error, and the item number still comes from the argument.
         EXPECT_EQ(i.Prod.nItem, 2);
         EXPECT_EQ(i.Prod.xProd, "");
         EXPECT_EQ(i.Prod.vProd, Currency());
         EXPECT_EQ(i.Imposto.ICMS.CST, cst00);
         EXPECT_EQ(i.Imposto.ICMS.CSOSN, csosnVazio);
         EXPECT_EQ(i.Imposto.PIS.CST, pis01);
       }},
      {"additional product information: after the following \"|Descrição\"",
       kRow + "CFOP5102|&|Informações adicionais do produto|&|DescriçãoCAIXA COM 100 UNIDADES|&|x|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.infAdProd, "CAIXA COM 100 UNIDADES"); }},
      {"a normal ICMS with base reduction", kRow + kIcmsNormal + kPisCofins,
       [](const TDetCollectionItem& i) {
         // Each coded value maps to an enumeration. For example, "20 - Com redução de base de
         // cálculo" gives cst20 and "3 - Valor da Operação" gives dbiValorOperacao.
         const kivNFe::TICMS& icms = i.Imposto.ICMS;
         EXPECT_EQ(icms.orig, oeEstrangeiraAdquiridaBrasil);
         EXPECT_EQ(icms.CST, cst20);
         EXPECT_EQ(icms.modBC, dbiValorOperacao);
         // "33,3333" keeps its four decimals as the raw value 333333.
         EXPECT_EQ(icms.pRedBC, Currency::FromRaw(333333));
         EXPECT_EQ(icms.vBC, Currency(1100));
         EXPECT_EQ(icms.pICMS, Currency(12));
         EXPECT_EQ(icms.vICMS, Currency(132));
         // This block has no ST labels, so the ST base keeps its default even though the block
         // title contains "ST".
         EXPECT_EQ(icms.vBCST, Currency());
       }},
      {"ICMS with tax substitution", kRow + kIcmsSt,
       [](const TDetCollectionItem& i) {
         const kivNFe::TICMS& icms = i.Imposto.ICMS;
         EXPECT_EQ(icms.CST, cst10);
         // vICMS stays 90 even though "Valor do ICMS ST36,00" also contains the words of the
         // normal value label. The 36 goes only to vICMSST.
         EXPECT_EQ(icms.vICMS, Currency(90));
         // "4 - Margem Valor Agregado (%)" selects dbisMargemValorAgregado.
         EXPECT_EQ(icms.modBCST, dbisMargemValorAgregado);
         EXPECT_EQ(icms.pMVAST, Currency(40));
         EXPECT_EQ(icms.vBCST, Currency(700));
         EXPECT_EQ(icms.pICMSST, Currency(18));
         EXPECT_EQ(icms.vICMSST, Currency(36));
       }},
      {"ICMS withheld earlier",
       kRow + "Tributação do ICMS60 - ICMS cobrado anteriormente por substituição tributária|&|"
              "Valor da BC do ICMS ST retido120,00|&|Valor do ICMS ST retido21,60|&|",
       [](const TDetCollectionItem& i) {
         // Withheld amounts have their own labels and fill vBCSTRet and vICMSSTRet. Here 21,60
         // matches the raw value 216000.
         EXPECT_EQ(i.Imposto.ICMS.CST, cst60);
         EXPECT_EQ(i.Imposto.ICMS.vBCSTRet, Currency(120));
         EXPECT_EQ(i.Imposto.ICMS.vICMSSTRet, Currency::FromRaw(216000));
       }},
      {"simple-regime ICMS with credit",
       kRow + "Origem da Mercadoria0 - Nacional|&|"
              "Código de Situação da Operação - Simples Nacional101 - Tributada com permissão de crédito|&|"
              "Alíquota aplicável de cálculo do crédito3,14|&|Valor de crédito do ICMS45,53|&|",
       [](const TDetCollectionItem& i) {
         // Under the simple-regime label the code goes to CSOSN rather than CST. The values 3,14
         // and 45,53 map to the raw values 31400 and 455300.
         EXPECT_EQ(i.Imposto.ICMS.CSOSN, csosn101);
         EXPECT_EQ(i.Imposto.ICMS.pCredSN, Currency::FromRaw(31400));
         EXPECT_EQ(i.Imposto.ICMS.vCredICMSSN, Currency::FromRaw(455300));
       }},
      {"simple-regime ICMS under the short label",
       kRow + "Código de Situação da Operação 500 - ICMS cobrado anteriormente|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.CSOSN, csosn500); }},
      {"ICMS value from the first \"|Valor\" after the first \"|Alíquota\"",
       kRow + "Tributação do ICMS90 - Outras|&|Base de Cálculo50,00|&|Valor desconhecido|&|Alíquota7,00|&|Valor3,50|&|",
       [](const TDetCollectionItem& i) {
         // The text has a "Valor desconhecido" entry before the rate. Only the "|Valor" that
         // follows "|Alíquota" counts, so vICMS is 3,50 (raw 35000), while "Base de Cálculo50,00"
         // still gives vBC.
         EXPECT_EQ(i.Imposto.ICMS.vBC, Currency(50));
         EXPECT_EQ(i.Imposto.ICMS.pICMS, Currency(7));
         EXPECT_EQ(i.Imposto.ICMS.vICMS, Currency::FromRaw(35000));
       }},
      {"the ICMS block ends at the import-tax title",
       kRow + "Tributação do ICMS41 - Não tributada|&|Imposto de Importação|&|Base de Cálculo10,00|&|Alíquota2,00|&|",
       [](const TDetCollectionItem& i) {
         // The base and rate after the import-tax title belong to that tax. The ICMS base and rate
         // stay at their defaults, and only the code read before the title is kept.
         EXPECT_EQ(i.Imposto.ICMS.CST, cst41);
         EXPECT_EQ(i.Imposto.ICMS.vBC, Currency());
         EXPECT_EQ(i.Imposto.ICMS.pICMS, Currency());
       }},
      {"IPI, PIS and COFINS", kRow + kIcmsNormal + kIpi + kPisCofins,
       [](const TDetCollectionItem& i) {
         // kIpi follows kIcmsNormal, which has its own base of 1.100,00. The expected vBC of 25
         // shows that IPI values are read from the IPI title on.
         const kivNFe::TIPI& ipi = i.Imposto.IPI;
         EXPECT_EQ(ipi.cEnq, "999");
         EXPECT_EQ(ipi.CST, ipi50);
         EXPECT_EQ(ipi.vBC, Currency(25));
         EXPECT_EQ(ipi.pIPI, Currency(5));
         // "1,25" gives the raw value 12500, and "0,5000" on the check below gives 5000.
         EXPECT_EQ(ipi.vIPI, Currency::FromRaw(12500));
         EXPECT_EQ(ipi.qUnid, Currency(12));
         EXPECT_EQ(ipi.vUnid, Currency::FromRaw(5000));
         EXPECT_EQ(ipi.clEnq, "");
         EXPECT_EQ(ipi.CNPJProd, "12345678000195");
         // qSelo is an integer: "1.000" loses its thousands dot and gives 1000.
         EXPECT_EQ(ipi.qSelo, 1000);
         EXPECT_EQ(ipi.cSelo, "9710-01");
         // The PIS rate 1,6500 and value 0,41 map to the raw values 16500 and 4100.
         EXPECT_EQ(i.Imposto.PIS.CST, pis01);
         EXPECT_EQ(i.Imposto.PIS.vBC, Currency(25));
         EXPECT_EQ(i.Imposto.PIS.pPIS, Currency::FromRaw(16500));
         EXPECT_EQ(i.Imposto.PIS.vPIS, Currency::FromRaw(4100));
         // The COFINS block closes the text without a separator and is read all the same.
         EXPECT_EQ(i.Imposto.COFINS.CST, cof99);
         // COFINS takes its values from after its own title: its rate 7,6000 gives 76000, not the
         // PIS value of 16500.
         EXPECT_EQ(i.Imposto.COFINS.vBC, Currency(25));
         EXPECT_EQ(i.Imposto.COFINS.pCOFINS, Currency::FromRaw(76000));
         EXPECT_EQ(i.Imposto.COFINS.vCOFINS, Currency::FromRaw(19000));
       }},
      {"no IPI, PIS or COFINS title: construction defaults", kRow + kIcmsNormal,
       [](const TDetCollectionItem& i) {
         // These are construction defaults. Nothing in the ICMS text is taken for them.
         EXPECT_EQ(i.Imposto.IPI.cEnq, "");
         EXPECT_EQ(i.Imposto.IPI.CST, ipi00);
         EXPECT_EQ(i.Imposto.PIS.vBC, Currency());
         EXPECT_EQ(i.Imposto.COFINS.vBC, Currency());
       }},
      {"a vehicle", kRow + kVehicle,
       [](const TDetCollectionItem& i) {
         // Each vehicle field is the text joined to its label. The two years are converted to
         // integers, and the last test shows that a year which is not an integer throws.
         const kivNFe::TveicProd& v = i.Prod.veicProd;
         EXPECT_EQ(v.chassi, "9BWAB45U1ET123456");
         EXPECT_EQ(v.cCor, "0001");
         EXPECT_EQ(v.xCor, "PRATA");
         EXPECT_EQ(v.nSerie, "123456789");
         EXPECT_EQ(v.tpComb, "16");
         EXPECT_EQ(v.nMotor, "CFZ123456");
         EXPECT_EQ(v.anoMod, 2015);
         EXPECT_EQ(v.anoFab, 2014);
       }},
      {"vehicle labels without a chassis are ignored",
       kRow + "Chassi do veículo|&|Cor0001|&|Ano Modelo de Fabricaçãonão informado|&|",
       [](const TDetCollectionItem& i) {
         // With an empty chassis value the color and year labels are not read. That is why the
         // year text "não informado" raises no conversion error in this row.
         EXPECT_EQ(i.Prod.veicProd.cCor, "");
         EXPECT_EQ(i.Prod.veicProd.anoMod, 0);
       }},
      {"medicines 1 and 2, not 3: two batches, each from its own entry",
       kRow + "Detalhamento Específico dos Medicamentos|&|" + Medicine(1, "L2014A") + Medicine(2, "L2014B"),
       [](const TDetCollectionItem& i) {
         // Batch 1 follows the medicines title here, and each batch keeps its own lot.
         ASSERT_EQ(i.Prod.med.Count(), 2);
         EXPECT_EQ(i.Prod.med[0].nLote, "L2014A");
         EXPECT_EQ(i.Prod.med[1].nLote, "L2014B");
         // "1.250,000" gives Currency(1250). Dates are read as day/month/year, so 10/01/2014
         // encodes 10 January 2014.
         EXPECT_EQ(i.Prod.med[1].qLote, Currency(1250));
         EXPECT_DOUBLE_EQ(i.Prod.med[1].dFab, rtl::EncodeDate(2014, 1, 10));
         EXPECT_DOUBLE_EQ(i.Prod.med[1].dVal, rtl::EncodeDate(2016, 1, 10));
         // 14,90 gives the raw value 149000.
         EXPECT_EQ(i.Prod.med[1].vPMC, Currency::FromRaw(149000));
       }},
      {"a medicines title without a first batch gives none",
       kRow + "Detalhamento Específico dos Medicamentos|&|" + Medicine(2, "L2014B"),
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Prod.med.Count(), 0); }},
      {"batches without the title give none", kRow + Medicine(1, "L2014A"),
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Prod.med.Count(), 0); }},
      // The labels some pages write instead of the usual ones: each row shows only the
      // alternative, so the value is read through it or not at all.
      {"CSOSN label with the page's unreadable dash", kRow + "ICMS Normal e ST|&|"
       "Código de Situação da Operação ? Simples Nacional101 - Tributada com permissão de crédito|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.CSOSN, csosn101); }},
      {"\"Alíquota ICMS Normal\"", kRow + "ICMS Normal e ST|&|Alíquota ICMS Normal12,00|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.pICMS, Currency(12)); }},
      {"\"Valor crédito do ICMS\"", kRow + "ICMS Normal e ST|&|Valor crédito do ICMS45,53|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.vCredICMSSN, Currency::FromRaw(455300)); }},
      {"\"Valor BC do ICMS ST\"", kRow + "ICMS Normal e ST|&|Valor BC do ICMS ST700,00|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.vBCST, Currency(700)); }},
      {"\"Alíquota do Imposto do ICMS ST\"", kRow + "ICMS Normal e ST|&|Alíquota do Imposto do ICMS ST17,00|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.pICMSST, Currency(17)); }},
      {"\"Alíquota Imposto ICMS ST\"", kRow + "ICMS Normal e ST|&|Alíquota Imposto ICMS ST19,00|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.pICMSST, Currency(19)); }},
      {"\"Percentual do MVA do ICMS ST\"", kRow + "ICMS Normal e ST|&|Percentual do MVA do ICMS ST41,00|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.pMVAST, Currency(41)); }},
      {"\"Percentual Margem Valor Adicionado ICMS ST\"",
       kRow + "ICMS Normal e ST|&|Percentual Margem Valor Adicionado ICMS ST42,00|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.pMVAST, Currency(42)); }},
      {"\"Percentual Margem Valor Adicionado do ICMS ST\"",
       kRow + "ICMS Normal e ST|&|Percentual Margem Valor Adicionado do ICMS ST43,00|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.pMVAST, Currency(43)); }},
      {"\"Modalidade Determinação BC do ICMS ST\"",
       kRow + "ICMS Normal e ST|&|Modalidade Determinação BC do ICMS ST4 - Margem Valor Agregado (%)|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.modBCST, dbisMargemValorAgregado); }},
      {"\"Modalidade Definição da BC ICMS ST\"",
       kRow + "ICMS Normal e ST|&|Modalidade Definição da BC ICMS ST4 - Margem Valor Agregado (%)|&|",
       [](const TDetCollectionItem& i) { EXPECT_EQ(i.Imposto.ICMS.modBCST, dbisMargemValorAgregado); }},
      {"\"Medicamento 12\" counts for 1 as well",
       kRow + "|Detalhamento específico dos medicamentos|&|" + Medicine(12, "L12") + Medicine(2, "L2"),
       [](const TDetCollectionItem& i) {
         // The text starts "Medicamento 12", and "Medicamento 1" is a prefix of that, so this
         // batch counts as the first one. The lower-case title with its extra leading bar is still
         // recognised.
         ASSERT_EQ(i.Prod.med.Count(), 2);
         EXPECT_EQ(i.Prod.med[0].nLote, "L12");
         EXPECT_EQ(i.Prod.med[1].nLote, "L2");
       }},
  };
  // SCOPED_TRACE adds the rule to any failure reported inside check, so a failing expectation
  // names its row.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rule);
    TDetCollectionItem item;
    // The item number 2 matches the number in kRow.
    ReadNFeItem(r.text, 2, item);
    r.check(item);
  }
}

TEST(PagrelItensTest, AllNineHundredNinetyNineBatchNumbersGiveOne) {
  // A minimal row for item 1, followed by the medicines title. Batches numbered 1 to 999 are then
  // appended, each with lot "L" plus its number.
  std::string text = "|&|1|&|X|&|1|&|UN|&|1,00|&|Detalhamento Específico dos Medicamentos|&|";
  for (int n = 1; n <= 999; ++n) text += Medicine(n, "L" + std::to_string(n));
  TDetCollectionItem item;
  ReadNFeItem(text, 1, item);
  // Only one batch is expected out of the 999, and it is the one with lot L1.
  ASSERT_EQ(item.Prod.med.Count(), 1);
  EXPECT_EQ(item.Prod.med[0].nLote, "L1");
}

TEST(PagrelItensTest, ABatchReadsTheFirstLabelsFromItsTitleOn) {
  // Batch 2 shows no lot number: the first one from its title on is batch 3's, never batch 1's.
  const std::string text = "|&|1|&|X|&|1|&|UN|&|1,00|&|Detalhamento Específico dos Medicamentos|&|" + Medicine(1, "A") +
                           "Medicamento 2|&|Data de validade01/01/2020|&|" + Medicine(3, "C");
  // Batch 2 has a validity date but no lot number.
  TDetCollectionItem item;
  ReadNFeItem(text, 1, item);
  ASSERT_EQ(item.Prod.med.Count(), 3);
  EXPECT_EQ(item.Prod.med[0].nLote, "A");
  EXPECT_EQ(item.Prod.med[1].nLote, "C");  // the first lot label from batch 2 on is batch 3's
  // Batch 2 takes the validity date written after its own title, 01/01/2020, not the date that
  // batch 3 carries.
  EXPECT_DOUBLE_EQ(item.Prod.med[1].dVal, rtl::EncodeDate(2020, 1, 1));
  // Batch 3 reads its own lot, so the lot "C" appears twice in the list.
  EXPECT_EQ(item.Prod.med[2].nLote, "C");
}

TEST(PagrelItensTest, AVehicleYearThatIsNoIntegerEndsTheConversion) {
  TDetCollectionItem item;
  try {
    // "2015/2016" is not an integer, so converting the model year throws EConvertError out of
    // ReadNFeItem. Reaching FAIL means that nothing was thrown.
    ReadNFeItem(kRow + "Chassi do veículo9BWAB45U1ET123456|&|Ano Modelo de Fabricação2015/2016|&|", 2, item);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // The message quotes the offending text exactly, in single quotes.
    EXPECT_EQ(e.Message(), "'2015/2016' is not a valid integer value");
  }
}

}  // namespace

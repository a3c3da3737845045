// The fillers through the CT-e model: small reduced pages in, model fields out.
#include "converter/PagrelCTe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/PagrelCTePage.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "foundation/Text1252.h"

using namespace ZemoPagrelCTe;
using namespace kivConversao;

namespace {

// "<label>value</label>", as the reduction writes a cell.
std::string Cell(const std::string& label, const std::string& value) {
  // The label serves as both the opening and the closing tag, with no attributes and nothing
  // escaped. For example, Cell("UF", " SP ") gives "<UF> SP </UF>", keeping the blanks so the
  // readers have to trim them.
  return "<" + label + ">" + value + "</" + label + ">";
}

// Split by the CT-e key layout, this is state 35, year and month 1403, CNPJ 12345678000190, model
// 57, series 001, number 000000123, emission type 1, numeric code 00000123 and check digit 4. That
// is why the identification test expects cUF 35, serie 1 and cCT 123.
const std::string kKey = "35140312345678000190570010000001231000001234";

// ---- Cell values ----

// A search looks through the next few hundred bytes itself and hands the rest to another
// search: markers found at every distance around that boundary, and a marker cut by it.
TEST(PagrelCTeCellTest, MarkersFoundAtAnyDistance) {
  // Each gap puts the marker, the value or the cut closing tag at a different offset around the
  // hand-off point, so 61 runs cover both sides of it and the crossing itself.
  for (std::size_t gap = 230; gap <= 290; ++gap) {
    const std::string before(gap, 'x');
    // A marker that starts only after the gap must still be found, whichever search reaches it.
    EXPECT_EQ(TagValue("Chave", before + "<Chave>v</Chave>"), "v") << gap;
    EXPECT_EQ(TagValue("Chave", "<Chave>" + before + "</Chave>"), before) << gap;
    // A closing tag cut short ("</Chav") means the cell never ends, so the value is empty rather
    // than the rest of the text.
    EXPECT_EQ(TagValue("Chave", before + "<Chave>v</Chav"), "") << gap;
    std::vector<std::string> values;
    // Occurrences arrive in page order, and the last one's value is the gap itself. Each
    // string_view is turned into a std::string before the vectors are compared.
    ForEachTagValue("K", "<K>1</K>" + before + "<K>2</K>" + before + "<K>" + before + "</K>",
                    [&](std::string_view value) { values.emplace_back(value); });
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2", before})) << gap;
  }
}

// Every row is checked twice: once for the cleaned text, and once for the digits read straight
// from the raw cell.
TEST(PagrelCTeCellTest, CellTextTable) {
  struct Row {
    std::string raw, text;
  } rows[] = {
      {"", ""},
      {"&nbsp;", ""},
      {"  TRANSPORTES\r\n   EXEMPLO\tLTDA ", "TRANSPORTES EXEMPLO LTDA"},
      {"<span class=\"linha\">3514 0312</span>", "3514 0312"},
      {"<span id=\"n1\">123</span>", "123"},
      {"Rua A<br>Centro", "Rua A Centro"},
      {"Rua A<br/>Centro<BR />Sul", "Rua A Centro Sul"},
      // Every tag that breaks a line separates words; other tags join them.
      {"Rua A<p>Centro</p>Sul", "Rua A Centro Sul"},
      {"Rua A<P class=\"x\">Centro</P >Sul", "Rua A Centro Sul"},
      {"Rua A<div>Centro</div>Sul", "Rua A Centro Sul"},
      {"Rua A<DIV id=\"d\">Centro</Div>Sul", "Rua A Centro Sul"},
      {"Rua A<li>Centro<LI class=\"y\">Sul", "Rua A Centro Sul"},
      {"Rua A<tr>Centro<TR class=\"z\">Sul", "Rua A Centro Sul"},
      {"Rua A<pre>Centro</li>Sul<tbody>Norte<divx>Leste", "Rua ACentroSulNorteLeste"},
      // Form feed and vertical tab are blanks too.
      {"Rua\fA\vCentro\f\v Sul", "Rua A Centro Sul"},
      {"<b>AB</b>C", "ABC"},
      {"A &amp; B &lt;C&gt; &quot;D&quot; &#39;E&#39;", "A & B <C> \"D\" 'E'"},
      {"&lt;b&gt;x&lt;/b&gt;", "<b>x</b>"},  // references decoded after the markup went
      {"S&atilde;o Jo&#227;o &Aacute;gua &#xE7;&#XC7;", "São João Água çÇ"},
      {"R&eacute;&nbsp;&nbsp;1", "Ré 1"},
      {"&euro; 10 &ndash; &ordm;", "€ 10 – º"},
      {"a\xA0\xA0" "b", "a b"},                    // no-break spaces of the page's own bytes
      {"&#8364;&#128512;", "€?"},                  // a character outside the code page
      {"a&#1;&#2;b&#150;c", "a b\x96" "c"},      // no control character reaches the document
      {"&unknown; &amp &#; &#0; &#x110000; &", "&unknown; &amp &#; &#0; &#x110000; &"},
      {"a < b > c", "a < b > c"},                // not a tag: kept
      {"a <b", "a <b"},                          // no closing ">": kept
      {"x<!-- note -->y", "xy"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CellText(r.raw), r.text) << r.raw;
    // The digits of a cell, read in place where nothing but blanks would change.
    EXPECT_EQ(CellDigits(r.raw), PageDigits(r.text)) << r.raw;
  }
  // Newlines and "&nbsp;" between the groups are dropped, leaving the 16 digits in order.
  EXPECT_EQ(CellDigits("3114 0533\n6018&nbsp;2700"), "3114053360182700");
  // The tags go, and "&#48;" is decoded to '0' before digits are kept, so the result is "31" +
  // "14" + "0".
  EXPECT_EQ(CellDigits("<span>31</span>14&#48;"), "31140");
  // Only the first A cell is read, and it is cleaned as CellText does: " <i>x</i>&nbsp;" becomes
  // "x", and the second cell's "y" is never reached.
  EXPECT_EQ(CellValue("A", "<A> <i>x</i>&nbsp;</A><A>y</A>"), "x");
}

// The rows show the split happening at the last comma. "AV. BRASIL, 1500, SALA 3" leaves "AV.
// BRASIL, 1500" as the street. When there is no comma, or nothing after it, the number becomes
// "SEM NUMERO".
TEST(PagrelCTeCellTest, StreetAndNumberTable) {
  struct Row {
    std::string address, street, number;
  } rows[] = {
      {"RUA DAS FLORES, 123", "RUA DAS FLORES", "123"},
      {"RUA DAS FLORES,123 ", "RUA DAS FLORES", "123"},
      {"AV. BRASIL, 1500, SALA 3", "AV. BRASIL, 1500", "SALA 3"},
      {"RODOVIA BR 116 KM 20", "RODOVIA BR 116 KM 20", "SEM NUMERO"},
      {"RUA SEM FIM, ", "RUA SEM FIM", "SEM NUMERO"},
      {"123", "123", "SEM NUMERO"},
      {", 45", "", "45"},
      {"", "", "SEM NUMERO"},
  };
  for (const Row& r : rows) {
    // Both outputs start as "x", so every row proves they are overwritten, even with an empty
    // street.
    std::string street = "x", number = "x";
    SplitStreetAndNumber(r.address, street, number);
    EXPECT_EQ(street, r.street) << r.address;
    EXPECT_EQ(number, r.number) << r.address;
  }
}

// ---- Identification ----

std::string IdentificationPage(const std::string& relation, const std::string& modal,
                               const std::string& start) {
  // The page has two "Numero" cells: "123" before the DADOSDOCTe section and "999" inside it. The
  // key arrives in spaced groups inside a span and must be reduced to its 44 digits.
  return Cell("Chavedeacesso", "<span>3514 0312 3456 7800 0190 5700 1000 0001 2310 0000 1234</span>") +
         Cell("Numero", "123") +
         "<DADOSDOCTe>" + Cell("Modelo", "57") + Cell("Serie", "1") + Cell("Numero", "999") +
         Cell("DataEmissao", "12/03/2014 08:15:30") + Cell("Modal", modal) +
         Cell("TipoServico", "Normal") + Cell("CFOP", "6353") +
         Cell("NaturezadaPrestacao", "PRESTA&Ccedil;&Atilde;O DE SERVI&Ccedil;O") +
         Cell("IniciodaPrestacao", start) + Cell("FimdaPrestacao", "RJ - Rio de Janeiro") +
         Cell("Relacaocomacarga", relation) + "</DADOSDOCTe>" +
         "<SITUACAOATUALAUTORIZADO>" + Cell("Operacao", "Autorização de Uso") +
         Cell("Protocolo", "135 140 000 012 345") +
         Cell("DatadorecebimentonoAN", "12/03/2014 08:16:02") +
         Cell("DigestValuedoCTe", " q1w2e3r4t5y6u7i8o9p0AbCdEfG=&nbsp;") + "</SITUACAOATUALAUTORIZADO>" +
         "<DADOSDOEMITENTE>" + Cell("UF", " SP ") + Cell("Municipio", "Campinas") + "</DADOSDOEMITENTE>";
}

TEST(PagrelCTeFillerTest, ReadIdentificationFillsIdeProtocolAndSignature) {
  morvCTe::TCTe cte;
  // Besides filling cte, the read sets PageAccessKey, which lives outside the model and is checked
  // on the next line.
  ReadIdentification(IdentificationPage("Remetente", "Rodoviário", "SP - São Paulo"), cte);
  EXPECT_EQ(PageAccessKey, kKey);
  EXPECT_EQ(cte.infCTe.ID, kKey);
  const morvCTe::TIde& ide = cte.Ide;
  EXPECT_EQ(ide.cCT, 123);
  EXPECT_EQ(ide.CFOP, 6353);
  EXPECT_EQ(ide.cUF, 35);
  EXPECT_EQ(ide.UFEnv, "SP");
  EXPECT_EQ(ide.xMunEnv, "Campinas");
  // The page shows only the name "Campinas" and the UF " SP ", so the code 3509502 is looked up
  // from the pair.
  EXPECT_EQ(ide.cMunEnv, 3509502);
  EXPECT_EQ(ide.UFIni, "SP");
  EXPECT_EQ(ide.xMunIni, "São Paulo");
  EXPECT_EQ(ide.cMunIni, 3550308);
  EXPECT_EQ(ide.UFFim, "RJ");
  EXPECT_EQ(ide.xMunFim, "Rio de Janeiro");
  EXPECT_EQ(ide.cMunFim, 3304557);
  // A date and time are held as one value: the date from EncodeDate plus the time of day from
  // EncodeTime.
  EXPECT_EQ(ide.dhEmi, rtl::EncodeDate(2014, 3, 12) + rtl::EncodeTime(8, 15, 30, 0));
  // No cell on the page gives the payment form, yet fpAPagar is expected.
  EXPECT_EQ(ide.forPag, fpAPagar);
  EXPECT_EQ(ide.modal, mdRodoviario);
  EXPECT_EQ(ide.natOp, "PRESTAÇÃO DE SERVIÇO");
  EXPECT_EQ(ide.nCT, 123);  // the first "Numero" of the page: the key box's
  EXPECT_EQ(ide.serie, 1);
  EXPECT_EQ(ide.procEmi, peAplicativoContribuinte);
  EXPECT_EQ(ide.toma03.Toma, tmRemetente);
  EXPECT_EQ(ide.tpAmb, taProducao);
  EXPECT_EQ(ide.tpImp, tiRetrato);
  EXPECT_EQ(ide.tpServ, tsNormal);
  EXPECT_EQ(ide.verProc, "1.49.0.8");

  const morvProcCTe::TProcCTe& protocol = cte.procCTe;
  EXPECT_EQ(protocol.chCTe, kKey);
  EXPECT_EQ(protocol.cStat, 100);
  EXPECT_EQ(protocol.dhRecbto, rtl::EncodeDate(2014, 3, 12) + rtl::EncodeTime(8, 16, 2, 0));
  // The blank and the "&nbsp;" around the digest in the page are trimmed away.
  EXPECT_EQ(protocol.digVal, "q1w2e3r4t5y6u7i8o9p0AbCdEfG=");
  EXPECT_EQ(protocol.nProt, "135140000012345");
  // The motive is not the page's "Autorização de Uso" but a fixed text, written with status 100.
  EXPECT_EQ(protocol.xMotivo, "Autorizado o uso do CT-e");
  // The page shows only the digest, and it is expected in all three signature fields.
  EXPECT_EQ(cte.signature.DigestValue, "q1w2e3r4t5y6u7i8o9p0AbCdEfG=");
  EXPECT_EQ(cte.signature.SignatureValue, "q1w2e3r4t5y6u7i8o9p0AbCdEfG=");
  EXPECT_EQ(cte.signature.X509Certificate, "q1w2e3r4t5y6u7i8o9p0AbCdEfG=");
}

// Matching ignores letter case. An unmatched or empty relation gives tmDestinatario, and the
// unknown modal "Foguete" gives mdRodoviario, instead of raising an error.
TEST(PagrelCTeFillerTest, PageTextsThroughTheirTables) {
  struct Row {
    std::string relation, modal;
    TmorvTomador payer;
    TmorvModal mode;
  } rows[] = {
      {"Destinatário", "Aéreo", tmDestinatario, mdAereo},
      {"REMETENTE", "AQUAVIÁRIO", tmRemetente, mdAquaviario},
      {"outros", "ferroviário", tmOutros, mdFerroviario},
      {"Expedidor", "Dutoviário", tmDestinatario, mdDutoviario},  // in no entry: the first
      {"", "Multimodal", tmDestinatario, mdMultimodal},
      {"Remetente", "Foguete", tmRemetente, mdRodoviario},
  };
  for (const Row& r : rows) {
    morvCTe::TCTe cte;
    ReadIdentification(IdentificationPage(r.relation, r.modal, "SP - São Paulo"), cte);
    EXPECT_EQ(cte.Ide.toma03.Toma, r.payer) << r.relation;
    EXPECT_EQ(cte.Ide.modal, r.mode) << r.modal;
  }
}

// Without the " - " between state and city, nothing is split out. The city code then reads -1, the
// same value other tests get when no code is found.
TEST(PagrelCTeFillerTest, ServiceStartWithoutDashIsEmpty) {
  morvCTe::TCTe cte;
  ReadIdentification(IdentificationPage("Remetente", "Rodoviário", "São Paulo"), cte);
  EXPECT_EQ(cte.Ide.UFIni, "");
  EXPECT_EQ(cte.Ide.xMunIni, "");
  EXPECT_EQ(cte.Ide.cMunIni, -1);
}

TEST(PagrelCTeFillerTest, IdentificationOfAnAlmostEmptyPage) {
  morvCTe::TCTe cte;
  // The key's last nine digits are all zero, so the numeric code is 00000000.
  ReadIdentification(Cell("Operacao", "Cancelamento") + Cell("Chavedeacesso", "35140312345678000190570010000001231000000000"), cte);
  EXPECT_EQ(cte.Ide.cCT, -2);  // a numeric code of zeros, not "draw one"
  // The key begins with 35, yet cUF stays 0 when there is no UF cell, and the city code is -1.
  EXPECT_EQ(cte.Ide.cUF, 0);
  EXPECT_EQ(cte.Ide.cMunEnv, -1);
  EXPECT_EQ(cte.Ide.dhEmi, 0);
  // Status 100 is set even when the operation is "Cancelamento", while the motive, the protocol
  // and the digest stay empty.
  EXPECT_EQ(cte.procCTe.cStat, 100);
  EXPECT_EQ(cte.procCTe.xMotivo, "");
  EXPECT_EQ(cte.procCTe.nProt, "");
  EXPECT_EQ(cte.signature.DigestValue, "");
}

TEST(PagrelCTeFillerTest, ProtocolValuesCannotCarryMarkupIntoTheDocument) {
  morvCTe::TCTe cte;
  ReadIdentification(Cell("Protocolo", "<b>1351</b>&lt;x&gt;&amp;40") +
                         Cell("DigestValuedoCTe", "ab+/&lt;script&gt;&amp;c="), cte);
  // The tags are removed and the references decoded ("<x>&"), then only digits are kept: "1351" +
  // "40" gives "135140".
  EXPECT_EQ(cte.procCTe.nProt, "135140");
  // After decoding, "ab+/<script>&c=" keeps only letters, digits, '+', '/' and '=', which leaves
  // "ab+/scriptc=".
  EXPECT_EQ(cte.procCTe.digVal, "ab+/scriptc=");
}

// This is the same message the run test expects on the console for a CFOP shown with its
// description.
TEST(PagrelCTeFillerTest, ANumberThatIsNotOneRaises) {
  morvCTe::TCTe cte;
  try {
    ReadIdentification(Cell("CFOP", "5353 - Prestação de serviço"), cte);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // The error is the conversion's own EConvertError, and its message quotes only "5353-", not
    // the description.
    EXPECT_EQ(e.Message(), "'5353-' is not a valid integer value");
  }
}

// ---- Complement ----

TEST(PagrelCTeFillerTest, ReadComplement) {
  // Each cell is read only inside its own section. The trailing "Forma" and "Descricao" cells
  // outside the sections are ignored, which the expected values prove.
  morvCTe::TCTe cte;
  ReadComplement("<CARACTERISTICAS>" + Cell("Forma", "Expressa ") + "</CARACTERISTICAS>" +
                     "<RODOVIARIO>" + Cell("DataEntrega", "20/03/2014") + "</RODOVIARIO>" +
                     "<INFORMACOESCOMPLEMENTARESDEINTERESSEDOCONTRIBUINTE>" +
                     Cell("Descricao", "Entrega no per&iacute;odo da manh&atilde;") +
                     "</INFORMACOESCOMPLEMENTARESDEINTERESSEDOCONTRIBUINTE>" +
                     Cell("Forma", "outside the section") + Cell("Descricao", "outside"),
                 cte);
  // The trailing blank of "Expressa " is trimmed.
  EXPECT_EQ(cte.Compl.xCaracAd, "Expressa");
  // A delivery date sets tdAteData both in TipoData and in comData.tpPer, with the date in dProg.
  EXPECT_EQ(cte.Compl.Entrega.TipoData, tdAteData);
  EXPECT_EQ(cte.Compl.Entrega.comData.tpPer, tdAteData);
  EXPECT_EQ(cte.Compl.Entrega.comData.dProg, rtl::EncodeDate(2014, 3, 20));
  EXPECT_EQ(cte.Compl.xObs, "Entrega no período da manhã");

  morvCTe::TCTe without;
  ReadComplement(Cell("DataEntrega", "&nbsp;"), without);
  // A cell that holds only "&nbsp;" counts as no date, so TipoData is tdSemData while
  // comData.tpPer still reads tdAteData.
  EXPECT_EQ(without.Compl.Entrega.TipoData, tdSemData);
  EXPECT_EQ(without.Compl.Entrega.comData.tpPer, tdAteData);
  EXPECT_EQ(without.Compl.xCaracAd, "");
}

// ---- Parties ----

std::string PartySection(const std::string& address, const std::string& taxNumberCells) {
  // This is one party layout shared by the issuer, the recipient, the sender and the other payer.
  // NomeFantasia and InscricaoSUFRAMA are blank, and the complement is filled, so each reader's
  // handling of them shows.
  return Cell("NomeRazaoSocial", "ACME &amp; FILHOS LTDA") + Cell("NomeFantasia", "&nbsp;") +
         taxNumberCells + Cell("InscricaoEstadual", "ISENTO") + Cell("Endereco", address) +
         Cell("BairroDistrito", "Centro") + Cell("CEP", "01310-100") +
         Cell("Municipio", "São Paulo") + Cell("UF", "SP") + Cell("Pais", "Brasil") +
         Cell("FoneFax", "(11) 3333-4444") + Cell("Email", "contato@acme.com.br") +
         Cell("InscricaoSUFRAMA", "&nbsp;") + Cell("Complemento", "Galpão 2");
}

TEST(PagrelCTeFillerTest, ReadIssuer) {
  morvCTe::TCTe cte;
  ReadIssuer(PartySection("Av. Paulista, 1000", Cell("CNPJ", "12.345.678/0001-90")), cte);
  // The CNPJ keeps its dots, slash and dash, while the phone number keeps only digits.
  EXPECT_EQ(cte.Emit.CNPJ, "12.345.678/0001-90");
  EXPECT_EQ(cte.Emit.IE, "ISENTO");
  EXPECT_EQ(cte.Emit.xNome, "ACME & FILHOS LTDA");
  EXPECT_EQ(cte.Emit.xFant, "");
  const morvCTe::TEnderEmit& a = cte.Emit.enderEmit;
  EXPECT_EQ(a.xLgr, "Av. Paulista");
  EXPECT_EQ(a.nro, "1000");
  EXPECT_EQ(a.xBairro, "Centro");
  // "01310-100" becomes the integer 1310100, which loses its leading zero.
  EXPECT_EQ(a.CEP, 1310100);
  // São Paulo/SP is looked up to 3550308. The same code appears for every party built from this
  // section.
  EXPECT_EQ(a.cMun, 3550308);
  EXPECT_EQ(a.xMun, "São Paulo");
  EXPECT_EQ(a.UF, "SP");
  EXPECT_EQ(a.fone, "1133334444");
}

TEST(PagrelCTeFillerTest, ReadRecipientTakesTheFirstFilledTaxNumber) {
  morvCTe::TCTe cte;
  // The CNPJ cell holds only "&nbsp;", so the reader moves on to the CPF cell and takes it.
  ReadRecipient(PartySection("Rua Sem Número", Cell("CNPJ", "&nbsp;") + Cell("CPF", "123.456.789-09")), cte);
  EXPECT_EQ(cte.Dest.CNPJCPF, "123.456.789-09");
  EXPECT_EQ(cte.Dest.IE, "ISENTO");
  EXPECT_EQ(cte.Dest.ISUF, "");
  EXPECT_EQ(cte.Dest.email, "contato@acme.com.br");
  EXPECT_EQ(cte.Dest.fone, "1133334444");
  const morvCTe::TEnderDest& a = cte.Dest.enderDest;
  EXPECT_EQ(a.xLgr, "Rua Sem Número");
  // "Rua Sem Número" has no comma, so the whole text is the street and the number is "SEM NUMERO".
  EXPECT_EQ(a.nro, "SEM NUMERO");
  EXPECT_EQ(a.cMun, 3550308);
  // The country name "Brasil" is mapped to code 1058.
  EXPECT_EQ(a.cPais, 1058);
  EXPECT_EQ(a.xPais, "Brasil");
  EXPECT_EQ(a.xCpl, "");  // the recipient's complement is not read
}

TEST(PagrelCTeFillerTest, ReadSenderWithItsInvoices) {
  // These are the tag names of the two blocks the sender reader searches: one lists NF-e keys, the
  // other paper invoices.
  const std::string nfeBlock = "imgonclickshowAreatbNFethisclasspointerNotasFiscaisEletronicas";
  const std::string paperBlock = "imgidimgRemetenteonclickshowAreatbNFthisclasspointersrcNotasFiscais";
  // In the paper block the values sit one cell later than their labels. The date is in the first
  // ValorTotal and the amount in the second Numero, and the expected fields follow those
  // positions, not the labels.
  const std::string reduced =
      "<DADOSDOREMETENTE>" + PartySection("Rua A, 5", Cell("CNPJ", "98.765.432/0001-10")) +
      "</DADOSDOREMETENTE><" + nfeBlock + ">" +
      Cell("ChavedeAcesso", "3514 0398 7654 3200 0110 5500 1000 0045 6710 0004 5678") + Cell("PIN", "") +
      Cell("ChavedeAcesso", "<span>35140398765432000110550010000045681000045683</span>") +
      "</" + nfeBlock + "><" + paperBlock + ">" +
      Cell("Numero", "000.451") + Cell("Serie", "1") + Cell("ValorTotal", "10/03/2014") +
      Cell("Numero", "R$ 2.300,50") + Cell("Serie", "2") + Cell("ValorTotal", "11/03/2014") +
      Cell("Numero", "9,00") + "</" + paperBlock + ">";
  morvCTe::TCTe cte;
  ReadSender(reduced, cte);
  const morvCTe::TRem& rem = cte.Rem;
  EXPECT_EQ(rem.CNPJCPF, "98.765.432/0001-10");
  EXPECT_EQ(rem.xNome, "ACME & FILHOS LTDA");
  EXPECT_EQ(rem.fone, "1133334444");
  EXPECT_EQ(rem.email, "contato@acme.com.br");
  EXPECT_EQ(rem.enderReme.xLgr, "Rua A");
  EXPECT_EQ(rem.enderReme.nro, "5");
  EXPECT_EQ(rem.enderReme.cPais, 1058);
  EXPECT_EQ(rem.enderReme.CEP, 1310100);
  // The empty PIN cell between the keys adds nothing. Both keys are reduced to 44 digits, whether
  // spaced or wrapped in a span.
  ASSERT_EQ(rem.infNFe.Count(), 2);
  EXPECT_EQ(rem.infNFe[0].chave, "35140398765432000110550010000045671000045678");
  EXPECT_EQ(rem.infNFe[1].chave, "35140398765432000110550010000045681000045683");
  ASSERT_EQ(rem.infNF.Count(), 1);  // only the block's first paper invoice
  // The number keeps its leading zeros as text; only the dot is removed from "000.451".
  EXPECT_EQ(rem.infNF[0].nDoc, "000451");
  EXPECT_EQ(rem.infNF[0].serie, "1");
  EXPECT_EQ(rem.infNF[0].dEmi, rtl::EncodeDate(2014, 3, 10));
  // "R$ 2.300,50" is read in the Brazilian format, with a dot for thousands and a comma for
  // decimals: 2300.50.
  EXPECT_EQ(rem.infNF[0].vNF, Currency::Parse("2300.50"));

  morvCTe::TCTe bare;
  ReadSender("", bare);
  EXPECT_EQ(bare.Rem.infNFe.Count(), 0);
  EXPECT_EQ(bare.Rem.infNF.Count(), 0);
  // An empty page gives empty invoice lists, and the country code -1.
  EXPECT_EQ(bare.Rem.enderReme.cPais, -1);  // no country shown, none found
}

TEST(PagrelCTeFillerTest, ReadOtherPayerOnlyForOutros) {
  const std::string party = PartySection("Rod. Anhanguera, km 10", Cell("CNPJ", "11.222.333/0001-81"));
  morvCTe::TCTe cte;
  // The payer is filled only when the relation cell reads Outros.
  ReadOtherPayer(Cell("Relacaocomacarga", "Outros") + party, cte);
  const morvCTe::TToma4& payer = cte.Ide.toma4;
  EXPECT_EQ(payer.toma, tmOutros);
  EXPECT_EQ(payer.CNPJCPF, "11.222.333/0001-81");
  EXPECT_EQ(payer.xNome, "ACME & FILHOS LTDA");
  EXPECT_EQ(payer.IE, "ISENTO");
  EXPECT_EQ(payer.fone, "1133334444");
  EXPECT_EQ(payer.email, "contato@acme.com.br");
  EXPECT_EQ(payer.enderToma.xLgr, "Rod. Anhanguera");
  // The split at the last comma turns "Rod. Anhanguera, km 10" into the street "Rod. Anhanguera"
  // and the number "km 10".
  EXPECT_EQ(payer.enderToma.nro, "km 10");
  // Unlike the recipient's, the payer's complement is read.
  EXPECT_EQ(payer.enderToma.xCpl, "Galpão 2");
  EXPECT_EQ(payer.enderToma.cMun, 3550308);
  EXPECT_EQ(payer.enderToma.cPais, 1058);

  // The relation is read through its table, ignoring letter case.
  for (const std::string relation : {"outros", "OUTROS"}) {
    morvCTe::TCTe other;
    ReadOtherPayer(Cell("Relacaocomacarga", relation) + party, other);
    EXPECT_EQ(other.Ide.toma4.toma, tmOutros) << relation;
    EXPECT_EQ(other.Ide.toma4.xNome, "ACME & FILHOS LTDA") << relation;
  }
  // The whole relation text must match, so "Outros e mais" is refused.
  for (const std::string relation : {"Remetente", "Outros e mais"}) {
    morvCTe::TCTe other;
    ReadOtherPayer(Cell("Relacaocomacarga", relation) + party, other);
    EXPECT_EQ(other.Ide.toma4.xNome, "") << relation;
    // When the relation is refused, nothing is filled and toma reads tmRemetente.
    EXPECT_EQ(other.Ide.toma4.toma, tmRemetente) << relation;
  }
}

// ---- Values, cargo and taxes ----

TEST(PagrelCTeFillerTest, ReadServiceValues) {
  const std::string section = "COMPONENTESDOVALORDAPRESTACAODOSERVICO";
  morvCTe::TCTe cte;
  // "R$ 1.234,56" and "1.234,56" both give 1234.56, so the currency sign is optional.
  ReadServiceValues(Cell("ValorPrestacaoServico", "R$ 1.234,56") + Cell("ValoraReceber", "1.234,56") +
                        "<" + section + ">" + Cell("Nome", "FRETE PESO") + Cell("Valor", "1.000,00") +
                        Cell("Nome", "PEDÁGIO") + Cell("Valor", "34,56") + Cell("Nome", "GRIS") +
                        Cell("Valor", "200,00") + "</" + section + ">",
                    cte);
  EXPECT_EQ(cte.vPrest.vTPrest, Currency::Parse("1234.56"));
  EXPECT_EQ(cte.vPrest.vRec, Currency::Parse("1234.56"));
  ASSERT_EQ(cte.vPrest.comp.Count(), 3);
  EXPECT_EQ(cte.vPrest.comp[0].xNome, "FRETE PESO");
  EXPECT_EQ(cte.vPrest.comp[0].vComp, Currency(1000));
  EXPECT_EQ(cte.vPrest.comp[1].xNome, "PEDÁGIO");
  EXPECT_EQ(cte.vPrest.comp[1].vComp, Currency::Parse("34.56"));
  EXPECT_EQ(cte.vPrest.comp[2].xNome, "GRIS");
  EXPECT_EQ(cte.vPrest.comp[2].vComp, Currency(200));

  // Components follow the Nome cells. A name without a following Valor still makes an entry, and
  // its value is zero.
  morvCTe::TCTe fewer;
  ReadServiceValues("<" + section + ">" + Cell("Nome", "A") + Cell("Valor", "1,00") + Cell("Nome", "B") +
                        "</" + section + ">",
                    fewer);
  ASSERT_EQ(fewer.vPrest.comp.Count(), 2);
  EXPECT_EQ(fewer.vPrest.comp[1].xNome, "B");
  EXPECT_EQ(fewer.vPrest.comp[1].vComp, Currency());
}

std::string CargoPage(const std::string& cst) {
  // The third Unidade cell has no Medida or Quantidade after it. The CST text is the parameter,
  // and the other tax values stay fixed.
  return "<CARGA>" + Cell("ValorTotaldaCarga", "R$ 45.000,00") + Cell("ProdutoPredominante", "ELETRÔNICOS") +
         Cell("OutrasCaracteristicas", "CAIXAS") + "</CARGA><QUANTIDADESDECARGA>" +
         Cell("Unidade", "01 - KG") + Cell("Medida", "PESO BRUTO") + Cell("Quantidade", "1.250,5000") +
         Cell("Unidade", "03 - UNIDADE") + Cell("Medida", "VOLUMES") + Cell("Quantidade", "42,0000") +
         Cell("Unidade", "00") + "</QUANTIDADESDECARGA><RODOVIARIO>" + Cell("RNTRC", "12345678") +
         Cell("DataEntrega", "20/03/2014") + Cell("Lotacao", "1") + "</RODOVIARIO><IMPOSTOS>" +
         Cell("CST", cst) + Cell("BasedecalculoICMS", "1.234,56") + Cell("AliquotaICMS", "12,00") +
         Cell("ValordoICMS", "148,15") + "</IMPOSTOS>";
}

TEST(PagrelCTeFillerTest, ReadCargoAndTaxes) {
  morvCTe::TCTe cte;
  // A leading blank and the description after "00 -" are accepted. The refusal table below shows
  // that "000" and "4" do not count as 00 or 40.
  ReadCargoAndTaxes(CargoPage(" 00 - tributação normal do ICMS"), cte);
  EXPECT_EQ(cte.infCarga.vCarga, Currency(45000));
  EXPECT_EQ(cte.infCarga.proPred, "ELETRÔNICOS");
  EXPECT_EQ(cte.infCarga.xOutCat, "CAIXAS");
  ASSERT_EQ(cte.infCarga.infQ.Count(), 3);
  EXPECT_EQ(cte.infCarga.infQ[0].cUnid, uKG);
  EXPECT_EQ(cte.infCarga.infQ[0].tpMed, "PESO BRUTO");
  // "1.250,5000" is read as 1250.5; the extra decimal zeros do not matter.
  EXPECT_EQ(cte.infCarga.infQ[0].qCarga, Currency::Parse("1250.5"));
  EXPECT_EQ(cte.infCarga.infQ[1].cUnid, uUNIDADE);
  EXPECT_EQ(cte.infCarga.infQ[1].qCarga, Currency(42));
  EXPECT_EQ(cte.infCarga.infQ[2].cUnid, uM3);  // a unit without measure or quantity cells
  EXPECT_EQ(cte.infCarga.infQ[2].tpMed, "");
  EXPECT_EQ(cte.infCarga.infQ[2].qCarga, Currency());
  EXPECT_EQ(cte.Rodo.RNTRC, "12345678");
  EXPECT_EQ(cte.Rodo.dPrev, rtl::EncodeDate(2014, 3, 20));
  // The Lotacao text "1" gives ltSim.
  EXPECT_EQ(cte.Rodo.Lota, ltSim);
  EXPECT_EQ(cte.Imp.ICMS.SituTrib, cst00);
  EXPECT_EQ(cte.Imp.ICMS.ICMS00.CST, cst00);
  EXPECT_EQ(cte.Imp.ICMS.ICMS00.vBC, Currency::Parse("1234.56"));
  EXPECT_EQ(cte.Imp.ICMS.ICMS00.pICMS, Currency(12));
  EXPECT_EQ(cte.Imp.ICMS.ICMS00.vICMS, Currency::Parse("148.15"));

  morvCTe::TCTe exempt;
  ReadCargoAndTaxes(CargoPage("40"), exempt);
  EXPECT_EQ(exempt.Imp.ICMS.SituTrib, cst40);
  // Situation 40 is expected in the ICMS45 group, not in a group named after 40.
  EXPECT_EQ(exempt.Imp.ICMS.ICMS45.CST, cst40);
  EXPECT_EQ(exempt.Imp.ICMS.ICMS00.vBC, Currency());  // the values belong to situation 00 only
}

// Only 00 and 40 pass. An empty cell gets its own message. A 70-character text is quoted in the
// message as its first 60 characters followed by "...".
TEST(PagrelCTeFillerTest, UnsupportedIcmsSituationsAreRefused) {
  struct Row {
    std::string cst, message;
  } rows[] = {
      {"20 - tributação com redução de BC",
       "A situação tributária do ICMS \"20 - tributação com redução de BC\" não é convertida: só as "
       "situações 00 e 40 são aceitas."},
      {"000", "A situação tributária do ICMS \"000\" não é convertida: só as situações 00 e 40 são aceitas."},
      {"4", "A situação tributária do ICMS \"4\" não é convertida: só as situações 00 e 40 são aceitas."},
      {"&nbsp;", "A página não informa a situação tributária (CST) do ICMS do CT-e."},
      {std::string(70, 'x'), "A situação tributária do ICMS \"" + std::string(60, 'x') +
                                 "...\" não é convertida: só as situações 00 e 40 são aceitas."},
  };
  for (const Row& r : rows) {
    morvCTe::TCTe cte;
    try {
      ReadCargoAndTaxes(CargoPage(r.cst), cte);
      // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining rows.
      ADD_FAILURE() << "no error for " << r.cst;
    } catch (const Exception& e) {
      // Catching the base Exception accepts any exception type derived from it, so a row passes on
      // its message alone.
      EXPECT_EQ(e.Message(), r.message);
    }
  }
}

// ---- The entry ----

std::string DemoPage() {
  const std::string path =
      std::string(ZEMO_TEST_DATA) + "/demo/35140307328159000189570010000045211104521630.htm";
  // The sample is saved as UTF-8 and the converter takes Windows-1252 text. value_or("") gives an
  // empty page when the bytes cannot be converted.
  return text1252::FromUtf8(rtl::ReadWholeFile(path)).value_or("");
}

TEST(PagrelCTeEntryTest, TheIdIsThePageKeyEvenWhenTheModelGivesAnother) {
  // The issuer's CNPJ no longer matches the key: the writer builds another key from the model.
  const std::string page = rtl::StringReplace(DemoPage(), "07.328.159/0001-89", "15.472.983/0001-36", false);
  // This guards against a replacement that silently found nothing, which would make the rest of
  // the test prove nothing.
  ASSERT_NE(page, DemoPage());
  const std::string xml = CTePageToXml(page);
  // The key still comes from the page's key box, even though the CNPJ cells now disagree with it.
  EXPECT_EQ(PageAccessKey, "35140307328159000189570010000045211104521630");
  EXPECT_NE(xml.find("<infCte versao=\"1.04\" Id=\"CTe35140307328159000189570010000045211104521630\">"),
            std::string::npos);
  // Only the Id is replaced: the signature's reference keeps the writer's key.
  EXPECT_NE(xml.find("<Reference URI=\"#CTe3514031547298300013657001000004521110452163"), std::string::npos);
  // Since the earlier search found it, find and rfind agreeing means the page's key appears
  // exactly once: in the Id.
  EXPECT_EQ(xml.find("CTe35140307328159000189"), xml.rfind("CTe35140307328159000189"));
}

TEST(PagrelCTeEntryTest, ANumericCodeOfZerosIsKeptThroughBothGenerations) {
  // Only the last groups of the key change: the numeric code becomes 00000000 and the check digit
  // 6.
  const std::string page = rtl::StringReplace(DemoPage(), "0045 2111 0452 1630", "0045 2110 0000 0006", false);
  const std::string xml = CTePageToXml(page);
  EXPECT_NE(xml.find("<cCT>00000000</cCT>"), std::string::npos);
  EXPECT_NE(xml.find("<cDV>6</cDV>"), std::string::npos);
  // The writer's key in the reference keeps the zero code too, rather than drawing a new one.
  EXPECT_NE(xml.find("<Reference URI=\"#CTe35140307328159000189570010000045211000000006\">"), std::string::npos);
}

// PageAccessKey is global state that outlives a call, so each conversion has to clear it before
// reading.
TEST(PagrelCTeEntryTest, ANewConversionForgetsTheLastKey) {
  EXPECT_NO_THROW(CTePageToXml(DemoPage()));
  EXPECT_EQ(PageAccessKey, "35140307328159000189570010000045211104521630");
  // An empty page throws, and the key read by the previous successful call does not survive it.
  EXPECT_THROW(CTePageToXml(""), Exception);
  EXPECT_EQ(PageAccessKey, "");
}

}  // namespace

// Each section reader of the NF-e page through a small page of its section.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/DateTime.h"
#include "nfe/Pagrel.h"
#include "tests/nfe/PagrelTestSupport.h"

using namespace ZemoPagrel;
using namespace kivConversao;
using pagreltest::Cell;
using pagreltest::Legend;
using pagreltest::Reduced;

namespace {

// The 44-digit key that the spaced key on the page must turn into once its blanks are removed.
const std::string kKey = "35140312345678000195550010000045211102938471";

// Builds a date-time as the day plus the time of day, the same way the readers' values are
// compared.
TDateTime At(int y, int mo, int d, int h, int mi, int s) { return rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, s, 0); }

// The header row of four titles marks the events table, and the rows that follow are the events.
std::string EventsTable(const std::string& rows) {
  return "<table><tr><td>Eventos da NF-e</td><td>Protocolo</td><td>Data Autorização</td><td>Data Inclusão AN</td></tr>" +
         rows + "</table>";
}

// Both date columns get the same time, so the test does not depend on which column the reader
// uses.
std::string EventRow(const std::string& what, const std::string& protocol, const std::string& when) {
  return "<tr><td>" + what + "</td><td>" + protocol + "</td><td>" + when + "</td><td>" + when + "</td></tr>";
}

// The spaced key loses its blanks, and "4.521" loses its thousands dot and gives 4521.
TEST(PagrelSecoesTest, IdentificationFields) {
  const std::string part = Reduced(
      Cell("Chave de Acesso", "3514 0312 3456 7800 0195 5500 1000 0045 2111 0293 8471") + Cell("Número", "4.521") +
      Cell("Versão XML", "3.10") + Cell("Modelo", "55") + Cell("Data de Emissão", "17/03/2014 09:12:45") +
      Cell("Data/Hora Saída/Entrada", "17/03/2014 às 14:00:00") + Cell("Processo", "3 - com aplicativo do Fisco") +
      Cell("Versão do Processo", "ERP 4.2") + Cell("Tipo de Emissão", "6 - Contingência SVC-AN") +
      Cell("Finalidade", "4 - Devolução de mercadoria") + Cell("Natureza da Operação", "DEVOLUCAO") +
      Cell("Tipo da Operação", "0 - Entrada") + Cell("Forma de Pagamento", "2 - Outros") +
      Cell("Digest Value da NF-e", "b4mQ1d8o3rYt0LxHqPzV9s2KfWc="));
  // The print format sits in the issuer's block, so the reader gets it as a second, separate text.
  const std::string fromIssuer = Reduced(Legend("Dados do Emitente") + Cell("Formato de Impressão DANFE", "2 - DANFE normal, Paisagem"));
  kivNFe::TNFe nfe;
  ReadNFeIdentification(part, fromIssuer, nfe);
  EXPECT_EQ(nfe.infNFe.ID, kKey);
  EXPECT_EQ(nfe.procNFe.chNFe, kKey);
  EXPECT_EQ(nfe.Ide.nNF, 4521);
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 3.1);  // the decimal dot of the version is kept
  EXPECT_EQ(nfe.Ide.procEmi, peContribuinteAplicativoFisco);
  EXPECT_EQ(nfe.Ide.verProc, "ERP 4.2");
  EXPECT_EQ(nfe.procNFe.verAplic, "ERP 4.2");
  EXPECT_EQ(nfe.Ide.tpEmis, teSVCAN);
  EXPECT_DOUBLE_EQ(nfe.Ide.dEmi, At(2014, 3, 17, 9, 12, 45));
  EXPECT_DOUBLE_EQ(nfe.Ide.dSaiEnt, At(2014, 3, 17, 14, 0, 0));  // " às" gives way to a blank
  // The exit time is stored whole in both the date field and the time field.
  EXPECT_DOUBLE_EQ(nfe.Ide.hSaiEnt, nfe.Ide.dSaiEnt);
  EXPECT_EQ(nfe.Ide.tpImp, tiPaisagem);
  EXPECT_EQ(nfe.Ide.finNFe, fnDevolucao);
  EXPECT_EQ(nfe.Ide.natOp, "DEVOLUCAO");
  EXPECT_EQ(nfe.Ide.tpNF, tnEntrada);
  EXPECT_EQ(nfe.Ide.indPag, ipOutras);
  EXPECT_EQ(nfe.Ide.modelo, 55);
  EXPECT_EQ(nfe.Ide.serie, 1);
  // The digest value is copied into the signature fields and into the protocol's digVal.
  EXPECT_EQ(nfe.signature.DigestValue, "b4mQ1d8o3rYt0LxHqPzV9s2KfWc=");
  EXPECT_EQ(nfe.signature.SignatureValue, "b4mQ1d8o3rYt0LxHqPzV9s2KfWc=");
  EXPECT_EQ(nfe.signature.X509Certificate, "b4mQ1d8o3rYt0LxHqPzV9s2KfWc=");
  EXPECT_EQ(nfe.procNFe.digVal, "b4mQ1d8o3rYt0LxHqPzV9s2KfWc=");
}

// The first event sets the protocol, and a later cancellation takes over with status 101 and its
// own number and time. An event of another kind still gives status 100 with the reason "Motivo
// Desconhecido". Without the header row, no protocol is read from arbitrary cells.
TEST(PagrelSecoesTest, ProtocolFromTheEventsTable) {
  const std::string authorised = EventRow("Autorização de Uso", "135140001234567", "17/03/2014 às 09:13:02");
  struct Row {
    const char* rule;
    std::string body;
    int cStat;
    std::string xMotivo, nProt;
    TDateTime dhRecbto;
  } rows[] = {
      {"authorised", EventsTable(authorised), 100, "Autorizado o uso da NF-e", "135140001234567", At(2014, 3, 17, 9, 13, 2)},
      {"cancelled: the protocol of the cancellation",
       EventsTable(authorised + EventRow("Cancelamento pelo emitente", "135140009999999", "18/03/2014 às 10:00:00")),
       101, "Cancelamento de NF-e homologado", "135140009999999", At(2014, 3, 18, 10, 0, 0)},
      {"first event of another kind", EventsTable(EventRow("Carta de Correção", "135140005555555", "17/03/2014 às 09:13:02")),
       100, "Motivo Desconhecido", "135140005555555", At(2014, 3, 17, 9, 13, 2)},
      {"no events table: no protocol from unrelated cells",
       Cell("Número", "1") + "<td>a</td><td>b</td><td>c</td><td>d</td><td>e</td><td>f</td>", 100, "Motivo Desconhecido", "", 0},
  };
  for (const Row& r : rows) {
    kivNFe::TNFe nfe;
    // An empty issuer text is passed because these rows concern only the protocol.
    ReadNFeIdentification(Reduced(r.body), "", nfe);
    EXPECT_EQ(nfe.procNFe.cStat, r.cStat) << r.rule;
    EXPECT_EQ(nfe.procNFe.xMotivo, r.xMotivo) << r.rule;
    EXPECT_EQ(nfe.procNFe.nProt, r.nProt) << r.rule;
    EXPECT_DOUBLE_EQ(nfe.procNFe.dhRecbto, r.dhRecbto) << r.rule;
  }
}

// The "Descrição" cell ahead of the legend is ignored, and only the one under the Fisco legend is
// read. Without that legend the field stays empty.
TEST(PagrelSecoesTest, FiscoInformation) {
  kivNFe::TNFe nfe;
  ReadNFeFiscoInfo(Reduced(Cell("Descrição", "NAO ESTA") + Legend("Informações Adicionais de Interesse do Fisco") +
                           Cell("Descrição", "ICMS DIFERIDO")),
                   nfe);
  EXPECT_EQ(nfe.InfAdic.infAdFisco, "ICMS DIFERIDO");
  kivNFe::TNFe none;
  ReadNFeFiscoInfo(Reduced(Cell("Descrição", "SEM TITULO")), none);
  EXPECT_EQ(none.InfAdic.infAdFisco, "");
}

// idLabel lets a test show "CPF" in place of "CNPJ", and withCountry leaves out the "País" cell.
std::string IssuerPage(const std::string& idLabel, const std::string& address, bool withCountry) {
  return Legend("Dados do Emitente") + Cell("Nome / Razão Social", "FERRAGENS PAULISTA LTDA") +
         Cell("Nome Fantasia", "FERRAGENS") + Cell(idLabel, "123.456.789-09") + Cell("Endereço", address) +
         Cell("Bairro / Distrito", "CENTRO") + Cell("CEP", "13040-000") + Cell("Município", "3509502 - CAMPINAS") +
         Cell("Telefone", "(19) 3232-1000") + Cell("UF", "SP") + (withCountry ? Cell("País", "1058 - BRASIL") : "") +
         Cell("Inscrição Estadual", "244.123.456.110") +
         Cell("Município da Ocorrência do Fato Gerador do ICMS", "3509502") +
         Cell("Código de Regime Tributário", "1 - Simples Nacional");
}

TEST(PagrelSecoesTest, IssuerFields) {
  kivNFe::TNFe nfe;
  ReadNFeIssuer(Reduced(IssuerPage("CNPJ", "RUA DOS METALURGICOS, 1500", true)), nfe);
  const kivNFe::TEmit& emit = nfe.Emit;
  EXPECT_EQ(emit.xNome, "FERRAGENS PAULISTA LTDA");
  EXPECT_EQ(emit.xFant, "FERRAGENS");
  // Punctuation is stripped from the tax id, CEP, phone and state registration.
  EXPECT_EQ(emit.CNPJCPF, "12345678909");
  EXPECT_EQ(emit.EnderEmit.xLgr, "RUA DOS METALURGICOS");
  // The issuer's number is trimmed, unlike the recipient's number further down.
  EXPECT_EQ(emit.EnderEmit.nro, "1500");
  EXPECT_EQ(emit.EnderEmit.xBairro, "CENTRO");
  EXPECT_EQ(emit.EnderEmit.CEP, 13040000);
  EXPECT_EQ(emit.EnderEmit.cMun, 3509502);
  EXPECT_EQ(nfe.Ide.cUF, 35);
  EXPECT_EQ(emit.EnderEmit.xMun, " CAMPINAS");  // from the tenth character; the writer trims it
  EXPECT_EQ(emit.EnderEmit.fone, "1932321000");
  EXPECT_EQ(emit.EnderEmit.UF, "SP");
  EXPECT_EQ(emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(emit.IE, "244123456110");
  EXPECT_EQ(emit.CRT, crtSimplesNacional);
  EXPECT_EQ(nfe.Ide.cMunFG, 3509502);
}

TEST(PagrelSecoesTest, IssuerVariants) {
  // A person shows "CPF" where a company shows "CNPJ".
  kivNFe::TNFe person;
  ReadNFeIssuer(Reduced(IssuerPage("CPF", "RUA A, 1", true)), person);
  EXPECT_EQ(person.Emit.CNPJCPF, "12345678909");
  // An address without a comma is all street; the number keeps its default.
  kivNFe::TNFe rural;
  ReadNFeIssuer(Reduced(IssuerPage("CNPJ", "FAZENDA BOA VISTA ZONA RURAL", true)), rural);
  EXPECT_EQ(rural.Emit.EnderEmit.xLgr, "FAZENDA BOA VISTA ZONA RURAL");
  EXPECT_EQ(rural.Emit.EnderEmit.nro, "SEM NUMERO");
  // Without a country: code 1058 and an empty name.
  kivNFe::TNFe noCountry;
  ReadNFeIssuer(Reduced(IssuerPage("CNPJ", "RUA A, 1", false)), noCountry);
  EXPECT_EQ(noCountry.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(noCountry.Emit.EnderEmit.xPais, "");
}

// The indicator cell goes just before an empty "Inscrição Estadual" cell, so any registration that
// is read could only come from the indicator's wording.
std::string RecipientCells(const std::string& indicator) {
  return Legend("Dados do Destinatário") + Cell("Nome / Razão Social", "CONSTRUTORA HORIZONTE") +
         Cell("CNPJ", "98.765.432/0001-98") + Cell("Endereço", "AVENIDA PAULISTA, 1000") +
         Cell("Bairro / Distrito", "BELA VISTA") + Cell("CEP", "01310-100") + Cell("Município", "3550308 - SAO PAULO") +
         Cell("Telefone", "(11) 3333-4444") + Cell("UF", "SP") + Cell("País", "1058 - BRASIL") + indicator +
         Cell("Inscrição Estadual", "") + Cell("E-mail", "compras@horizonte.com.br");
}

// A place block sits under its own legend, which lets the same cells serve for pickup and for
// delivery.
std::string PlaceCells(const std::string& title, const std::string& street, const std::string& city) {
  return Legend(title) + Cell("CNPJ / CPF", "55.666.777/0002-62") + Cell("Logradouro", street) +
         Cell("Bairro / Distrito", "DISTRITO") + Cell("Município", city) + Cell("UF", "MG");
}

TEST(PagrelSecoesTest, RecipientAndPlaces) {
  const std::string page =
      RecipientCells(Cell("Indicador IE",
                          "9 - Não Contribuinte, que pode ou não possuir Inscrição Estadual no Cadastro de "
                          "Contribuintes do ICMS")) +
      PlaceCells("Local de Retirada", "RUA DA COLETA, 12", "3101607 - ALFENAS") +
      PlaceCells("Local de Entrega", "RODOVIA MG 179 KM 4", "3106200 - BELO HORIZONTE");
  kivNFe::TNFe nfe;
  ReadNFeRecipient(Reduced(page), nfe);
  const kivNFe::TDest& dest = nfe.Dest;
  EXPECT_EQ(dest.xNome, "CONSTRUTORA HORIZONTE");
  EXPECT_EQ(dest.Email, "compras@horizonte.com.br");
  EXPECT_EQ(dest.CNPJCPF, "98765432000198");
  EXPECT_EQ(dest.EnderDest.xLgr, "AVENIDA PAULISTA");
  EXPECT_EQ(dest.EnderDest.nro, " 1000");  // untrimmed; the writer trims it
  EXPECT_EQ(dest.EnderDest.xBairro, "BELA VISTA");
  EXPECT_EQ(dest.EnderDest.CEP, 1310100);
  EXPECT_EQ(dest.EnderDest.cMun, 3550308);
  EXPECT_EQ(dest.EnderDest.xMun, " SAO PAULO");
  EXPECT_EQ(dest.EnderDest.fone, "1133334444");
  EXPECT_EQ(dest.EnderDest.UF, "SP");
  EXPECT_EQ(dest.EnderDest.cPais, 1058);
  EXPECT_EQ(dest.EnderDest.xPais, "BRASIL");
  EXPECT_EQ(dest.indIEDest, inNaoContribuinte);
  // The indicator's text speaks of a registration; it is not the registration.
  EXPECT_EQ(dest.IE, "");

  EXPECT_EQ(nfe.Retirada.CNPJCPF, "55666777000262");
  EXPECT_EQ(nfe.Retirada.xLgr, "RUA DA COLETA");
  EXPECT_EQ(nfe.Retirada.nro, " 12");
  EXPECT_EQ(nfe.Retirada.cMun, 3101607);
  EXPECT_EQ(nfe.Retirada.xMun, " ALFENAS");
  EXPECT_EQ(nfe.Retirada.UF, "MG");
  EXPECT_EQ(nfe.Entrega.xLgr, "RODOVIA MG 179 KM 4");
  EXPECT_EQ(nfe.Entrega.nro, "SEM NUMERO");  // the layout needs a number
  EXPECT_EQ(nfe.Entrega.xBairro, "DISTRITO");
  EXPECT_EQ(nfe.Entrega.cMun, 3106200);
  EXPECT_EQ(nfe.Entrega.xMun, " BELO HORIZONTE");
}

// The CNPJ and UF under "Totais" must not replace the recipient's, and since no pickup block is
// present, the pickup fields stay empty.
TEST(PagrelSecoesTest, EachPartyReadsOnlyItsOwnBlock) {
  // A person as recipient, then a delivery place and the totals, each with a CNPJ.
  const std::string page = Legend("Dados do Destinatário") + Cell("Nome / Razão Social", "MARIA DA SILVA") +
                           Cell("CPF", "123.456.789-09") + Cell("UF", "SP") +
                           PlaceCells("Local de Entrega", "RUA B, 2", "3106200 - BELO HORIZONTE") + Legend("Totais") +
                           Cell("CNPJ", "11.222.333/0001-81") + Cell("UF", "RJ");
  kivNFe::TNFe nfe;
  ReadNFeRecipient(Reduced(page), nfe);
  EXPECT_EQ(nfe.Dest.CNPJCPF, "12345678909");
  EXPECT_EQ(nfe.Dest.EnderDest.UF, "SP");
  EXPECT_EQ(nfe.Entrega.CNPJCPF, "55666777000262");
  EXPECT_EQ(nfe.Entrega.UF, "MG");
  EXPECT_EQ(nfe.Retirada.CNPJCPF, "");
}

// Each row starts from inNaoContribuinte so that a change can be seen: an absent cell sets
// contribuinte, and an unknown code leaves the value untouched.
TEST(PagrelSecoesTest, RecipientIndicator) {
  struct Row {
    std::string cell;
    TkivindIEDest expected;
  } rows[] = {
      {"", inContribuinte},  // absent reads as 1
      {Cell("Indicador IE", "2 - Contribuinte isento de Inscrição no cadastro de Contribuintes do ICMS"), inIsento},
      {Cell("Indicador IE", "7 - desconhecido"), inNaoContribuinte},  // unknown code: left as it was
  };
  for (const Row& r : rows) {
    kivNFe::TNFe nfe;
    nfe.Dest.indIEDest = inNaoContribuinte;
    ReadNFeRecipient(Reduced(RecipientCells(r.cell)), nfe);
    EXPECT_EQ(nfe.Dest.indIEDest, r.expected) << r.cell;
  }
}

// Amounts use the thousands dot and decimal comma, and each total is checked as a raw four-decimal
// value. For example, "1.625,00" becomes raw 16250000.
TEST(PagrelSecoesTest, Totals) {
  const std::string page =
      Legend("ICMS") + Cell("Base de Cálculo ICMS", "1.625,00") + Cell("Valor do ICMS", "226,50") +
      Cell("Valor do ICMS Desonerado", "9,99") + Cell("Base de Cálculo ICMS ST", "700,00") +
      Cell("Valor ICMS Substituição", "36,00") + Cell("Valor Total dos Produtos", "2.455,00") +
      Cell("Valor do Frete", "10,00") + Cell("Valor do Seguro", "5,00") + Cell("Outras Despesas Acessórias", "1,00") +
      Cell("Valor Total do IPI", "26,25") + Cell("Valor Total da NFe", "2.502,25") +
      Cell("Valor dos Descontos", "15,00") + Cell("Valor do II", "3,00") + Cell("Valor do PIS", "17,46") +
      Cell("Valor da COFINS", "80,50");
  kivNFe::TNFe nfe;
  ReadNFeTotals(Reduced(page), nfe);
  const kivNFe::TICMSTot& t = nfe.Total.ICMSTot;
  EXPECT_EQ(t.vBC, Currency::FromRaw(16250000));
  EXPECT_EQ(t.vICMS, Currency::FromRaw(2265000));
  EXPECT_EQ(t.vBCST, Currency(700));
  EXPECT_EQ(t.vST, Currency(36));
  EXPECT_EQ(t.vProd, Currency(2455));
  EXPECT_EQ(t.vFrete, Currency(10));
  EXPECT_EQ(t.vSeg, Currency(5));
  EXPECT_EQ(t.vOutro, Currency(1));
  EXPECT_EQ(t.vIPI, Currency::FromRaw(262500));
  EXPECT_EQ(t.vNF, Currency::FromRaw(25022500));
  EXPECT_EQ(t.vDesc, Currency(15));
  EXPECT_EQ(t.vII, Currency(3));
  EXPECT_EQ(t.vPIS, Currency::FromRaw(174600));
  EXPECT_EQ(t.vCOFINS, Currency::FromRaw(805000));
}

// The labels some pages write instead of the usual ones. Each page shows only the alternative
// label for its field, so the value is read through that label or not at all.
TEST(PagrelSecoesTest, AlternativeLabels) {
  // The page is taken by value, so each row edits a fresh copy of the template. EXPECT_NE makes a
  // missing label fail the row instead of quietly testing the usual label.
  const auto swap = [](std::string page, const std::string& from, const std::string& to) {
    const std::size_t at = page.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) page.replace(at, from.size(), to);
    return page;
  };
  const std::string issuer = IssuerPage("CNPJ", "RUA A, 1", true);
  const std::string recipient = RecipientCells("");
  const std::string place = Legend("Local de Entrega") + Cell("CNPJ / CPF", "55.666.777/0002-62") +
                            Cell("Logradouro", "RUA B, 2") + Cell("Bairro / Distrito", "DISTRITO") +
                            Cell("Município", "3101607 - ALFENAS") + Cell("UF", "MG");
  const std::string totals = Legend("ICMS") + Cell("Valor Total dos Produtos", "2.455,00") +
                             Cell("Valor Total dos Descontos", "15,00");
  // Each row reads into the TNFe it is given and returns one field as text. Amounts pass through
  // ToString(2), so every row compares strings.
  const struct {
    const char* label;
    // std::function lets lambdas of different types share one array.
    std::function<std::string(kivNFe::TNFe&)> read;
    std::string expected;
  } rows[] = {
      {"issuer Fone/Fax",
       [&](kivNFe::TNFe& n) {
         ReadNFeIssuer(Reduced(swap(issuer, "Telefone", "Fone/Fax")), n);
         return n.Emit.EnderEmit.fone;
       },
       "1932321000"},
      {"issuer Bairro/Distrito",
       [&](kivNFe::TNFe& n) {
         ReadNFeIssuer(Reduced(swap(issuer, "Bairro / Distrito", "Bairro/Distrito")), n);
         return n.Emit.EnderEmit.xBairro;
       },
       "CENTRO"},
      {"recipient CNPJ/CPF",
       [&](kivNFe::TNFe& n) {
         ReadNFeRecipient(Reduced(swap(recipient, "CNPJ", "CNPJ/CPF")), n);
         return n.Dest.CNPJCPF;
       },
       "98765432000198"},
      {"recipient Bairro/Distrito",
       [&](kivNFe::TNFe& n) {
         ReadNFeRecipient(Reduced(swap(recipient, "Bairro / Distrito", "Bairro/Distrito")), n);
         return n.Dest.EnderDest.xBairro;
       },
       "BELA VISTA"},
      {"recipient Fone/Fax",
       [&](kivNFe::TNFe& n) {
         ReadNFeRecipient(Reduced(swap(recipient, "Telefone", "Fone/Fax")), n);
         return n.Dest.EnderDest.fone;
       },
       "1133334444"},
      {"place CNPJ/CPF",
       [&](kivNFe::TNFe& n) {
         // The recipient block comes first, so the delivery place follows it as it would on a
         // page.
         ReadNFeRecipient(Reduced(recipient + swap(place, "CNPJ / CPF", "CNPJ/CPF")), n);
         return n.Entrega.CNPJCPF;
       },
       "55666777000262"},
      {"place Bairro/Distrito",
       [&](kivNFe::TNFe& n) {
         ReadNFeRecipient(Reduced(recipient + swap(place, "Bairro / Distrito", "Bairro/Distrito")), n);
         return n.Entrega.xBairro;
       },
       "DISTRITO"},
      {"Valor dos Produtos",
       [&](kivNFe::TNFe& n) {
         ReadNFeTotals(Reduced(swap(totals, "Valor Total dos Produtos", "Valor dos Produtos")), n);
         return n.Total.ICMSTot.vProd.ToString(2);
       },
       "2455.00"},
      {"Valor dos Descontos",
       [&](kivNFe::TNFe& n) {
         ReadNFeTotals(Reduced(swap(totals, "Valor Total dos Descontos", "Valor dos Descontos")), n);
         return n.Total.ICMSTot.vDesc.ToString(2);
       },
       "15.00"},
  };
  // A new TNFe for each row keeps one row's values from leaking into the next.
  for (const auto& row : rows) {
    kivNFe::TNFe nfe;
    EXPECT_EQ(row.read(nfe), row.expected) << row.label;
  }
}

// The freight mode comes before the carrier's legend, and the vehicle cells come after the
// carrier's UF, so the carrier and the vehicle each have their own UF.
std::string CarrierCells(const std::string& vehicle) {
  return Cell("Modalidade do Frete", "0 - Por conta do emitente") + Legend("Transportador") +
         Cell("CNPJ", "55.666.777/0001-81") + Cell("Razão Social / Nome", "TRANSPORTADORA CATARINENSE") +
         Cell("Inscrição Estadual", "253123456") + Cell("Endereço Completo", "BR 101 KM 210") +
         Cell("Município", "ITAJAI") + Cell("UF", "SC") + vehicle;
}

// One volume block under its own legend. The weights use the thousands dot and three decimals.
std::string VolumeCells(const std::string& quantity) {
  return Legend("Volume") + Cell("Quantidade", quantity) + Cell("Espécie", "CAIXA") +
         Cell("Marca dos Volumes", "ACME") + Cell("Numeração", "1 A 14") + Cell("Peso Líquido", "1.312,500") +
         Cell("Peso Bruto", "1.330,000");
}

TEST(PagrelSecoesTest, TransportWithVehicleAndVolumes) {
  const std::string page = CarrierCells(Legend("Veículo") + Cell("Placa", "IXB3C45") + Cell("UF", "RS")) +
                           Legend("Volumes") + VolumeCells("14") + VolumeCells("3");
  kivNFe::TNFe nfe;
  ReadNFeTransport(Reduced(page), nfe);
  const kivNFe::TTransp& t = nfe.Transp;
  EXPECT_EQ(t.modFrete, mfContaEmitente);
  EXPECT_EQ(t.Transporta.CNPJCPF, "55666777000181");
  EXPECT_EQ(t.Transporta.xNome, "TRANSPORTADORA CATARINENSE");
  EXPECT_EQ(t.Transporta.IE, "253123456");
  EXPECT_EQ(t.Transporta.xEnder, "BR 101 KM 210");
  EXPECT_EQ(t.Transporta.xMun, "ITAJAI");
  EXPECT_EQ(t.Transporta.UF, "SC");
  EXPECT_EQ(t.veicTransp.placa, "IXB3C45");
  EXPECT_EQ(t.veicTransp.UF, "RS");  // the vehicle's state, not the carrier's
  ASSERT_EQ(t.Vol.Count(), 1);      // only the first volume
  EXPECT_EQ(t.Vol[0].qVol, 14);
  EXPECT_EQ(t.Vol[0].esp, "CAIXA");
  EXPECT_EQ(t.Vol[0].marca, "ACME");
  EXPECT_EQ(t.Vol[0].nVol, "1 A 14");
  // "1.312,500" becomes raw 13125000.
  EXPECT_EQ(t.Vol[0].pesoL, Currency::FromRaw(13125000));
  EXPECT_EQ(t.Vol[0].pesoB, Currency(1330));
}

TEST(PagrelSecoesTest, TransportWithoutVehicleOrCarrier) {
  kivNFe::TNFe carrierOnly;
  ReadNFeTransport(Reduced(CarrierCells("")), carrierOnly);
  EXPECT_EQ(carrierOnly.Transp.Transporta.UF, "SC");
  EXPECT_EQ(carrierOnly.Transp.veicTransp.placa, "");
  EXPECT_EQ(carrierOnly.Transp.veicTransp.UF, "");  // no vehicle group from the carrier's state
  EXPECT_EQ(carrierOnly.Transp.Vol.Count(), 0);

  // Mode 9 means there is no transport, so the CNPJ and plate cells on the page are not read into
  // the carrier or the vehicle.
  kivNFe::TNFe none;
  ReadNFeTransport(Reduced(Cell("Modalidade do Frete", "9 - Sem Ocorrência de Transporte") + Cell("CNPJ", "1") +
                           Cell("Placa", "ABC1234")),
                   none);
  EXPECT_EQ(none.Transp.modFrete, mfSemFrete);
  EXPECT_EQ(none.Transp.Transporta.CNPJCPF, "");
  EXPECT_EQ(none.Transp.veicTransp.placa, "");
}

// These rows feed already reduced text directly. The table starts after the header entries and
// must end at the "Informações Adicionais" title, or no instalment is taken. An instalment whose
// date or value is cut off still yields its number.
TEST(PagrelSecoesTest, DuplicatesTable) {
  const std::string headers = "Duplicatas|&|Número|&|Vencimento|&|Valor|&|";
  struct Row {
    const char* rule;
    std::string part;
    std::vector<std::string> numbers;
  } rows[] = {
      {"two instalments",
       "x|&|" + headers + "001|&|16/04/2014|&|1.251,13|&|002|&|16/05/2014|&|1.251,12|&|Informações Adicionais|&|",
       {"001", "002"}},
      {"no additional-information title after the table: nothing", "x|&|" + headers + "001|&|16/04/2014|&|1,00|&|", {}},
      {"a remainder without a separator ends the table",
       headers + "001|&|16/04/2014|&|1,00|&|002 16/05/2014 2,00 Informações Adicionais", {"001"}},
      {"a cut-off instalment", headers + "001|&|16/04/2014 Informações Adicionais", {"001"}},
      {"no title", "001|&|16/04/2014|&|1,00|&|Informações Adicionais", {}},
  };
  for (const Row& r : rows) {
    kivNFe::TNFe nfe;
    ReadNFeDuplicates(r.part, nfe);
    std::vector<std::string> numbers;
    for (const auto& dup : nfe.Cobr.Dup) numbers.push_back(dup.nDup);
    EXPECT_EQ(numbers, r.numbers) << r.rule;
  }
  kivNFe::TNFe nfe;
  // The same table built from cells and reduced also gives the date and the amount. "1.623,34"
  // becomes raw 16233400.
  ReadNFeDuplicates(Reduced("<td>Duplicatas</td><td>Número</td><td>Vencimento</td><td>Valor</td><tr><td>1</td>"
                            "<td>20/03/2014</td><td>1.623,34</td></tr>" + Legend("Informações Adicionais")),
                    nfe);
  ASSERT_EQ(nfe.Cobr.Dup.Count(), 1);
  EXPECT_EQ(nfe.Cobr.Dup[0].nDup, "1");
  EXPECT_DOUBLE_EQ(nfe.Cobr.Dup[0].dVenc, rtl::EncodeDate(2014, 3, 20));
  EXPECT_EQ(nfe.Cobr.Dup[0].vDup, Currency::FromRaw(16233400));
}

// The CNPJ ahead of the legend belongs to someone else, so only the one under "Dados de Nota
// Fiscal Avulsa" is taken. Without that legend nothing is read.
TEST(PagrelSecoesTest, AgencyIssue) {
  const std::string page =
      Cell("CNPJ", "11.111.111/0001-11") + Legend("Dados de Nota Fiscal Avulsa") +
      Cell("Órgão Emitente", "SECRETARIA DA FAZENDA") + Cell("CNPJ", "46.377.222/0001-29") +
      Cell("Repartição Fiscal do Emitente", "DRT-05") + Cell("Matrícula do Funcionário", "123456") +
      Cell("Nome do Funcionário", "ANA SOUZA") + Cell("Fone / Fax", "1132432400") + Cell("UF", "SP") +
      Cell("Número do Documento Arrecadação", "DAR-778") + Cell("Valor Total do Documento Arrecadação", "1.234,56") +
      Cell("Data de Emissão do Documento Arrecadação", "02/01/2014");
  kivNFe::TNFe nfe;
  ReadNFeAvulsa(Reduced(page), nfe);
  const kivNFe::TAvulsa& a = nfe.Avulsa;
  EXPECT_EQ(a.xOrgao, "SECRETARIA DA FAZENDA");
  EXPECT_EQ(a.CNPJ, "46377222000129");
  EXPECT_EQ(a.repEmi, "DRT-05");
  EXPECT_EQ(a.matr, "123456");
  EXPECT_EQ(a.xAgente, "ANA SOUZA");
  EXPECT_EQ(a.fone, "1132432400");
  EXPECT_EQ(a.UF, "SP");
  EXPECT_EQ(a.nDAR, "DAR-778");
  EXPECT_EQ(a.vDAR, Currency::FromRaw(12345600));  // thousands dot read like every other amount
  EXPECT_DOUBLE_EQ(a.dEmi, rtl::EncodeDate(2014, 1, 2));

  kivNFe::TNFe none;
  ReadNFeAvulsa(Reduced(Cell("Órgão Emitente", "X")), none);
  EXPECT_EQ(none.Avulsa.xOrgao, "");
}

TEST(PagrelSecoesTest, ContributorInformation) {
  kivNFe::TNFe nfe;
  // The braces stay as page text, and "&amp;" is decoded once to "&".
  ReadNFeContributorInfo(Reduced(Legend("Informações Complementares de Interesse do Contribuinte") +
                                 "<td>Descrição</td><tr><td>PEDIDO 4587 {URGENTE} &amp; CONFORME DOCUMENTO 12</td></tr>"),
                         nfe);
  EXPECT_EQ(nfe.InfAdic.infCpl, "PEDIDO 4587 {URGENTE} & CONFORME DOCUMENTO 12");
}

}  // namespace

// The closing groups: totals, transport, billing, payments, additional information (with the
// free-field attribute escaped), export, purchase and sugar cane, each written only when filled,
// and the repeated groups beyond their maximum.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/DateTime.h"
#include "tests/nfe/NFeWCorpoTestSupport.h"

using namespace kivConversao;
using namespace kivNFe;
using nfewcorpo::Alerta;
using nfewcorpo::Escrita;

namespace {

// Common start of every occurrence alert; the maximum is appended as text, for example
// kOcorrencias + "5" for reboque.
const std::string kOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";

// One case of ClosingGroups: preencher fills a fresh document of versao, and escrever calls one
// writer method. The written XML and alert text must then equal xml and alertas exactly; an empty
// xml means the group is left out entirely.
struct GrupoRow {
  const char* nome;
  double versao;
  std::function<void(TNFe&)> preencher;
  std::function<void(kivNFeW::TNFeW&)> escrever;
  std::string xml;
  std::string alertas;
};

// Plain wrappers so a row can name the whole-group writer; rows that test a sub-group use a lambda
// instead.
void Transp(kivNFeW::TNFeW& w) { w.WriteTransp(); }
void Total(kivNFeW::TNFeW& w) { w.WriteTotal(); }
void Cobr(kivNFeW::TNFeW& w) { w.WriteCobr(); }
void InfAdic(kivNFeW::TNFeW& w) { w.WriteInfAdic(); }
void Exporta(kivNFeW::TNFeW& w) { w.WriteExporta(); }
void Compra(kivNFeW::TNFeW& w) { w.WriteCompra(); }
void Cana(kivNFeW::TNFeW& w) { w.WriteCana(); }

// The ICMSTot fields between vICMS and vNF that no row fills, each written as 0.00. In 2.00,
// vICMSDeson is left out even though the first row sets it to 5; in 3.10 it sits between vICMS and
// this run.
const std::string kICMSTotZero =
    "<vBCST>0.00</vBCST><vST>0.00</vST><vProd>0.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc>"
    "<vII>0.00</vII><vIPI>0.00</vIPI><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>";

// Each row runs on its own Escrita, so nothing one row fills reaches the next.
const GrupoRow kGrupos[] = {
    // ---- total
    {"totals of 2.00", 2.00, [](TNFe& n) { n.Total.ICMSTot.vNF = 100; n.Total.ICMSTot.vICMSDeson = 5; }, Total,
     "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS>" + kICMSTotZero + "<vNF>100.00</vNF></ICMSTot></total>",
     ""},
    {"totals of 3.10 with every group", 3.10,
     [](TNFe& n) {
       // Every total group is filled except vNF, which is written as 0.00. dCompet appears as a
       // plain date, cRegTrib as the code 5, and retTrib holds only the two amounts set.
       n.Total.ICMSTot.vICMSDeson = 5;
       n.Total.ICMSTot.vTotTrib = 7;
       TISSQNtot& iss = n.Total.ISSQNtot;
       iss.vServ = 100;
       iss.vISS = 5;
       iss.dCompet = rtl::EncodeDate(2014, 3, 10);
       iss.vDeducao = 1;
       iss.vOutro = 2;
       iss.vDescIncond = 3;
       iss.vDescCond = 4;
       iss.vISSRet = 5;
       iss.cRegTrib = RTISSMEI;
       n.Total.retTrib.vRetPIS = 1;
       n.Total.retTrib.vRetPrev = 2;
     },
     Total,
     "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>5.00</vICMSDeson>" + kICMSTotZero +
         "<vNF>0.00</vNF><vTotTrib>7.00</vTotTrib></ICMSTot><ISSQNtot><vServ>100.00</vServ><vISS>5.00</vISS>"
         "<dCompet>2014-03-10</dCompet><vDeducao>1.00</vDeducao><vOutro>2.00</vOutro>"
         "<vDescIncond>3.00</vDescIncond><vDescCond>4.00</vDescCond><vISSRet>5.00</vISSRet><cRegTrib>5</cRegTrib>"
         "</ISSQNtot><retTrib><vRetPIS>1.00</vRetPIS><vRetPrev>2.00</vRetPrev></retTrib></total>",
     ""},
    {"ISSQNtot of 3.10 without date and regime", 3.10,
     [](TNFe& n) {
       // vServ opens the group. The unset date and RTISSNenhum both count as no value, so each is
       // written as an empty element with a "Nenhum valor informado" alert.
       n.Total.ISSQNtot.vServ = 100;
       n.Total.ISSQNtot.cRegTrib = RTISSNenhum;
     },
     [](kivNFeW::TNFeW& w) { w.WriteISSQNtot(); },
     "<ISSQNtot><vServ>100.00</vServ><dCompet/><cRegTrib/></ISSQNtot>",
     Alerta("<ISSQNtot>", "W22a", "dCompet", "Data da Prestação do Serviço", "Nenhum valor informado") +
         Alerta("<ISSQNtot>", "W22g", "cRegTrib", "Código do Regime Especial de Tributação", "Nenhum valor informado")},
    {"ISSQNtot with only the values of 3.10", 3.10,
     [](TNFe& n) {
       // vDeducao and a nonzero dCompet alone do not open the group: nothing is written and no
       // alert is raised.
       n.Total.ISSQNtot.vDeducao = 1;
       n.Total.ISSQNtot.dCompet = 1;
     },
     [](kivNFeW::TNFeW& w) { w.WriteISSQNtot(); }, "", ""},
    {"ISSQNtot of 2.00", 2.00,
     [](TNFe& n) {
       // The 2.00 layout writes vBC, vPIS and vCOFINS and leaves out the zero vServ and vISS.
       n.Total.ISSQNtot.vBC = 10;
       n.Total.ISSQNtot.vPIS = 1;
       n.Total.ISSQNtot.vCOFINS = 2;
     },
     [](kivNFeW::TNFeW& w) { w.WriteISSQNtot(); },
     "<ISSQNtot><vBC>10.00</vBC><vPIS>1.00</vPIS><vCOFINS>2.00</vCOFINS></ISSQNtot>", ""},

    // ---- transp
    {"transport without data", 3.10, [](TNFe&) {}, Transp, "<transp><modFrete>0</modFrete></transp>", ""},
    {"carrier exempt, with a vehicle, trailer, volumes and seals", 3.10,
     [](TNFe& n) {
       // With nothing set, transp still holds modFrete 0, as the row above shows. Here the CNPJ
       // loses its punctuation and the padded IE is trimmed. Weights take three decimals (10.5
       // becomes 10.500), each seal gets its own lacres element, and the second, empty volume is
       // still written with qVol 0.
       TTransp& t = n.Transp;
       t.modFrete = mfContaDestinatario;
       t.Transporta.CNPJCPF = "11.222.333/0001-81";
       t.Transporta.xNome = "Transportes Ltda";
       t.Transporta.IE = " ISENTO ";
       t.Transporta.xEnder = "Rua A, 1";
       t.Transporta.xMun = "Campinas";
       t.Transporta.UF = "SP";
       t.veicTransp.placa = "ABC1234";
       t.veicTransp.UF = "SP";
       t.veicTransp.RNTC = "12345678";
       TreboqueCollectionItem& r = t.Reboque.Add();
       r.placa = "XYZ9876";
       r.UF = "MG";
       t.vagao = "V1";
       t.balsa = "B1";
       TVolCollectionItem& v = t.Vol.Add();
       v.qVol = 3;
       v.esp = "CAIXA";
       v.marca = "ACME";
       v.nVol = "1-3";
       v.pesoL = Currency::Parse("10.5");
       v.pesoB = 11;
       v.Lacres.Add().nLacre = "L1";
       v.Lacres.Add().nLacre = "L2";
       t.Vol.Add();
     },
     Transp,
     "<transp><modFrete>1</modFrete><transporta><CNPJ>11222333000181</CNPJ><xNome>Transportes Ltda</xNome>"
     "<IE>ISENTO</IE><xEnder>Rua A, 1</xEnder><xMun>Campinas</xMun><UF>SP</UF></transporta><veicTransp>"
     "<placa>ABC1234</placa><UF>SP</UF><RNTC>12345678</RNTC></veicTransp><reboque><placa>XYZ9876</placa>"
     "<UF>MG</UF></reboque><vagao>V1</vagao><balsa>B1</balsa><vol><qVol>3</qVol><esp>CAIXA</esp>"
     "<marca>ACME</marca><nVol>1-3</nVol><pesoL>10.500</pesoL><pesoB>11.000</pesoB><lacres><nLacre>L1</nLacre>"
     "</lacres><lacres><nLacre>L2</nLacre></lacres></vol><vol><qVol>0</qVol></vol></transp>",
     ""},
    {"carrier registration as digits, and a bad state", 3.10,
     [](TNFe& n) {
       // The punctuated IE is written as digits. The one-letter UF is written as given and raises
       // X10, and no IE alert appears here.
       n.Transp.Transporta.IE = "110.042.490.114";
       n.Transp.Transporta.UF = "S";
     },
     Transp,
     "<transp><modFrete>0</modFrete><transporta><IE>110042490114</IE><UF>S</UF></transporta></transp>",
     Alerta("<transp><transporta>", "X10", "UF", "Sigla da UF", "Conteúdo inválido")},
    {"ICMS withheld on transport", 3.10,
     [](TNFe& n) {
       // CFOP "5.353" is written as 5353; cMunFG is written unchanged even though it raises the
       // X17 alert.
       TretTransp& r = n.Transp.retTransp;
       r.vServ = 100;
       r.vBCRet = 100;
       r.pICMSRet = 12;
       r.vICMSRet = 12;
       r.CFOP = "5.353";
       r.cMunFG = 3550309;
     },
     [](kivNFeW::TNFeW& w) { w.WriteRetTransp(); },
     "<retTransp><vServ>100.00</vServ><vBCRet>100.00</vBCRet><pICMSRet>12.00</pICMSRet><vICMSRet>12.00</vICMSRet>"
     "<CFOP>5353</CFOP><cMunFG>3550309</cMunFG></retTransp>",
     Alerta("<retTransp>", "X17", "cMunFG", "Código do Município FG", "Conteúdo inválido")},
    {"vehicle with a state only", 3.10, [](TNFe& n) { n.Transp.veicTransp.UF = "SP"; },
     [](kivNFeW::TNFeW& w) { w.WriteVeicTransp(); }, "<veicTransp><placa/><UF>SP</UF></veicTransp>",
     Alerta("<veicTransp>", "X19", "placa", "Placa do Veículo", "Nenhum valor informado")},

    // ---- cobr
    {"billing without data", 3.10, [](TNFe& n) { n.Cobr.Fat.vDesc = -1; }, Cobr, "", ""},
    {"one instalment with its value only", 3.10, [](TNFe& n) { n.Cobr.Dup.Add().vDup = 50; }, Cobr,
     "<cobr><dup><vDup>50.00</vDup></dup></cobr>", ""},
    {"invoice and instalments", 3.10,
     [](TNFe& n) {
       // The rows above show that a negative vDesc alone writes nothing, and that an instalment
       // with only vDup gives cobr without fat. Here fat and dup both appear, and dVenc is written
       // as year-month-day.
       n.Cobr.Fat.nFat = "F-1";
       n.Cobr.Fat.vOrig = 100;
       n.Cobr.Fat.vLiq = 100;
       TDupCollectionItem& d = n.Cobr.Dup.Add();
       d.nDup = "001";
       d.dVenc = rtl::EncodeDate(2014, 4, 10);
       d.vDup = 100;
     },
     Cobr,
     "<cobr><fat><nFat>F-1</nFat><vOrig>100.00</vOrig><vLiq>100.00</vLiq></fat><dup><nDup>001</nDup>"
     "<dVenc>2014-04-10</dVenc><vDup>100.00</vDup></dup></cobr>",
     ""},

    // ---- pag
    {"payments with and without card", 3.10,
     [](TNFe& n) {
       // tPag is written with two digits, and each payment is its own pag element. The card group
       // appears for the payment whose CNPJ, tBand and cAut are set, and not for the cash one.
       TpagCollectionItem& cash = n.pag.Add();
       cash.tPag = fpDinheiro;
       cash.vPag = 10;
       TpagCollectionItem& card = n.pag.Add();
       card.tPag = fpCartaoCredito;
       card.vPag = 90;
       card.CNPJ = "11222333000181";
       card.tBand = bcMasterCard;
       card.cAut = "A1";
     },
     [](kivNFeW::TNFeW& w) { w.WritePag(); },
     "<pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag><tPag>03</tPag><vPag>90.00</vPag><card>"
     "<CNPJ>11222333000181</CNPJ><tBand>02</tBand><cAut>A1</cAut></card></pag>",
     ""},

    // ---- infAdic
    {"no additional information", 3.10, [](TNFe& n) { n.InfAdic.infCpl = "  "; }, InfAdic, "", ""},
    {"additional information with every group", 3.10,
     [](TNFe& n) {
       // A whitespace-only infCpl, as in the row above, writes nothing. Here every group is
       // present, and the obsFisco name " Regime " is trimmed in its attribute.
       TInfAdic& i = n.InfAdic;
       i.infAdFisco = "Fisco";
       i.infCpl = "Complemento";
       TobsContCollectionItem& c = i.obsCont.Add();
       c.xCampo = "Pedido";
       c.xTexto = "123";
       TobsFiscoCollectionItem& f = i.obsFisco.Add();
       f.xCampo = " Regime ";
       f.xTexto = "Especial";
       TprocRefCollectionItem& p = i.procRef.Add();
       p.nProc = "PROC-1";
       p.indProc = ipJusticaFederal;
     },
     InfAdic,
     "<infAdic><infAdFisco>Fisco</infAdFisco><infCpl>Complemento</infCpl><obsCont xCampo=\"Pedido\">"
     "<xTexto>123</xTexto></obsCont><obsFisco xCampo=\"Regime\"><xTexto>Especial</xTexto></obsFisco><procRef>"
     "<nProc>PROC-1</nProc><indProc>1</indProc></procRef></infAdic>",
     ""},
    {"free-field names are escaped in their attribute", 3.10,
     [](TNFe& n) {
       // The attribute escapes & " < > as entities and the apostrophe as &#39;. Accented letters
       // lose their accents: "Observação" becomes "Observacao".
       TobsContCollectionItem& c = n.InfAdic.obsCont.Add();
       c.xCampo = "A&B \"x\" <y>";
       c.xTexto = "1";
       TobsFiscoCollectionItem& f = n.InfAdic.obsFisco.Add();
       f.xCampo = "Observação's";
       f.xTexto = "2";
     },
     InfAdic,
     "<infAdic><obsCont xCampo=\"A&amp;B &quot;x&quot; &lt;y&gt;\"><xTexto>1</xTexto></obsCont>"
     "<obsFisco xCampo=\"Observacao&#39;s\"><xTexto>2</xTexto></obsFisco></infAdic>",
     ""},
    {"free-field names too long or blank", 3.10,
     [](TNFe& n) {
       // Each bad name is still written: the 21-character one whole with a size alert, the blank
       // obsCont name kept as three spaces, and the blank obsFisco name emptied. Both blanks raise
       // "Nenhum valor informado".
       TobsContCollectionItem& longo = n.InfAdic.obsCont.Add();
       longo.xCampo = "123456789012345678901";
       longo.xTexto = "1";
       TobsContCollectionItem& branco = n.InfAdic.obsCont.Add();
       branco.xCampo = "   ";
       branco.xTexto = "2";
       TobsFiscoCollectionItem& f = n.InfAdic.obsFisco.Add();
       f.xCampo = "   ";
       f.xTexto = "3";
     },
     InfAdic,
     "<infAdic><obsCont xCampo=\"123456789012345678901\"><xTexto>1</xTexto></obsCont><obsCont xCampo=\"   \">"
     "<xTexto>2</xTexto></obsCont><obsFisco xCampo=\"\"><xTexto>3</xTexto></obsFisco></infAdic>",
     Alerta("<infAdic>", "Z05", "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido") +
         Alerta("<infAdic>", "Z05", "xCampo", "Identificação do Campo", "Nenhum valor informado") +
         Alerta("<infAdic>", "Z08", "xCampo", "Identificação do Campo", "Nenhum valor informado")},

    // ---- exporta, compra, cana
    {"export of 3.10 with the dispatch place only", 3.10, [](TNFe& n) { n.exporta.xLocDespacho = "Santos"; },
     Exporta, "", ""},
    {"export of 3.10", 3.10,
     [](TNFe& n) {
       // With only xLocDespacho, as in the row above, 3.10 writes no exporta. With UFSaidaPais and
       // xLocExporta set, it writes those plus xLocDespacho, and UFembarq is not written.
       n.exporta.UFSaidaPais = "SP";
       n.exporta.xLocExporta = "Porto de Santos";
       n.exporta.xLocDespacho = "Santos";
       n.exporta.UFembarq = "RJ";
     },
     Exporta,
     "<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>Porto de Santos</xLocExporta>"
     "<xLocDespacho>Santos</xLocDespacho></exporta>",
     ""},
    {"export of 2.00 with a bad state", 2.00,
     [](TNFe& n) {
       // 2.00 writes UFEmbarq and xLocEmbarq instead and ignores UFSaidaPais; the bad state "XX"
       // is written as given with a ZA02 alert.
       n.exporta.UFembarq = "XX";
       n.exporta.xLocEmbarq = "Porto";
       n.exporta.UFSaidaPais = "SP";
     },
     Exporta, "<exporta><UFEmbarq>XX</UFEmbarq><xLocEmbarq>Porto</xLocEmbarq></exporta>",
     Alerta("<exporta>", "ZA02", "UFEmbarq", "Sigla da UF onde ocorrerá o embarque dos produtos",
            "Conteúdo inválido")},
    {"purchase", 3.10, [](TNFe& n) { n.compra.xPed = "P-1"; }, Compra, "<compra><xPed>P-1</xPed></compra>", ""},
    {"purchase of blanks", 3.10, [](TNFe& n) { n.compra.xCont = " "; }, Compra, "", ""},
    {"sugar cane with only deductions", 3.10,
     [](TNFe& n) {
       // A blank xCont, as in the row above, writes no compra. Here the quantities appear with ten
       // decimals and the money fields with two, even at zero, and safra and ref are left out when
       // empty. vTotDed stays 0.00 although the deduction is 5.
       TDeducCollectionItem& d = n.cana.deduc.Add();
       d.xDed = "Taxa";
       d.vDed = 5;
     },
     Cana,
     "<cana><qTotMes>0.0000000000</qTotMes><qTotAnt>0.0000000000</qTotAnt><qTotGer>0.0000000000</qTotGer>"
     "<deduc><xDed>Taxa</xDed><vDed>5.00</vDed></deduc><vFor>0.00</vFor><vTotDed>0.00</vTotDed>"
     "<vLiqFor>0.00</vLiqFor></cana>",
     ""},
    {"sugar cane with daily supplies", 3.10,
     [](TNFe& n) {
       // qtde and the quantity totals take ten decimals, for example 10.5 becomes 10.5000000000,
       // and dia is written as an attribute of forDia. qTotGer here is qTotMes + qTotAnt = 10.5 +
       // 0.1234567891.
       n.cana.safra = "2013/2014";
       n.cana.ref = "03/2014";
       TForDiaCollectionItem& d = n.cana.fordia.Add();
       d.dia = 1;
       d.qtde = Currency::Parse("10.5");
       n.cana.qTotMes = 10.5;
       n.cana.qTotAnt = 0.1234567891;
       n.cana.qTotGer = 10.6234567891;
       n.cana.vFor = 100;
       n.cana.vLiqFor = 100;
     },
     Cana,
     "<cana><safra>2013/2014</safra><ref>03/2014</ref><forDia dia=\"1\"><qtde>10.5000000000</qtde></forDia>"
     "<qTotMes>10.5000000000</qTotMes><qTotAnt>0.1234567891</qTotAnt><qTotGer>10.6234567891</qTotGer>"
     "<vFor>100.00</vFor><vTotDed>0.00</vTotDed><vLiqFor>100.00</vLiqFor></cana>",
     ""},
};

// Each row gets a new Escrita of its version; SCOPED_TRACE adds the row name to any failure, so
// the failing row can be found.
TEST(NFeWTotaisTest, ClosingGroups) {
  for (const GrupoRow& row : kGrupos) {
    SCOPED_TRACE(row.nome);
    Escrita e(row.versao, 0);
    row.preencher(e.nfe);
    row.escrever(e.writer);
    EXPECT_EQ(e.Xml(), row.xml);
    EXPECT_EQ(e.Alertas(), row.alertas);
  }
}

TEST(NFeWTotaisTest, CarrierRegistrationIsCheckedAgainstItsStateWhenAsked) {
  struct Row {
    const char* ie;
    const char* uf;
    std::string alertas;
  };
  // The valid IE passes with SP but raises X07 when one digit changes or the state is RJ; ISENTO
  // raises nothing.
  const Row rows[] = {
      {"110.042.490.114", "SP", ""},
      {"110.042.491.114", "SP", Alerta("<transporta>", "X07", "IE", "Inscrição Estadual", "Conteúdo inválido")},
      {"110.042.490.114", "RJ", Alerta("<transporta>", "X07", "IE", "Inscrição Estadual", "Conteúdo inválido")},
      {"ISENTO", "SP", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.ie) + " " + row.uf);
    Escrita e(3.10, 0);
    // ValidarInscricoes is turned on before WriteTransporta so that the IE is checked against UF.
    e.writer.Opcoes.ValidarInscricoes = true;
    e.nfe.Transp.Transporta.IE = row.ie;
    e.nfe.Transp.Transporta.UF = row.uf;
    e.writer.WriteTransporta();
    EXPECT_EQ(e.Alertas(), row.alertas);
  }
}

// One capped repeated group. adicionar adds q items, each complete enough to raise no alert of its
// own, so the only possible alert is the occurrence alert. abertura is the opening text counted in
// the XML.
struct LimiteRow {
  const char* nome;
  int maximo;
  std::function<void(TNFe&, int)> adicionar;
  std::function<void(kivNFeW::TNFeW&)> escrever;
  const char* abertura;
  std::string alerta;
};

// Each adder sets the second field through [i], the item Add just appended, because Add's result
// is used only for the first field.
const LimiteRow kLimites[] = {
    {"reboque", 5,
     [](TNFe& n, int q) { for (int i = 0; i < q; ++i) { n.Transp.Reboque.Add().placa = "ABC1234"; n.Transp.Reboque[i].UF = "SP"; } },
     [](kivNFeW::TNFeW& w) { w.WriteReboque(); }, "<reboque>",
     Alerta("", "X22", "reboque", "Reboque", kOcorrencias + "5")},
    {"dup", 120, [](TNFe& n, int q) { for (int i = 0; i < q; ++i) n.Cobr.Dup.Add().vDup = 1; },
     [](kivNFeW::TNFeW& w) { w.WriteDup(); }, "<dup>",
     Alerta("", "Y07", "dup", "Numero do item", kOcorrencias + "120")},
    {"pag", 100, [](TNFe& n, int q) { for (int i = 0; i < q; ++i) n.pag.Add().vPag = 1; },
     [](kivNFeW::TNFeW& w) { w.WritePag(); }, "<pag>", Alerta("", "YA01", "pag", "", kOcorrencias + "100")},
    {"obsCont", 10,
     [](TNFe& n, int q) { for (int i = 0; i < q; ++i) { n.InfAdic.obsCont.Add().xCampo = "C"; n.InfAdic.obsCont[i].xTexto = "T"; } },
     [](kivNFeW::TNFeW& w) { w.WriteObsCont(); }, "<obsCont ",
     Alerta("", "Z04", "obsCont", "Observações de interesse do contribuite", kOcorrencias + "10")},
    {"obsFisco", 10,
     [](TNFe& n, int q) { for (int i = 0; i < q; ++i) { n.InfAdic.obsFisco.Add().xCampo = "C"; n.InfAdic.obsFisco[i].xTexto = "T"; } },
     [](kivNFeW::TNFeW& w) { w.WriteObsFisco(); }, "<obsFisco ",
     Alerta("", "Z07", "obsFisco", "Observações de interesse do fisco", kOcorrencias + "10")},
    {"forDia", 31,
     [](TNFe& n, int q) { for (int i = 0; i < q; ++i) { n.cana.fordia.Add().dia = i + 1; n.cana.fordia[i].qtde = 1; } },
     [](kivNFeW::TNFeW& w) { w.WriteForDia(); }, "<forDia ",
     Alerta("", "ZC04", "forDia", "Grupo de Fornecimento diário de cana", kOcorrencias + "31")},
    {"deduc", 10,
     [](TNFe& n, int q) { for (int i = 0; i < q; ++i) n.cana.deduc.Add().xDed = "D"; },
     [](kivNFeW::TNFeW& w) { w.WriteDeduc(); }, "<deduc>",
     Alerta("", "ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições", kOcorrencias + "10")},
};

// Counts every match of part, restarting one character past each. Openings with a trailing space,
// such as "<obsCont ", match the opening tag with its attribute but never the closing tag.
std::size_t Contar(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(NFeWTotaisTest, RepeatedGroupsBeyondTheirMaximumAreWrittenWholeAndSaidOnce) {
  for (const LimiteRow& row : kLimites) {
    SCOPED_TRACE(row.nome);
    // Exactly at the maximum there must be no alert. One past it, every item is still written and
    // the occurrence alert appears once.
    for (int quantos : {row.maximo, row.maximo + 1}) {
      Escrita e(3.10, 0);
      row.adicionar(e.nfe, quantos);
      row.escrever(e.writer);
      EXPECT_EQ(Contar(e.Xml(), row.abertura), static_cast<std::size_t>(quantos));
      EXPECT_EQ(e.Alertas(), quantos > row.maximo ? row.alerta : "");
    }
  }
}

// Some maxima are said before their groups, others after: the alert stands in that place among
// the groups' own alerts.
TEST(NFeWTotaisTest, OccurrenceAlertStandsBeforeOrAfterTheGroupsOwnAlerts) {
  // Six trailers with only UF give six missing-plate alerts plus the occurrence alert, which comes
  // first. List entries lack the newline that Alerta ends with, hence the added "\n".
  Escrita trailers(3.10, 0);
  for (int i = 0; i < 6; ++i) trailers.nfe.Transp.Reboque.Add().UF = "SP";
  trailers.writer.WriteReboque();
  const TStringList& first = trailers.writer.Gerador.ListaDeAlertas;
  ASSERT_EQ(first.Count(), 7);
  EXPECT_EQ(first[0] + "\n", Alerta("", "X22", "reboque", "Reboque", kOcorrencias + "5"));
  EXPECT_EQ(first[6] + "\n", Alerta("<reboque>", "X23", "placa", "Placa do Veículo", "Nenhum valor informado"));

  Escrita instalments(3.10, 0);
  // Each of the 121 instalments of 1.005 raises a decimal-places alert, 121 in all, and here the
  // occurrence alert comes last, at index 121.
  for (int i = 0; i < 121; ++i) instalments.nfe.Cobr.Dup.Add().vDup = Currency::Parse("1.005");
  instalments.writer.WriteDup();
  const TStringList& second = instalments.writer.Gerador.ListaDeAlertas;
  ASSERT_EQ(second.Count(), 122);
  EXPECT_EQ(second[0] + "\n",
            Alerta("<dup>", "Y10", "vDup", "Valor da duplicata", "Numero máximo de casas decimais permitidas 2"));
  EXPECT_EQ(second[121] + "\n", Alerta("", "Y07", "dup", "Numero do item", kOcorrencias + "120"));
}

}  // namespace

// The identification, complement, party, value and ICMS groups, one writer at a time, with the
// exact text each branch writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cte/CTeW.h"
#include "tests/cte/CTeWGroupsSupport.h"

using namespace morvCTe;
using namespace kivConversao;
using ctewtest::Alert;
using ctewtest::Alerts;
using ctewtest::At;
using ctewtest::KeyDigits;
using morvCTeW::TCTeW;

namespace {

// A model and its writer; each test calls the writers it is about.
struct Doc {
  // w is built from cte, so cte must be declared first: members are initialized in declaration
  // order. Each test fills cte, calls only the writers it is about, and then reads the text and
  // the alerts.
  TCTe cte;
  TCTeW w{cte};
  const std::string& Xml() const { return w.Gerador.ArquivoFormatoXML; }
};

// The name written for the sender and the receiver in the homologation environment in place of
// their xNome. The issuer and the taker keep their own names.
const std::string kHomologationName = "CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

template <class Address>
void Fill(Address& a, int cPais = 1058) {
  a.xLgr = "RUA A";
  a.nro = "10";
  a.xBairro = "CENTRO";
  a.cMun = 3550308;
  a.xMun = "SAO PAULO";
  a.UF = "SP";
  a.cPais = cPais;
}

// The number "10" is written as "010", and the issuer's "1" likewise becomes "001". The delivery
// place's "S/N" stays as given.
const std::string kAddressBody =
    "<xLgr>RUA A</xLgr><nro>010</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun>"
    "<UF>SP</UF><cPais>1058</cPais>";
// Fill still sets "SAO PAULO" for a foreign address, yet the writer emits 9999999, EXTERIOR and
// EX. In the sender row this happens even though UF and cMun are left as filled, so the country
// code decides.
const std::string kForeignAddressBody =
    "<xLgr>RUA A</xLgr><nro>010</nro><xBairro>CENTRO</xBairro><cMun>9999999</cMun><xMun>EXTERIOR</xMun>"
    "<UF>EX</UF><cPais>1063</cPais>";

// ---- Identification ----

void FillIde(TCTe& cte) {
  TIde& ide = cte.Ide;
  // The expected <cCT>10001234</cCT> matches the code 10000000 + 1234 that KeyDigits gives for
  // this ID, while ide.cCT is never set.
  cte.infCTe.ID = "CTe" + KeyDigits(57, 1234, "11222333000181");
  ide.cUF = 35;
  ide.CFOP = 5353;
  ide.natOp = "PRESTACAO DE SERVICO";
  ide.forPag = fpOutros;
  ide.modelo = "57";
  ide.serie = 3;
  ide.nCT = 1234;
  ide.dhEmi = At(2012, 5, 10, 21, 5, 9);
  ide.tpImp = tiPaisagem;
  ide.tpEmis = teNormal;
  ide.cDV = 7;
  ide.tpAmb = taHomologacao;
  ide.tpCTe = tcSubstituto;
  ide.procEmi = peAvulsaFisco;
  ide.verProc = "1.0";
  ide.cMunEnv = 3550308;
  ide.xMunEnv = "SAO PAULO";
  ide.UFEnv = "SP";
  ide.modal = mdAquaviario;
  ide.tpServ = tsRedespacho;
  ide.cMunIni = 3509502;
  ide.xMunIni = "CAMPINAS";
  ide.UFIni = "SP";
  ide.cMunFim = 3304557;
  ide.xMunFim = "RIO DE JANEIRO";
  ide.UFFim = "RJ";
  ide.retira = rtSim;
  ide.toma03.Toma = tmDestinatario;
}

// Every field of toma03 appears in schema order. The contingency fields and refCTE are absent
// because the emission is normal and no key is referenced.
TEST(CTeWGroupsTest, IdentificationInLayoutOrder) {
  Doc d;
  FillIde(d.cte);
  d.w.WriteIde();
  EXPECT_EQ(d.Xml(),
            "<ide><cUF>35</cUF><cCT>10001234</cCT><CFOP>5353</CFOP><natOp>PRESTACAO DE SERVICO</natOp>"
            "<forPag>2</forPag><mod>57</mod><serie>3</serie><nCT>1234</nCT><dhEmi>2012-05-10T21:05:09</dhEmi>"
            "<tpImp>2</tpImp><tpEmis>1</tpEmis><cDV>7</cDV><tpAmb>2</tpAmb><tpCTe>3</tpCTe><procEmi>1</procEmi>"
            "<verProc>1.0</verProc><cMunEnv>3550308</cMunEnv><xMunEnv>SAO PAULO</xMunEnv><UFEnv>SP</UFEnv>"
            "<modal>03</modal><tpServ>2</tpServ><cMunIni>3509502</cMunIni><xMunIni>CAMPINAS</xMunIni>"
            "<UFIni>SP</UFIni><cMunFim>3304557</cMunFim><xMunFim>RIO DE JANEIRO</xMunFim><UFFim>RJ</UFFim>"
            "<retira>0</retira><toma03><toma>3</toma></toma03></ide>");
  EXPECT_EQ(Alerts(d.w), std::vector<std::string>{});
}

TEST(CTeWGroupsTest, IdentificationContingencyAndReferencedKey) {
  // Unlike the other tests, this key and the referenced key are both issued by the issuer's CNPJ.
  const std::string key = KeyDigits(57, 55, "11222333000181");
  std::string badKey = key;
  // Changes the last digit, '0' to '1' and anything else to '0', so the key's check digit no
  // longer matches.
  badKey.back() = badKey.back() == '0' ? '1' : '0';
  // The same key with a dot after 2 digits and a blank after 22. The writer strips both, and the
  // row expects the plain key.
  const std::string dotted = key.substr(0, 2) + "." + key.substr(2, 20) + " " + key.substr(22);
  struct Row {
    const char* name;
    std::function<void(TIde&)> set;
    std::string tail;  // what follows the taker group
    std::string refCTE;
    std::vector<std::string> alerts;
  };
  // dhCont and xJust are written only under FSDA emission; under normal emission they are dropped
  // silently. A short justification such as "SEM SINAL" (9 characters) is still written, but it
  // raises alert #058.
  const Row rows[] = {
      {"FSDA with nothing to say", [](TIde& i) { i.tpEmis = teFSDA; }, "", "", {}},
      {"normal emission leaves both out",
       [](TIde& i) {
         i.dhCont = At(2012, 5, 10, 8, 0, 0);
         i.xJust = "SEM CONEXAO COM A SEFAZ";
       },
       "", "", {}},
      {"FSDA with a short justification",
       [](TIde& i) {
         i.tpEmis = teFSDA;
         i.dhCont = At(2012, 5, 10, 8, 0, 0);
         i.xJust = "SEM SINAL";
       },
       "<dhCont>2012-05-10T08:00:00</dhCont><xJust>SEM SINAL</xJust>", "",
       {Alert("<ide>", "#058", "xJust", "", "Tamanho menor que o mínimo permitido [SEM SINAL]")}},
      {"referenced key given with dots and blanks", [&](TIde& i) { i.refCTe = dotted; }, "", key, {}},
      {"referenced key with a wrong check digit", [&](TIde& i) { i.refCTe = badKey; }, "", badKey,
       {Alert("<ide>", "#021", "refCTE", "Chave de acesso do CT-e referenciado", "Conteúdo inválido")}},
  };
  for (const Row& row : rows) {
    Doc d;
    FillIde(d.cte);
    row.set(d.cte.Ide);
    d.w.WriteIde();
    const std::string& xml = d.Xml();
    // "</toma03>" is 9 characters long. Everything after it must be the row's tail followed by
    // "</ide>".
    EXPECT_EQ(xml.substr(xml.find("</toma03>") + 9), row.tail + "</ide>") << row.name;
    const std::string ref = row.refCTE.empty() ? "" : "<refCTE>" + row.refCTE + "</refCTE>";
    // refCTE sits between verProc and cMunEnv. When no key is expected, those two elements must be
    // adjacent.
    EXPECT_NE(xml.find("<verProc>1.0</verProc>" + ref + "<cMunEnv>"), std::string::npos) << row.name;
    EXPECT_EQ(Alerts(d.w), row.alerts) << row.name;
  }
}

TEST(CTeWGroupsTest, ServiceTakerForms) {
  struct Row {
    const char* name;
    std::function<void(TIde&)> set;
    std::string xml;
    std::vector<std::string> alerts;
  };
  // The first row writes toma03 because toma4 is empty. In every other row, filling toma4
  // suppresses toma03, even where toma03 holds a party. An unset toma4.toma is written as 0, IE is
  // trimmed, and a foreign taker gets a zero-filled CNPJ with no IE.
  const Row rows[] = {
      {"one of the parties", [](TIde& i) { i.toma03.Toma = tmExpedidor; }, "<toma03><toma>1</toma></toma03>", {}},
      {"another company",
       [](TIde& i) {
         i.toma03.Toma = tmExpedidor;
         i.toma4.toma = tmOutros;
         i.toma4.CNPJCPF = "34.028.316/0001-03";
         i.toma4.IE = "110.042.490.114";
         i.toma4.xNome = "TOMADOR SA";
         i.toma4.xFant = "TOMADOR";
         i.toma4.fone = "4004-1234";
         Fill(i.toma4.enderToma);
         i.toma4.email = "a@b.com";
       },
       "<toma4><toma>4</toma><CNPJ>34028316000103</CNPJ><IE>110042490114</IE><xNome>TOMADOR SA</xNome>"
       "<xFant>TOMADOR</xFant><fone>4004-1234</fone><enderToma>" + kAddressBody + "</enderToma>"
       "<email>a@b.com</email></toma4>",
       {}},
      {"a person, exempt, named in homologation as given",
       [](TIde& i) {
         i.tpAmb = taHomologacao;
         i.toma4.CNPJCPF = "529.982.247-25";
         i.toma4.IE = " ISENTO ";
         i.toma4.xNome = "JOSE";
         Fill(i.toma4.enderToma);
       },
       "<toma4><toma>0</toma><CPF>52998224725</CPF><IE>ISENTO</IE><xNome>JOSE</xNome><enderToma>" + kAddressBody +
           "</enderToma></toma4>",
       {}},
      {"registered but not named: still one group only",
       [](TIde& i) {
         i.toma4.toma = tmOutros;
         i.toma4.CNPJCPF = "34028316000103";
         i.toma4.IE = "110042490114";
         Fill(i.toma4.enderToma);
       },
       "<toma4><toma>4</toma><CNPJ>34028316000103</CNPJ><IE>110042490114</IE><xNome/><enderToma>" + kAddressBody +
           "</enderToma></toma4>",
       {Alert("<toma4>", "#042", "xNome", "Razão Social ou Nome", "Nenhum valor informado")}},
      {"abroad",
       [](TIde& i) {
         i.toma4.toma = tmOutros;
         i.toma4.CNPJCPF = "52998224725";
         i.toma4.xNome = "FOREIGN INC";
         Fill(i.toma4.enderToma, 1063);
         i.toma4.enderToma.UF = "";
         i.toma4.enderToma.cMun = 0;
       },
       "<toma4><toma>4</toma><CNPJ>00000000000000</CNPJ><xNome>FOREIGN INC</xNome><enderToma>" + kForeignAddressBody +
           "</enderToma></toma4>",
       {}},
  };
  for (const Row& row : rows) {
    Doc d;
    row.set(d.cte.Ide);
    d.w.WriteToma03();
    d.w.WriteToma4();
    EXPECT_EQ(d.Xml(), row.xml) << row.name;
    EXPECT_EQ(Alerts(d.w), row.alerts) << row.name;
  }
}

// ---- Complement ----

TEST(CTeWGroupsTest, DeliveryForms) {
  struct Row {
    const char* name;
    std::function<void(TEntrega&)> set;
    std::string xml;
  };
  // Sets the no-time form, which the date rows share so that only the date part varies.
  const auto noon = [](TEntrega& e) {
    e.TipoHora = thSemHorario;
    e.semHora.tpHor = thSemHorario;
  };
  const Row rows[] = {
      {"no date, no time",
       [](TEntrega& e) {
         e.TipoData = tdSemData;
         e.semData.tpPer = tdSemData;
         e.TipoHora = thSemHorario;
         e.semHora.tpHor = thSemHorario;
       },
       "<semData><tpPer>0</tpPer></semData><semHora><tpHor>0</tpHor></semHora>"},
      {"on a date",
       [&](TEntrega& e) {
         e.TipoData = tdNaData;
         e.comData.tpPer = tdNaData;
         e.comData.dProg = At(2012, 5, 14);
         noon(e);
       },
       "<comData><tpPer>1</tpPer><dProg>2012-05-14</dProg></comData><semHora><tpHor>0</tpHor></semHora>"},
      {"by a date: the code of the sub-group, not of the selector",
       [&](TEntrega& e) {
         // The selector picks comData, but tpPer 3 is written because the code comes from the
         // sub-group.
         e.TipoData = tdAteData;
         e.comData.tpPer = tdApartirData;
         e.comData.dProg = At(2012, 5, 14);
         noon(e);
       },
       "<comData><tpPer>3</tpPer><dProg>2012-05-14</dProg></comData><semHora><tpHor>0</tpHor></semHora>"},
      {"from a date",
       [&](TEntrega& e) {
         e.TipoData = tdApartirData;
         e.comData.tpPer = tdApartirData;
         e.comData.dProg = At(2012, 12, 31);
         noon(e);
       },
       "<comData><tpPer>3</tpPer><dProg>2012-12-31</dProg></comData><semHora><tpHor>0</tpHor></semHora>"},
      {"in a period, at a time on the 24-hour clock",
       [](TEntrega& e) {
         e.TipoData = tdNoPeriodo;
         e.noPeriodo.tpPer = tdNoPeriodo;
         e.noPeriodo.dIni = At(2012, 5, 14);
         e.noPeriodo.dFim = At(2012, 5, 18);
         e.TipoHora = thNoHorario;
         e.comHora.tpHor = thNoHorario;
         e.comHora.hProg = rtl::EncodeTime(15, 7, 9, 0);
       },
       "<noPeriodo><tpPer>4</tpPer><dIni>2012-05-14</dIni><dFim>2012-05-18</dFim></noPeriodo>"
       "<comHora><tpHor>1</tpHor><hProg>15:07:09</hProg></comHora>"},
      {"by midnight",
       [](TEntrega& e) {
         e.TipoData = tdSemData;
         e.TipoHora = thAteHorario;
         e.comHora.tpHor = thAteHorario;
         // hProg is given a full date-time, and only its time of day, 00:00:00, is written.
         e.comHora.hProg = At(2012, 5, 14, 0, 0, 0);
       },
       "<semData><tpPer>0</tpPer></semData><comHora><tpHor>2</tpHor><hProg>00:00:00</hProg></comHora>"},
      {"from a time",
       [](TEntrega& e) {
         e.TipoData = tdSemData;
         e.TipoHora = thApartirHorario;
         e.comHora.tpHor = thApartirHorario;
         e.comHora.hProg = rtl::EncodeTime(23, 59, 59, 0);
       },
       "<semData><tpPer>0</tpPer></semData><comHora><tpHor>3</tpHor><hProg>23:59:59</hProg></comHora>"},
      {"within an interval",
       [](TEntrega& e) {
         e.TipoData = tdSemData;
         e.TipoHora = thNoIntervalo;
         e.noInter.tpHor = thNoIntervalo;
         e.noInter.hIni = rtl::EncodeTime(8, 0, 0, 0);
         e.noInter.hFim = rtl::EncodeTime(18, 30, 0, 0);
       },
       "<semData><tpPer>0</tpPer></semData><noInter><tpHor>4</tpHor><hIni>08:00:00</hIni><hFim>18:30:00</hFim>"
       "</noInter>"},
  };
  for (const Row& row : rows) {
    Doc d;
    row.set(d.cte.Compl.Entrega);
    d.w.WriteCompl();
    EXPECT_EQ(d.Xml(), "<compl><Entrega>" + row.xml + "</Entrega></compl>") << row.name;
    EXPECT_EQ(Alerts(d.w), std::vector<std::string>{}) << row.name;
  }

  // Without a date form or without a time form there is no delivery group at all.
  for (const auto& [date, time] : {std::pair{tdNaoInformado, thNoHorario}, std::pair{tdNaData, thNaoInformado}}) {
    Doc d;
    d.cte.Compl.Entrega.TipoData = date;
    d.cte.Compl.Entrega.TipoHora = time;
    d.w.WriteCompl();
    EXPECT_EQ(d.Xml(), "<compl></compl>");
  }
}

TEST(CTeWGroupsTest, ComplementFlowAndObservations) {
  Doc d;
  TCompl& c = d.cte.Compl;
  c.Entrega.TipoData = tdNaoInformado;
  c.xCaracAd = "RAPIDA";
  c.fluxo.pass.Add().xPass = "RESENDE";
  c.fluxo.pass.Add().xPass = "GUARATINGUETA";
  c.origCalc = "SAO PAULO";
  // The double blank in xObs is written as one blank.
  c.xObs = "Obs  geral";
  TObsContCollectionItem& cont = c.ObsCont.Add();
  // Quotes, ampersand and angle brackets in the attribute are escaped, and the accented
  // "Observação" is written as "Observacao".
  cont.xCampo = "Nota \"A\" & <B> Observação";
  cont.xTexto = "texto";
  TObsFiscoCollectionItem& fisco = c.ObsFisco.Add();
  fisco.xCampo = "Fisco";
  fisco.xTexto = "nada";
  d.w.WriteCompl();
  // No fluxo field except pass is set, so fluxo holds only its two pass entries. Entrega is absent
  // because its date form is not informed.
  EXPECT_EQ(d.Xml(),
            "<compl><xCaracAd>RAPIDA</xCaracAd>"
            "<fluxo><pass><xPass>RESENDE</xPass></pass><pass><xPass>GUARATINGUETA</xPass></pass></fluxo>"
            "<origCalc>SAO PAULO</origCalc><xObs>Obs geral</xObs>"
            "<ObsCont xCampo=\"Nota &quot;A&quot; &amp; &lt;B&gt; Observacao\"><xTexto>texto</xTexto></ObsCont>"
            "<ObsFisco xCampo=\"Fisco\"><xTexto>nada</xTexto></ObsFisco></compl>");
  EXPECT_EQ(Alerts(d.w), std::vector<std::string>{});
}

// ---- Parties ----

TEST(CTeWGroupsTest, IssuerIsNeverMaskedAndKeepsOnlyDigitsOfItsIE) {
  // Even in homologation the issuer keeps its own name. Its CNPJ and IE lose their punctuation,
  // and enderEmit is written without a country because none is set.
  Doc d;
  d.cte.Ide.tpAmb = taHomologacao;
  TEmit& e = d.cte.Emit;
  e.CNPJ = "11.222.333/0001-81";
  e.IE = "110.042.490.114";
  e.xNome = "TRANSPORTES";
  e.enderEmit.xLgr = "RUA A";
  e.enderEmit.nro = "1";
  e.enderEmit.xBairro = "CENTRO";
  e.enderEmit.cMun = 3550308;
  e.enderEmit.xMun = "SAO PAULO";
  e.enderEmit.UF = "SP";
  d.w.WriteEmit();
  EXPECT_EQ(d.Xml(),
            "<emit><CNPJ>11222333000181</CNPJ><IE>110042490114</IE><xNome>TRANSPORTES</xNome><enderEmit>"
            "<xLgr>RUA A</xLgr><nro>001</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun>"
            "<UF>SP</UF></enderEmit></emit>");
  EXPECT_EQ(Alerts(d.w), std::vector<std::string>{});
}

TEST(CTeWGroupsTest, PartiesNumberRegistrationAndName) {
  struct Row {
    const char* name;
    std::function<void(TCTe&)> set;
    std::function<void(TCTeW&)> write;
    std::string xml;
    std::vector<std::string> alerts;
  };
  // The rules differ by party. A sender without an IE writes <IE/>, while a shipper or recipient
  // without one writes no IE at all. Phones and IEs keep only their digits, and a sender with
  // neither a number nor a name writes nothing, even when it has invoices.
  const Row rows[] = {
      {"sender without a registration: an empty element",
       [](TCTe& c) {
         c.Rem.CNPJCPF = "11444777000161";
         c.Rem.xNome = "REM";
         c.Rem.fone = "(11) 2222-1111";
         Fill(c.Rem.enderReme);
       },
       [](TCTeW& w) { w.WriteRem(); },
       "<rem><CNPJ>11444777000161</CNPJ><IE/><xNome>REM</xNome><fone>1122221111</fone><enderReme>" + kAddressBody +
           "</enderReme></rem>",
       {}},
      {"sender exempt with blanks, in homologation",
       [](TCTe& c) {
         c.Ide.tpAmb = taHomologacao;
         c.Rem.CNPJCPF = "11444777000161";
         c.Rem.IE = " ISENTO ";
         c.Rem.xNome = "REM";
         c.Rem.xFant = "FANTASIA";
         Fill(c.Rem.enderReme);
       },
       [](TCTeW& w) { w.WriteRem(); },
       "<rem><CNPJ>11444777000161</CNPJ><IE>ISENTO</IE><xNome>" + kHomologationName +
           "</xNome><xFant>FANTASIA</xFant><enderReme>" + kAddressBody + "</enderReme></rem>",
       {}},
      {"sender abroad",
       [](TCTe& c) {
         c.Rem.CNPJCPF = "11444777000161";
         c.Rem.IE = "123";
         c.Rem.xNome = "REM";
         Fill(c.Rem.enderReme, 1063);
       },
       [](TCTeW& w) { w.WriteRem(); },
       "<rem><CNPJ>00000000000000</CNPJ><IE>123</IE><xNome>REM</xNome><enderReme>" + kForeignAddressBody +
           "</enderReme></rem>",
       {}},
      {"sender without number and name: nothing, invoices included",
       [](TCTe& c) { c.Rem.infNF.Add().serie = "1"; },
       [](TCTeW& w) { w.WriteRem(); }, "", {}},
      {"shipper without a registration: none written",
       [](TCTe& c) {
         c.Exped.CNPJCPF = "52998224725";
         c.Exped.xNome = "EXP";
         c.Exped.email = "e@x.com";
         Fill(c.Exped.enderExped);
       },
       [](TCTeW& w) { w.WriteExped(); },
       "<exped><CPF>52998224725</CPF><xNome>EXP</xNome><enderExped>" + kAddressBody +
           "</enderExped><email>e@x.com</email></exped>",
       {}},
      {"receiver in homologation",
       [](TCTe& c) {
         c.Ide.tpAmb = taHomologacao;
         c.Receb.CNPJCPF = "52998224725";
         c.Receb.IE = "1234-5";
         c.Receb.xNome = "REC";
         Fill(c.Receb.enderReceb);
       },
       [](TCTeW& w) { w.WriteReceb(); },
       "<receb><CPF>52998224725</CPF><IE>12345</IE><xNome>" + kHomologationName + "</xNome><enderReceb>" +
           kAddressBody + "</enderReceb></receb>",
       {}},
      {"recipient without a registration: none written; a bad SUFRAMA code checked",
       [](TCTe& c) {
         c.Dest.CNPJCPF = "52998224725";
         c.Dest.xNome = "DEST";
         c.Dest.ISUF = "1234567";
         Fill(c.Dest.enderDest);
       },
       [](TCTeW& w) {
         // With ValidarInscricoes on, the 7-digit SUFRAMA code raises both a length alert and a
         // content alert, and it is still written.
         w.Opcoes.ValidarInscricoes = true;
         w.WriteDest();
       },
       "<dest><CPF>52998224725</CPF><xNome>DEST</xNome><ISUF>1234567</ISUF><enderDest>" + kAddressBody +
           "</enderDest></dest>",
       {Alert("<dest>", "#209", "ISUF", "Inscrição na SUFRAMA", "Tamanho menor que o mínimo permitido [1234567]"),
        Alert("<dest>", "#209", "ISUF", "Inscrição na SUFRAMA", "Conteúdo inválido")}},
      {"recipient with a delivery place",
       [](TCTe& c) {
         c.Dest.CNPJCPF = "52998224725";
         c.Dest.IE = "ISENTO";
         c.Dest.xNome = "DEST";
         Fill(c.Dest.enderDest);
         TLocEnt& l = c.Dest.locEnt;
         l.xNome = "PORTARIA";
         l.CNPJCPF = "11444777000161";
         l.xLgr = "RUA B";
         l.nro = "S/N";
         l.xBairro = "CENTRO";
         l.cMun = 3304557;
         l.xMun = "RIO DE JANEIRO";
         l.UF = "RJ";
       },
       [](TCTeW& w) { w.WriteDest(); },
       "<dest><CPF>52998224725</CPF><IE>ISENTO</IE><xNome>DEST</xNome><enderDest>" + kAddressBody +
           "</enderDest><locEnt><CNPJ>11444777000161</CNPJ><xNome>PORTARIA</xNome><xLgr>RUA B</xLgr><nro>S/N</nro>"
           "<xBairro>CENTRO</xBairro><cMun>3304557</cMun><xMun>RIO DE JANEIRO</xMun><UF>RJ</UF></locEnt></dest>",
       {}},
  };
  for (const Row& row : rows) {
    Doc d;
    row.set(d.cte);
    row.write(d.w);
    EXPECT_EQ(d.Xml(), row.xml) << row.name;
    EXPECT_EQ(Alerts(d.w), row.alerts) << row.name;
  }
}

TEST(CTeWGroupsTest, SenderDocuments) {
  Doc d;
  TRem& r = d.cte.Rem;
  r.CNPJCPF = "11444777000161";
  r.IE = "ISENTO";
  r.xNome = "REM";
  Fill(r.enderReme);
  TInfNFCollectionItem& nf = r.infNF.Add();
  // nDoc "12-34" is written as "1234". Amounts left unset come out as 0.00, and "10.5" comes out
  // as 10.50. The lists follow in the order infNF, infNFe, infOutros, whatever order they were
  // added in.
  nf.modelo = moNFProdutor;
  nf.serie = "2";
  nf.nDoc = "12-34";
  nf.dEmi = At(2012, 5, 9);
  nf.vNF = Currency::Parse("10.5");
  nf.nCFOP = 5102;
  nf.PIN = "12345";
  TInfNFECollectionItem& nfe = r.infNFe.Add();
  nfe.chave = KeyDigits(55, 9);
  TInfOutrosCollectionItem& other = r.infOutros.Add();
  other.tpDoc = tdOutros;
  other.dEmi = At(2012, 5, 8);
  // Validation is turned on so that the PIN "12345" is checked. It raises content alert #146, and
  // it is still written.
  d.w.Opcoes.ValidarInscricoes = true;
  d.w.WriteRem();
  EXPECT_EQ(d.Xml(),
            "<rem><CNPJ>11444777000161</CNPJ><IE>ISENTO</IE><xNome>REM</xNome><enderReme>" + kAddressBody +
                "</enderReme><infNF><mod>04</mod><serie>2</serie><nDoc>1234</nDoc><dEmi>2012-05-09</dEmi>"
                "<vBC>0.00</vBC><vICMS>0.00</vICMS><vBCST>0.00</vBCST><vST>0.00</vST><vProd>0.00</vProd>"
                "<vNF>10.50</vNF><nCFOP>5102</nCFOP><PIN>12345</PIN></infNF>"
                "<infNFe><chave>" + KeyDigits(55, 9) + "</chave></infNFe>"
                "<infOutros><tpDoc>99</tpDoc><dEmi>2012-05-08</dEmi></infOutros></rem>");
  EXPECT_EQ(Alerts(d.w), std::vector<std::string>{Alert("<rem><infNF>", "#146", "PIN", "Inscrição na SUFRAMA",
                                                         "Conteúdo inválido")});
}

// An NF-e issued by a rural producer carries the producer's CPF, zero-filled, where a company's
// CNPJ stands; its key is as valid as any other. A wrong CPF is not.
TEST(CTeWGroupsTest, SenderNFeKeysIssuedForAPerson) {
  const struct {
    const char* key;
    std::vector<std::string> alerts;
  } rows[] = {
      {"31140500012345678909559200000000171103847567", {}},
      {"31140500012345678908559200000000171103847565",
       {Alert("<rem><infNFe>", "#159", "chave", "Chave de acesso das NF-e referenciadas", "Conteúdo inválido")}},
  };
  for (const auto& row : rows) {
    Doc d;
    TRem& r = d.cte.Rem;
    r.CNPJCPF = "11444777000161";
    r.IE = "ISENTO";
    r.xNome = "REM";
    Fill(r.enderReme);
    r.infNFe.Add().chave = row.key;
    d.w.WriteRem();
    EXPECT_EQ(Alerts(d.w), row.alerts) << row.key;
  }
}

// ---- Values and taxes ----

TEST(CTeWGroupsTest, ComponentsWithoutNameOrValueAreLeftOut) {
  Doc d;
  d.cte.vPrest.vTPrest = Currency::Parse("30");
  d.cte.vPrest.vRec = Currency::Parse("30");
  // "B" has a zero value and the third component has no name, so both are left out. The remaining
  // A + C = 10 + 20 match the total of 30.
  const std::pair<const char*, const char*> components[] = {{"A", "10"}, {"B", "0"}, {"", "5"}, {"C", "20"}};
  for (const auto& [name, value] : components) {
    TCompCollectionItem& c = d.cte.vPrest.comp.Add();
    c.xNome = name;
    c.vComp = Currency::Parse(value);
  }
  d.w.WriteVPrest();
  EXPECT_EQ(d.Xml(),
            "<vPrest><vTPrest>30.00</vTPrest><vRec>30.00</vRec><Comp><xNome>A</xNome><vComp>10.00</vComp></Comp>"
            "<Comp><xNome>C</xNome><vComp>20.00</vComp></Comp></vPrest>");
}

// Both ICMS containers hold the same groups; the complement's is filled from the service's.
void CopyIcms(const TICMS& from, TICMSComp& to) {
  // TICMS and TICMSComp are distinct types holding the same groups. Each group is copied one by
  // one, together with the selector, so that both writers see the same input.
  to.SituTrib = from.SituTrib;
  to.ICMS00 = from.ICMS00;
  to.ICMS20 = from.ICMS20;
  to.ICMS45 = from.ICMS45;
  to.ICMS60 = from.ICMS60;
  to.ICMS90 = from.ICMS90;
  to.ICMSOutraUF = from.ICMSOutraUF;
  to.ICMSSN = from.ICMSSN;
}

TEST(CTeWGroupsTest, EachIcmsSituationInTheServiceAndInAComplement) {
  const auto c = [](const char* text) { return Currency::Parse(text); };
  struct Row {
    const char* name;
    std::function<void(TICMS&)> set;
    std::string xml;
    // Empty for the situations that have a group. Otherwise it holds the code text the alert
    // names, with "sem código" for an empty situation.
    std::string unsupported = {};  // the code named by the alert of a situation without a group
  };
  // The writer omits a zero pRedBC and a zero vCred for 90, a zero pRedBCOutraUF for another
  // state, and a zero vCred for 60. For 20, a zero pRedBC is still written.
  const Row rows[] = {
      {"00",
       [&](TICMS& i) {
         i.SituTrib = cst00;
         i.ICMS00 = {cst00, c("100"), c("12"), c("12")};
       },
       "<ICMS00><CST>00</CST><vBC>100.00</vBC><pICMS>12.00</pICMS><vICMS>12.00</vICMS></ICMS00>"},
      {"20",
       [&](TICMS& i) {
         i.SituTrib = cst20;
         i.ICMS20 = {cst20, c("0"), c("100"), c("7"), c("7")};
       },
       "<ICMS20><CST>20</CST><pRedBC>0.00</pRedBC><vBC>100.00</vBC><pICMS>7.00</pICMS><vICMS>7.00</vICMS></ICMS20>"},
      {"40", [](TICMS& i) { i.SituTrib = cst40; i.ICMS45.CST = cst40; }, "<ICMS45><CST>40</CST></ICMS45>"},
      {"51", [](TICMS& i) { i.SituTrib = cst51; i.ICMS45.CST = cst51; }, "<ICMS45><CST>51</CST></ICMS45>"},
      {"41 selects the group, whose own CST is written",
       [](TICMS& i) { i.SituTrib = cst41; i.ICMS45.CST = cst40; }, "<ICMS45><CST>40</CST></ICMS45>"},
      {"60 without credit",
       [&](TICMS& i) {
         i.SituTrib = cst60;
         i.ICMS60 = {cst60, c("100"), c("12"), c("12"), c("0")};
       },
       "<ICMS60><CST>60</CST><vBCSTRet>100.00</vBCSTRet><vICMSSTRet>12.00</vICMSSTRet><pICMSSTRet>12.00</pICMSSTRet>"
       "</ICMS60>"},
      {"60 with credit",
       [&](TICMS& i) {
         i.SituTrib = cst60;
         i.ICMS60 = {cst60, c("100"), c("12"), c("12"), c("1.5")};
       },
       "<ICMS60><CST>60</CST><vBCSTRet>100.00</vBCSTRet><vICMSSTRet>12.00</vICMSSTRet><pICMSSTRet>12.00</pICMSSTRet>"
       "<vCred>1.50</vCred></ICMS60>"},
      {"90 without reduction and credit",
       [&](TICMS& i) {
         i.SituTrib = cst90;
         i.ICMS90 = {cst90, c("0"), c("100"), c("12"), c("12"), c("0")};
       },
       "<ICMS90><CST>90</CST><vBC>100.00</vBC><pICMS>12.00</pICMS><vICMS>12.00</vICMS></ICMS90>"},
      {"90 with reduction and credit",
       [&](TICMS& i) {
         i.SituTrib = cst90;
         // 100.00 reduced by 10% is 90.00, and 12% of that is 10.80. The initializer order matches
         // the written order: CST, pRedBC, vBC, pICMS, vICMS, vCred.
         i.ICMS90 = {cst90, c("10"), c("90"), c("12"), c("10.8"), c("2")};
       },
       "<ICMS90><CST>90</CST><pRedBC>10.00</pRedBC><vBC>90.00</vBC><pICMS>12.00</pICMS><vICMS>10.80</vICMS>"
       "<vCred>2.00</vCred></ICMS90>"},
      {"another state without reduction",
       [&](TICMS& i) {
         i.SituTrib = cstICMSOutraUF;
         i.ICMSOutraUF = {cst90, c("0"), c("100"), c("7"), c("7")};
       },
       "<ICMSOutraUF><CST>90</CST><vBCOutraUF>100.00</vBCOutraUF><pICMSOutraUF>7.00</pICMSOutraUF>"
       "<vICMSOutraUF>7.00</vICMSOutraUF></ICMSOutraUF>"},
      {"another state with reduction",
       [&](TICMS& i) {
         i.SituTrib = cstICMSOutraUF;
         // 100.00 reduced by 5% is 95.00, and 7% of that is 6.65.
         i.ICMSOutraUF = {cst90, c("5"), c("95"), c("7"), c("6.65")};
       },
       "<ICMSOutraUF><CST>90</CST><pRedBCOutraUF>5.00</pRedBCOutraUF><vBCOutraUF>95.00</vBCOutraUF>"
       "<pICMSOutraUF>7.00</pICMSOutraUF><vICMSOutraUF>6.65</vICMSOutraUF></ICMSOutraUF>"},
      {"simple national regime", [](TICMS& i) { i.SituTrib = cstICMSSN; i.ICMSSN.indSN = 1; },
       "<ICMSSN><indSN>1</indSN></ICMSSN>"},
      {"10 has no group", [](TICMS& i) { i.SituTrib = cst10; }, "", "10"},
      {"70 has no group", [](TICMS& i) { i.SituTrib = cst70; }, "", "70"},
      {"an empty situation has no group", [](TICMS& i) { i.SituTrib = cstVazio; }, "", "sem código"},
  };
  for (const Row& row : rows) {
    TICMS icms;
    row.set(icms);
    const std::string message =
        "Situação tributária sem grupo no leiaute do CT-e [" + row.unsupported + "]";

    Doc service;
    // The service and the complement must write the same inner text. Only the wrapper element and
    // the alert id differ: #240 for the service, #363 for the complement.
    service.cte.Imp.ICMS = icms;
    service.w.WriteICMS();
    EXPECT_EQ(service.Xml(), "<ICMS>" + row.xml + "</ICMS>") << row.name;
    EXPECT_EQ(Alerts(service.w), row.unsupported.empty()
                                     ? std::vector<std::string>{}
                                     : std::vector<std::string>{Alert("<ICMS>", "#240", "ICMS",
                                                                      "Situação tributária do ICMS", message)})
        << row.name;

    Doc complement;
    CopyIcms(icms, complement.cte.InfCTeComp.Add().impComp.ICMSComp);
    // Index 0 is the single complement item added on the line before.
    complement.w.WriteICMSComp(0);
    EXPECT_EQ(complement.Xml(), "<ICMSComp>" + row.xml + "</ICMSComp>") << row.name;
    EXPECT_EQ(Alerts(complement.w), row.unsupported.empty()
                                        ? std::vector<std::string>{}
                                        : std::vector<std::string>{Alert("<ICMSComp>", "#363", "ICMSComp",
                                                                         "Situação tributária do ICMS", message)})
        << row.name;
  }
}

// The ids show only in alerts: every field of every group is made to raise one (a CST without a
// code is empty, a decimal has a third place, indSN is too long), in both id columns.
TEST(CTeWGroupsTest, IcmsFieldIdsOfTheServiceAndOfAComplement) {
  // Three decimal places in every money and rate field make each field raise its own alert.
  const Currency odd = Currency::Parse("1.234");
  struct Row {
    TkivCSTIcms situation;
    std::vector<std::string> service, complement;
  };
  const Row rows[] = {
      {cst00, {"#242", "#243", "#244", "#245"}, {"#365", "#366", "#367", "#368"}},
      {cst20, {"#247", "#248", "#249", "#250", "#251"}, {"#370", "#371", "#372", "#373", "#374"}},
      {cst41, {"#253"}, {"#376"}},
      {cst60, {"#255", "#256", "#257", "#258", "#259"}, {"#378", "#379", "#380", "#381", "#382"}},
      {cst90, {"#261", "#262", "#263", "#264", "#265", "#266"}, {"#384", "#385", "#386", "#387", "#388", "#389"}},
      {cstICMSOutraUF, {"#268", "#269", "#270", "#271", "#272"}, {"#391", "#392", "#393", "#394", "#395"}},
      {cstICMSSN, {"#274"}, {"#397"}},
  };
  TICMS icms;
  icms.ICMS00 = {cst45, odd, odd, odd};
  icms.ICMS20 = {cst45, odd, odd, odd, odd};
  icms.ICMS45.CST = cst45;
  icms.ICMS60 = {cst45, odd, odd, odd, odd};
  icms.ICMS90 = {cst45, odd, odd, odd, odd, odd};
  icms.ICMSOutraUF = {cst45, odd, odd, odd, odd};
  icms.ICMSSN.indSN = 12;
  // Takes the text between " ID:" and the next slash, so "TAG:<ICMS> ID:#242/CST(...)" gives
  // "#242". The +4 skips " ID:" itself.
  const auto ids = [](const TCTeW& w) {
    std::vector<std::string> out;
    for (const std::string& line : Alerts(w)) {
      const std::size_t at = line.find(" ID:") + 4;
      out.push_back(line.substr(at, line.find('/', at) - at));
    }
    return out;
  };
  // One model is reused across the rows and only the selector changes, so each row checks just the
  // selected group's fields. Each complement id is its service id plus 123; for example, 242 + 123
  // = 365.
  for (const Row& row : rows) {
    icms.SituTrib = row.situation;
    Doc service;
    service.cte.Imp.ICMS = icms;
    service.w.WriteICMS();
    EXPECT_EQ(ids(service.w), row.service) << row.situation;
    Doc complement;
    CopyIcms(icms, complement.cte.InfCTeComp.Add().impComp.ICMSComp);
    complement.w.WriteICMSComp(0);
    EXPECT_EQ(ids(complement.w), row.complement) << row.situation;
  }
}

TEST(CTeWGroupsTest, TaxesWithTotalAndInformation) {
  Doc d;
  d.cte.Imp.ICMS.SituTrib = cst41;
  d.cte.Imp.ICMS.ICMS45.CST = cst41;
  d.cte.Imp.vTotTrib = Currency::Parse("12.3");
  d.cte.Imp.infAdFisco = "INFO";
  d.w.WriteImp();
  // The output follows the order ICMS, vTotTrib, infAdFisco, and 12.3 is written with two decimal
  // places.
  EXPECT_EQ(d.Xml(),
            "<imp><ICMS><ICMS45><CST>41</CST></ICMS45></ICMS><vTotTrib>12.30</vTotTrib><infAdFisco>INFO</infAdFisco>"
            "</imp>");
}

}  // namespace

// Whole CT-e documents of every kind the writer produces, compared with their golden files and
// validated against the official schemas (the modal groups also against their own schema, since
// the document schema lets infModal hold anything).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cte/CTeW.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "tests/cte/CTeWGroupsSupport.h"
#include "tests/support/SchemaValidation.h"

using namespace morvCTe;
using namespace kivConversao;
using ctewtest::At;
using ctewtest::KeyDigits;
using morvCTeW::TCTeW;

namespace {

// Folder of the golden files. ZEMO_TEST_DATA must name the test data root at build time. The
// trailing slash lets a kind's file name be appended directly, so "road.xml" becomes
// ".../cte/golden/road.xml".
const std::string kGoldenFolder = std::string(ZEMO_TEST_DATA) + "/cte/golden/";

// Sets the fields that every address type used below has in common. The same template fills
// issuer, sender, recipient, taker, shipper, receiver and railway addresses, so they all share the
// district "CENTRO".
template <class Address>
void Fill(Address& a, std::string_view street, std::string_view number, int cMun, std::string_view xMun,
          std::string_view uf, int cep) {
  a.xLgr = street;
  a.nro = number;
  a.xBairro = "CENTRO";
  a.cMun = cMun;
  a.xMun = xMun;
  a.UF = uf;
  a.CEP = cep;
  // The requires-expression keeps the country lines only for address types that have a cPais
  // member. For the other types the branch is discarded at compile time, so one template serves
  // both shapes.
  if constexpr (requires { a.cPais; }) {
    a.cPais = 1058;
    a.xPais = "BRASIL";
  }
}

// What every kind shares: identification, issuer, sender, recipient, values, signature.
std::unique_ptr<TCTe> BaseCTe(TmorvTipoCTe type, TmorvModal modal, int number) {
  // Every kind starts from this document. It has fixed codes, a fixed issue time of 2012-05-10
  // 09:15:30 and fixed parties, so the written text depends only on the model and never on the
  // clock. Builders then override fields or add to them.
  auto cte = std::make_unique<TCTe>();
  TIde& ide = cte->Ide;
  ide.cUF = 35;
  ide.cCT = 10203040;
  ide.CFOP = 6353;
  ide.natOp = "PRESTACAO DE SERVICO DE TRANSPORTE";
  ide.forPag = fpPago;
  ide.modelo = "57";
  ide.serie = 1;
  ide.nCT = number;
  ide.dhEmi = At(2012, 5, 10, 9, 15, 30);
  ide.tpImp = tiRetrato;
  ide.tpEmis = teNormal;
  ide.tpAmb = taProducao;
  ide.tpCTe = type;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "PAGREL 1.0";
  ide.cMunEnv = 3550308;
  ide.xMunEnv = "SAO PAULO";
  ide.UFEnv = "SP";
  ide.modal = modal;
  ide.tpServ = tsNormal;
  ide.cMunIni = 3550308;
  ide.xMunIni = "SAO PAULO";
  ide.UFIni = "SP";
  ide.cMunFim = 3304557;
  ide.xMunFim = "RIO DE JANEIRO";
  ide.UFFim = "RJ";
  ide.retira = rtNao;
  // With only toma03 filled, the taker is one of the parties, here the sender. RoadCTe replaces
  // this with a separate toma4 group.
  ide.toma03.Toma = tmRemetente;
  // Both delivery selectors start as not informed. The groups test shows that a missing date form
  // or time form leaves out the whole delivery group, so most kinds write a compl without Entrega.
  cte->Compl.Entrega.TipoData = tdNaoInformado;
  cte->Compl.Entrega.TipoHora = thNaoInformado;

  cte->Emit.CNPJ = "11222333000181";
  cte->Emit.IE = "110.042.490.114";
  cte->Emit.xNome = "TRANSPORTES EXEMPLO LTDA";
  cte->Emit.xFant = "EXEMPLO";
  Fill(cte->Emit.enderEmit, "RUA DAS FLORES", "5", 3550308, "SAO PAULO", "SP", 1001000);
  cte->Emit.enderEmit.fone = "(11) 3333-4444";

  cte->Rem.CNPJCPF = "11444777000161";
  cte->Rem.IE = "ISENTO";
  cte->Rem.xNome = "COMERCIO REMETENTE LTDA";
  Fill(cte->Rem.enderReme, "AVENIDA PAULISTA", "1000", 3550308, "SAO PAULO", "SP", 1310100);
  // The sender's default document list is a single NF-e key: model 55, number 1, issued by the
  // default CNPJ. RoadCTe and PipelineCTe clear this list before adding a different kind of list.
  cte->Rem.infNFe.Add().chave = KeyDigits(55, 1);

  cte->Dest.CNPJCPF = "111.444.777-35";
  cte->Dest.xNome = "MARIA DA SILVA";
  Fill(cte->Dest.enderDest, "RUA DO OUVIDOR", "12", 3304557, "RIO DE JANEIRO", "RJ", 20040030);

  // The total and the receivable amount both equal the sum of the two components below: 1200.00 +
  // 300.00 = 1500.00.
  cte->vPrest.vTPrest = Currency::Parse("1500.00");
  cte->vPrest.vRec = Currency::Parse("1500.00");
  TCompCollectionItem& freight = cte->vPrest.comp.Add();
  freight.xNome = "FRETE PESO";
  freight.vComp = Currency::Parse("1200.00");
  TCompCollectionItem& toll = cte->vPrest.comp.Add();
  toll.xNome = "PEDAGIO";
  toll.vComp = Currency::Parse("300.00");
  // SituTrib selects which ICMS group is written, and that group's own CST is what appears in the
  // text. The values are consistent: 12.00% of 1500.00 is 180.00.
  cte->Imp.ICMS.SituTrib = cst00;
  cte->Imp.ICMS.ICMS00.CST = cst00;
  cte->Imp.ICMS.ICMS00.vBC = Currency::Parse("1500.00");
  cte->Imp.ICMS.ICMS00.pICMS = Currency::Parse("12.00");
  cte->Imp.ICMS.ICMS00.vICMS = Currency::Parse("180.00");

  cte->infCarga.vCarga = Currency::Parse("25000.00");
  cte->infCarga.proPred = "ELETRONICOS";
  TInfQCollectionItem& weight = cte->infCarga.infQ.Add();
  weight.cUnid = uKG;
  weight.tpMed = "PESO BRUTO";
  weight.qCarga = Currency::Parse("1250.5");

  // Fixed base64 values keep the signature block identical in every golden file.
  cte->signature.DigestValue = "ZGlnZXN0";
  cte->signature.SignatureValue = "c2lnbmF0dXJl";
  cte->signature.X509Certificate = "Y2VydGlmaWNhdGU=";
  return cte;
}

// A road CT-e that carries every group a road document can hold.
std::unique_ptr<TCTe> RoadCTe() {
  // Number 1001 and the road modal. The rest of the builder fills every optional group so that
  // road.xml exercises each writer a road document reaches.
  auto cte = BaseCTe(tcNormal, mdRodoviario, 1001);
  TIde& ide = cte->Ide;
  ide.forPag = fpAPagar;
  // The referenced key is built from the issuer's own CNPJ with number 900. KeyDigits produces a
  // key with a valid check digit, so it raises no alert.
  ide.refCTe = KeyDigits(57, 900, "11222333000181");
  ide.xDetRetira = "RETIRADA NA FILIAL CENTRO";
  TToma4& toma = ide.toma4;
  // Setting tmOutros together with a CNPJ makes the writer emit toma4 in place of toma03, which
  // still holds tmRemetente. The ServiceTakerForms test shows the same rule.
  toma.toma = tmOutros;
  // A punctuated CNPJ. The writer keeps only its digits, as the groups test shows for this same
  // value.
  toma.CNPJCPF = "34.028.316/0001-03";
  toma.IE = "ISENTO";
  toma.xNome = "TOMADOR DE SERVICOS SA";
  toma.xFant = "TOMADOR";
  toma.fone = "1140041234";
  Fill(toma.enderToma, "RUA XV DE NOVEMBRO", "250", 4106902, "CURITIBA", "PR", 80020310);
  toma.email = "fiscal@tomador.com.br";

  // The trailing underscore is needed because "compl" is an alternative token for ~ in C++ and
  // cannot be a variable name.
  TCompl& compl_ = cte->Compl;
  compl_.xCaracAd = "ENTREGA RAPIDA";
  compl_.xCaracSer = "PORTA A PORTA";
  compl_.xEmi = "JOAO";
  compl_.fluxo.xOrig = "SAO PAULO";
  compl_.fluxo.pass.Add().xPass = "RESENDE";
  compl_.fluxo.xDest = "RIO DE JANEIRO";
  compl_.fluxo.xRota = "BR116";
  // TipoData picks the sub-group, while the sub-group's tpPer is the code that gets written. The
  // DeliveryForms test shows what happens when the two differ.
  compl_.Entrega.TipoData = tdAteData;
  compl_.Entrega.comData.tpPer = tdAteData;
  compl_.Entrega.comData.dProg = At(2012, 5, 14);
  compl_.Entrega.TipoHora = thNoIntervalo;
  compl_.Entrega.noInter.tpHor = thNoIntervalo;
  // EncodeTime gives only a time of day, so the interval is written as 08:00:00 to 17:30:00.
  compl_.Entrega.noInter.hIni = rtl::EncodeTime(8, 0, 0, 0);
  compl_.Entrega.noInter.hFim = rtl::EncodeTime(17, 30, 0, 0);
  compl_.origCalc = "SAO PAULO";
  compl_.destCalc = "RIO DE JANEIRO";
  // The ampersand checks that escaping reaches the golden text as &amp;.
  compl_.xObs = "Mercadoria fragil & sensivel";
  TObsContCollectionItem& obs = compl_.ObsCont.Add();
  obs.xCampo = "Pedido";
  obs.xTexto = "PED-2012/0042";
  TObsFiscoCollectionItem& fisco = compl_.ObsFisco.Add();
  fisco.xCampo = "Regime";
  fisco.xTexto = "Substituicao tributaria";

  // A sender carries one kind of document list: here its paper invoices.
  TRem& rem = cte->Rem;
  // Removes the base NF-e key so that the paper-invoice list below is the only list the sender
  // carries.
  rem.infNFe.Clear();
  rem.xFant = "REMETENTE";
  rem.fone = "(11) 2222-1111";
  rem.email = "nfe@remetente.com.br";
  TInfNFCollectionItem& nf = rem.infNF.Add();
  nf.nRoma = "R-17";
  nf.nPed = "P-99";
  nf.modelo = moNF011AAvulsa;
  nf.serie = "1";
  nf.nDoc = "000123";
  nf.dEmi = At(2012, 5, 9);
  nf.vBC = Currency::Parse("1000.00");
  nf.vICMS = Currency::Parse("180.00");
  nf.vBCST = Currency::Parse("0");
  nf.vST = Currency::Parse("0");
  nf.vProd = Currency::Parse("1000.00");
  nf.vNF = Currency::Parse("1000.00");
  nf.nCFOP = 6102;
  // A weight with three decimal places. The golden file fixes how many of them are written.
  nf.nPeso = Currency::Parse("35.125");
  nf.locRet.CNPJCPF = "11444777000161";
  nf.locRet.xNome = "DEPOSITO DO REMETENTE";
  nf.locRet.xLgr = "RUA DO DEPOSITO";
  nf.locRet.nro = "7";
  nf.locRet.xBairro = "LAPA";
  nf.locRet.cMun = 3550308;
  nf.locRet.xMun = "SAO PAULO";
  nf.locRet.UF = "SP";

  TExped& exped = cte->Exped;
  exped.CNPJCPF = "06.990.590/0001-23";
  exped.IE = "114.814.878.119";
  exped.xNome = "EXPEDIDORA PAULISTA LTDA";
  exped.fone = "1155554444";
  Fill(exped.enderExped, "RUA DA MOOCA", "321", 3550308, "SAO PAULO", "SP", 3104000);
  exped.email = "expedicao@expedidora.com.br";

  TReceb& receb = cte->Receb;
  // An unpunctuated 11-digit number, written as a CPF element, as in the groups test.
  receb.CNPJCPF = "52998224725";
  receb.IE = "ISENTO";
  receb.xNome = "JOSE RECEBEDOR";
  Fill(receb.enderReceb, "RUA SETE DE SETEMBRO", "88", 3304557, "RIO DE JANEIRO", "RJ", 20050000);

  TDest& dest = cte->Dest;
  dest.IE = "ISENTO";
  dest.fone = "(21) 9999-8888";
  dest.ISUF = "12345678";
  dest.email = "maria@exemplo.com.br";
  dest.locEnt.CNPJCPF = "52998224725";
  dest.locEnt.xNome = "PORTARIA DO CONDOMINIO";
  dest.locEnt.xLgr = "RUA DO OUVIDOR";
  dest.locEnt.nro = "12";
  dest.locEnt.xCpl = "BLOCO B";
  dest.locEnt.xBairro = "CENTRO";
  dest.locEnt.cMun = 3304557;
  dest.locEnt.xMun = "RIO DE JANEIRO";
  dest.locEnt.UF = "RJ";

  cte->Imp.infAdFisco = "ICMS RECOLHIDO PELO EMITENTE";

  cte->infCarga.xOutCat = "CAIXAS";
  TInfQCollectionItem& volumes = cte->infCarga.infQ.Add();
  volumes.cUnid = uUNIDADE;
  volumes.tpMed = "VOLUMES";
  volumes.qCarga = Currency::Parse("40");
  TInfcontQtCollectionItem& container = cte->infCTeNorm.contQt.Add();
  container.nCont = "CONT001";
  container.lacContQt.Add().nLacre = "L-001";
  container.dPrev = At(2012, 5, 14);
  TemiDocAntCollectionItem& prior = cte->infCTeNorm.emiDocAnt.Add();
  prior.CNPJCPF = "06990590000123";
  prior.IE = "114814878119";
  prior.UF = "SP";
  prior.xNome = "TRANSPORTADORA ANTERIOR LTDA";
  // Two previous-document entries: one holding a paper document, the other an electronic key.
  // Together they cover both forms the writer handles.
  TidDocAntCollectionItem& priorDocs = prior.idDocAnt.Add();
  TidDocAntPapCollectionItem& paper = priorDocs.idDocAntPap.Add();
  paper.tpDoc = tda07;
  paper.serie = "1";
  paper.subser = "2";
  paper.nDoc = 4567;
  paper.dEmi = At(2012, 5, 1);
  prior.idDocAnt.Add().idDocAntEle.Add().chave = KeyDigits(57, 77, "06990590000123");
  TInfSegCollectionItem& insurance = cte->infSeg.Add();
  insurance.respSeg = rsEmitenteCTe;
  insurance.xSeg = "SEGURADORA EXEMPLO";
  insurance.nApol = "AP-123";
  insurance.nAver = "AV-45600000000000001";
  insurance.vCarga = Currency::Parse("25000.00");

  // The road modal group is filled in full: order, toll voucher, vehicle with its owner, seal and
  // driver. This lets the modal schema check each element the writer emits.
  TRodo& rodo = cte->Rodo;
  rodo.RNTRC = "1234.5678";
  rodo.dPrev = At(2012, 5, 14);
  rodo.Lota = ltSim;
  rodo.CIOT = "123456789012";
  TOccCollectionItem& order = rodo.Occ.Add();
  order.serie = "1";
  order.nOcc = 321;
  order.dEmi = At(2012, 5, 9);
  order.EmiOCC.CNPJ = "11222333000181";
  order.EmiOCC.cInt = "FIL01";
  order.EmiOCC.IE = "110042490114";
  order.EmiOCC.UF = "SP";
  order.EmiOCC.fone = "(11) 3333-4444";
  TValePedCollectionItem& voucher = rodo.valePed.Add();
  voucher.CNPJForn = "34028316000103";
  voucher.nCompra = "998877";
  voucher.CNPJPg = "11444777000161";
  TVeicCollectionItem& truck = rodo.veic.Add();
  truck.cInt = "V01";
  truck.RENAVAM = "123456789";
  truck.placa = "ABC1234";
  truck.tara = 8000;
  truck.capKG = 14000;
  truck.capM3 = 60;
  truck.tpProp = tpTerceiro;
  truck.tpVeic = tvTracao;
  truck.tpRod = trTruck;
  truck.tpCar = tcFechada;
  truck.UF = "SP";
  truck.Prop.CNPJCPF = "52998224725";
  truck.Prop.RNTRC = "87654321";
  truck.Prop.xNome = "CARLOS PROPRIETARIO";
  truck.Prop.IE = "ISENTO";
  truck.Prop.UF = "MG";
  truck.Prop.tpProp = tpTACIndependente;
  rodo.Lacres.Add().nLacre = "LR-1";
  TMotoCollectionItem& driver = rodo.moto.Add();
  driver.xNome = "PEDRO MOTORISTA";
  driver.CPF = "11144477735";

  // Dangerous goods and new vehicles are optional groups. Only this kind fills them, so only
  // road.xml shows them.
  TperiCollectionItem& danger = cte->peri.Add();
  danger.nONU = "1203";
  danger.xNomeAE = "GASOLINA";
  danger.xClaRisco = "3";
  danger.grEmb = "II";
  danger.qTotProd = "200 L";
  danger.qVolTipo = "10 BOMBONAS";
  danger.pontoFulgor = "-43";
  TveicNovosCollectionItem& car = cte->veicNovos.Add();
  car.chassi = "9BWZZZ377VT004251";
  car.cCor = "1";
  car.xCor = "BRANCO";
  car.cMod = "12345";
  car.vUnit = Currency::Parse("30000.00");
  car.vFrete = Currency::Parse("500.00");
  // The invoice nets out as 1500.00 - 100.00 = 1400.00, and the single instalment carries that
  // 1400.00.
  cte->cobr.Fat.nFat = "FAT-1001";
  cte->cobr.Fat.vOrig = Currency::Parse("1500.00");
  cte->cobr.Fat.vDesc = Currency::Parse("100.00");
  cte->cobr.Fat.vLiq = Currency::Parse("1400.00");
  TDupCollectionItem& instalment = cte->cobr.Dup.Add();
  instalment.nDup = "1001-1";
  instalment.dVenc = At(2012, 6, 10);
  instalment.vDup = Currency::Parse("1400.00");
  return cte;
}

std::unique_ptr<TCTe> AirCTe() {
  // The homologation environment lets air.xml show the homologation name that the party writers
  // put in place of xNome. The recipient is the taker.
  auto cte = BaseCTe(tcNormal, mdAereo, 1002);
  cte->Ide.tpAmb = taHomologacao;
  cte->Ide.toma03.Toma = tmDestinatario;
  cte->Imp.ICMS.SituTrib = cst20;
  TCST20& icms = cte->Imp.ICMS.ICMS20;
  icms.CST = cst20;
  // Reduced-base ICMS: 1500.00 × (1 - 0.3333) = 1000.05, and 12% of 1000.05 is 120.006, written as
  // 120.01.
  icms.pRedBC = Currency::Parse("33.33");
  icms.vBC = Currency::Parse("1000.05");
  icms.pICMS = Currency::Parse("12.00");
  icms.vICMS = Currency::Parse("120.01");
  Taereo& aereo = cte->Aereo;
  aereo.nMinu = 123456789;
  aereo.nOCA = "12345678901234";
  aereo.dPrev = At(2012, 5, 11);
  aereo.xLAgEmi = "AGENTE GRU";
  aereo.IdT = "GRU-GIG";
  aereo.tarifa.CL = "G";
  aereo.tarifa.cTar = "T1";
  aereo.tarifa.vTar = Currency::Parse("12.50");
  aereo.natCarga.xDime = "100X050X030";
  aereo.natCarga.cInfManu = 3;
  aereo.natCarga.cIMP = "GEN";
  return cte;
}

std::unique_ptr<TCTe> WaterwayCTe() {
  // SituTrib cst41 selects the ICMS45 group. That group's own CST is what gets written.
  auto cte = BaseCTe(tcNormal, mdAquaviario, 1003);
  cte->Ide.toma03.Toma = tmExpedidor;
  cte->Imp.ICMS.SituTrib = cst41;
  cte->Imp.ICMS.ICMS45.CST = cst41;
  Taquav& aquav = cte->Aquav;
  aquav.vPrest = Currency::Parse("1500.00");
  aquav.vAFRMM = Currency::Parse("375.00");
  aquav.nBooking = "BK-77";
  aquav.nCtrl = "CT-5";
  aquav.xNavio = "NAVIO ATLANTICO";
  aquav.balsa.Add().xBalsa = "BALSA UM";
  aquav.nViag = "42";
  aquav.direc = drSul;
  aquav.prtEmb = "SANTOS";
  aquav.prtTrans = "PARANAGUA";
  aquav.prtDest = "RIO GRANDE";
  aquav.tpNav = tnCabotagem;
  aquav.irin = "PP1234";
  TdetContCollectionItem& container = aquav.detCont.Add();
  container.nCont = "MSCU1234567";
  container.Lacre.Add().nLacre = "SEAL-9";
  // The container lists an NF-e key of model 55, number 2, which differs from the sender's key
  // (number 1).
  TinfNFeContCollectionItem& nfe = container.infNFeCont.Add();
  nfe.chave = KeyDigits(55, 2);
  nfe.unidRat = Currency::Parse("2");
  return cte;
}

std::unique_ptr<TCTe> RailwayCTe() {
  // ICMS60 carries a credit here, so the optional vCred element is written. The groups test shows
  // it is left out at zero.
  auto cte = BaseCTe(tcNormal, mdFerroviario, 1004);
  cte->Ide.toma03.Toma = tmRecebedor;
  cte->Imp.ICMS.SituTrib = cst60;
  TCST60& icms = cte->Imp.ICMS.ICMS60;
  icms.CST = cst60;
  icms.vBCSTRet = Currency::Parse("1500.00");
  icms.vICMSSTRet = Currency::Parse("180.00");
  icms.pICMSSTRet = Currency::Parse("12.00");
  icms.vCred = Currency::Parse("36.00");
  Tferrov& ferrov = cte->Ferrov;
  // Mutual traffic needs the trafMut sub-group and the partner railway ferroEnv, both filled
  // below.
  ferrov.tpTraf = ttMutuo;
  ferrov.trafMut.respFat = tmOrigem;
  ferrov.trafMut.ferrEmi = tmDestino;
  ferrov.fluxo = "FLX-12";
  ferrov.idTrem = "TR7";
  ferrov.vFrete = Currency::Parse("1500.00");
  ferrov.ferroEnv.CNPJ = "34028316000103";
  ferrov.ferroEnv.cInt = "FER2";
  ferrov.ferroEnv.IE = "110.042.490.114";
  ferrov.ferroEnv.xNome = "FERROVIA PARCEIRA SA";
  Fill(ferrov.ferroEnv.EnderFerro, "AVENIDA DOS TRILHOS", "1", 3509502, "CAMPINAS", "SP", 13015000);
  TdetVagCollectionItem& wagon = ferrov.detVag.Add();
  wagon.nVag = 1234567;
  wagon.cap = Currency::Parse("80.00");
  wagon.tpVag = "HFE";
  wagon.pesoR = Currency::Parse("75.5");
  wagon.pesoBC = Currency::Parse("76");
  wagon.lacDetVag.Add().nLacre = "LV-1";
  TcontVagCollectionItem& box = wagon.contVag.Add();
  box.nCont = "CONTV1";
  box.dPrev = At(2012, 5, 20);
  TratNFCollectionItem& nf = wagon.ratNF.Add();
  nf.serie = "2";
  nf.nDoc = "7788";
  nf.pesoRat = Currency::Parse("30");
  return cte;
}

std::unique_ptr<TCTe> PipelineCTe() {
  auto cte = BaseCTe(tcNormal, mdDutoviario, 1005);
  // Replaces the base NF-e key with an "other document" list of the pipeline type.
  cte->Rem.infNFe.Clear();
  TInfOutrosCollectionItem& other = cte->Rem.infOutros.Add();
  other.tpDoc = tdDutoviario;
  other.descOutros = "ORDEM DE BOMBEAMENTO";
  other.nDoc = "OB-1";
  other.dEmi = At(2012, 5, 8);
  other.vDocFisc = Currency::Parse("250.00");
  cte->Imp.ICMS.SituTrib = cst90;
  // 1500.00 reduced by 10% gives 1350.00, and 12% of that is 162.00. Because pRedBC and vCred are
  // non-zero, both are written.
  TCST90& icms = cte->Imp.ICMS.ICMS90;
  icms.CST = cst90;
  icms.pRedBC = Currency::Parse("10.00");
  icms.vBC = Currency::Parse("1350.00");
  icms.pICMS = Currency::Parse("12.00");
  icms.vICMS = Currency::Parse("162.00");
  icms.vCred = Currency::Parse("5.00");
  cte->duto.vTar = 0.123456;  // all six decimals reach the document
  cte->duto.dIni = At(2012, 5, 10);
  cte->duto.dFim = At(2012, 5, 31);
  return cte;
}

std::unique_ptr<TCTe> SubstituteCTe() {
  // The substitute kind keeps the road modal, with a minimal rodo group: an RNTRC without dots,
  // and Lota set to no.
  auto cte = BaseCTe(tcSubstituto, mdRodoviario, 1006);
  cte->Imp.ICMS.SituTrib = cstICMSOutraUF;
  // ICMS due to another state: 1500.00 reduced by 5% is 1425.00, and 7% of that is 99.75. The
  // written CST is the group's cst90.
  TICMSOutraUF& icms = cte->Imp.ICMS.ICMSOutraUF;
  icms.CST = cst90;
  icms.pRedBCOutraUF = Currency::Parse("5.00");
  icms.vBCOutraUF = Currency::Parse("1425.00");
  icms.pICMSOutraUF = Currency::Parse("7.00");
  icms.vICMSOutraUF = Currency::Parse("99.75");
  cte->Rodo.RNTRC = "12345678";
  cte->Rodo.dPrev = At(2012, 5, 14);
  cte->Rodo.Lota = ltNao;
  TinfCTeSub& sub = cte->infCTeSub;
  // The replaced CT-e and the complemented and annulled ones all use number 1000 from the issuer's
  // CNPJ, so all three kinds reference the same document.
  sub.chCte = KeyDigits(57, 1000, "11222333000181");
  sub.tomaICMS.refNF.CNPJ = "11444777000161";
  sub.tomaICMS.refNF.modelo = "01";
  sub.tomaICMS.refNF.serie = 1;
  sub.tomaICMS.refNF.subserie = 2;
  sub.tomaICMS.refNF.nro = 5566;
  sub.tomaICMS.refNF.valor = Currency::Parse("1500.00");
  sub.tomaICMS.refNF.dEmi = At(2012, 5, 9);
  return cte;
}

std::unique_ptr<TCTe> ComplementaryCTe() {
  auto cte = BaseCTe(tcComplemento, mdRodoviario, 1007);
  // This kind sets Imp.vTotTrib, so its table row validates against the variant schema folder that
  // has that element.
  cte->Imp.ICMS.SituTrib = cstICMSSN;
  cte->Imp.ICMS.ICMSSN.indSN = 1;
  cte->Imp.vTotTrib = Currency::Parse("210.00");
  TinfCTeCompCollectionItem& item = cte->InfCTeComp.Add();
  item.Chave = KeyDigits(57, 1000, "11222333000181");
  item.vPresComp.vTPrest = Currency::Parse("200.00");
  TcompCompCollectionItem& extra = item.vPresComp.compComp.Add();
  extra.xNome = "REENTREGA";
  extra.vComp = Currency::Parse("200.00");
  item.impComp.ICMSComp.SituTrib = cst20;
  // The complement's own ICMS: 200.00 reduced by 20% is 160.00, and 12% of that is 19.20.
  TCST20& icms = item.impComp.ICMSComp.ICMS20;
  icms.CST = cst20;
  icms.pRedBC = Currency::Parse("20.00");
  icms.vBC = Currency::Parse("160.00");
  icms.pICMS = Currency::Parse("12.00");
  icms.vICMS = Currency::Parse("19.20");
  item.impComp.vTotTrib = Currency::Parse("28.00");
  item.impComp.InfAdFisco = "COMPLEMENTO DE FRETE";
  return cte;
}

std::unique_ptr<TCTe> AnnulmentCTe() {
  auto cte = BaseCTe(tcAnulacao, mdRodoviario, 1008);
  // cst51 is written through the ICMS45 group. The annulment references its entry document by key
  // and date.
  cte->Imp.ICMS.SituTrib = cst51;
  cte->Imp.ICMS.ICMS45.CST = cst51;
  cte->InfCTeAnuEnt.chCTe = KeyDigits(57, 1000, "11222333000181");
  cte->InfCTeAnuEnt.dEmi = At(2012, 5, 12);
  return cte;
}

struct Golden {
  // One row per document kind: the golden file name, the builder of its model, and the schemas
  // that check it.
  const char* file;
  std::function<std::unique_ptr<TCTe>()> build;
  const char* schemaFolder;  // the documents that carry vTotTrib need the variant that has it
  const char* modalSchema;   // empty when the kind carries no modal group
  // Element name that ModalElement cuts out of the flat text. It must match the tag the writer
  // emits for the kind's modal.
  const char* modalTag;
};

// Eight kinds, each built on its own. The substitute kind reuses the road modal schema. The
// complementary and annulment kinds have an empty modalSchema, so modal validation is skipped for
// them.
const Golden kGoldens[] = {
    {"road.xml", RoadCTe, "cte-1.04", "cteModalRodoviario_v1.04.xsd", "rodo"},
    {"air.xml", AirCTe, "cte-1.04", "cteModalAereo_v1.04.xsd", "aereo"},
    {"waterway.xml", WaterwayCTe, "cte-1.04", "cteModalAquaviario_v1.04.xsd", "aquav"},
    {"railway.xml", RailwayCTe, "cte-1.04", "cteModalFerroviario_v1.04.xsd", "ferrov"},
    {"pipeline.xml", PipelineCTe, "cte-1.04", "cteModalDutoviario_v1.04.xsd", "duto"},
    {"substitute.xml", SubstituteCTe, "cte-1.04", "cteModalRodoviario_v1.04.xsd", "rodo"},
    {"complementary.xml", ComplementaryCTe, "cte-1.04/variant-vTotTrib", "", ""},
    {"annulment.xml", AnnulmentCTe, "cte-1.04", "", ""},
};

// The text as the system writes it by default: the golden files are indented for reading, and
// no value starts or ends with a blank, so joining the trimmed lines gives the flat form.
std::string Flattened(const std::string& indented) {
  // Each line is trimmed before joining, which removes both indentation and line breaks. For
  // example, "<a>\n  <b>1</b>\n</a>" becomes "<a><b>1</b></a>".
  std::istringstream lines(indented);
  std::string flat;
  for (std::string line; std::getline(lines, line);) flat += rtl::Trim(line);
  return flat;
}

// The modal element alone, in the layout's namespace, for its own schema.
std::string ModalElement(const std::string& xml, const std::string& tag) {
  // Uses the first opening tag and the first closing tag. When either is missing the result is
  // empty, and the test asserts against that. The bare tag without attributes also shows that the
  // element declares no namespace of its own.
  const std::size_t begin = xml.find("<" + tag + ">");
  const std::size_t end = xml.find("</" + tag + ">");
  if (begin == std::string::npos || end == std::string::npos) return "";
  // Skips "<tag>", which is tag.size() + 2 characters; for "rodo" that is 6. It keeps the body up
  // to the closing tag and re-wraps it with the layout's xmlns, because the cut-out element would
  // otherwise lose the namespace it inherits from the document.
  return "<" + tag + " xmlns=\"" + std::string(morvCTeW::CTeNamespace) + "\">" +
         xml.substr(begin + tag.size() + 2, end - begin - tag.size() - 2) + "</" + tag + ">";
}

TEST(CTeWGoldenTest, EveryDocumentKindMatchesItsGoldenFileAndTheSchemas) {
  for (const Golden& golden : kGoldens) {
    // Labels every failure inside this iteration with the kind's file name.
    SCOPED_TRACE(golden.file);
    auto cte = golden.build();
    TCTeW indented(*cte);
    // The indented text is the form stored in the golden files. Writing it must raise no alert.
    indented.Gerador.Opcoes.IdentarXML = true;
    EXPECT_TRUE(indented.GenerateXml());
    EXPECT_EQ(ctewtest::Alerts(indented), std::vector<std::string>{});
    const std::string& xml = indented.Gerador.ArquivoFormatoXML;

    const std::string path = kGoldenFolder + golden.file;
    // A missing golden file counts as empty. The comparison then fails and writes out the text,
    // which gives a first golden to review.
    const std::string expected = rtl::FileExists(path) ? rtl::ReadWholeFile(path) : std::string();
    if (xml != expected) {
      // The text written, for whoever has to judge a change of the golden file.
      const std::string actual = testing::TempDir() + golden.file;
      // Binary mode writes the bytes exactly as generated, line endings included, so the saved
      // file can be compared with the golden file byte for byte.
      std::ofstream(actual, std::ios::binary) << xml;
      ADD_FAILURE() << "differs from " << path << "; the text written is in " << actual;
    }

    // A second writer with default options must produce exactly the flattened golden text. This
    // ties both output modes to one golden file.
    TCTeW flat(*cte);
    EXPECT_TRUE(flat.GenerateXml());
    EXPECT_EQ(flat.Gerador.ArquivoFormatoXML, Flattened(xml));

    EXPECT_EQ(zemotest::SchemaErrors(flat.Gerador.ArquivoFormatoXML, std::string(golden.schemaFolder) + "/cte_v1.04.xsd"),
              std::vector<std::string>{});
    // Testing the first character of the C string skips the kinds whose modalSchema is empty.
    if (*golden.modalSchema) {
      const std::string modal = ModalElement(flat.Gerador.ArquivoFormatoXML, golden.modalTag);
      // ASSERT returns from the whole test, so a modal missing from one kind stops the check of
      // every kind after it.
      ASSERT_FALSE(modal.empty());
      EXPECT_EQ(zemotest::SchemaErrors(modal, std::string(golden.schemaFolder) + "/" + golden.modalSchema),
                std::vector<std::string>{});
    }
  }
}

}  // namespace

// Whole documents whose items cover every ICMS situation with a group of its own and every
// CSOSN, every form of IPI, PIS and COFINS and their substitution groups, ISSQN, the returned
// taxes, every detail group of a product, and every closing group; compared byte for byte with
// the expected files under tests/data/nfe/ and validated against the official schemas.
//
// The expected files are the writer's output, checked by hand when they were made. After a
// deliberate change of the output, run the tests with ZEMO_UPDATE_GOLDEN=1 to rewrite them and
// review the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/Files.h"
#include "foundation/Text1252.h"
#include "nfe/NFeW.h"
#include "tests/support/SchemaValidation.h"

using namespace kivConversao;
using namespace kivNFe;
using kivNFeW::TNFeW;

namespace {

// Builds a date with no time of day; every date of the three documents comes from it, so the
// output does not depend on the day the test runs.
TDateTime Dia(int year, int month, int day) { return rtl::EncodeDate(year, month, day); }

// Fills the header, issuer and recipient that the three documents share, after setting the layout
// version. Only model 65 gives the consumer print format and a final consumer; any other model,
// such as the 55 of RegimeNormal, gives tiRetrato and cfNao. idDest is always interstate here, and
// SimplesNacional overrides it afterwards.
void Cabecalho(TNFe& nfe, double version, int model) {
  nfe.infNFe.SetVersao(version);
  TIde& ide = nfe.Ide;
  ide.cUF = 35;
  ide.cNF = 12345678;
  ide.natOp = "VENDA DE MERCADORIA";
  ide.modelo = model;
  ide.serie = 1;
  ide.nNF = 4321;
  // The fixed date and time 14:30:05 keep the emission timestamp, and so the golden bytes, the
  // same on every run.
  ide.dEmi = Dia(2014, 3, 10) + rtl::EncodeTime(14, 30, 5, 0);
  ide.tpNF = tnSaida;
  ide.idDest = doInterestadual;
  ide.cMunFG = 3550308;
  ide.tpImp = model == 65 ? tiNFCe : tiRetrato;
  ide.tpEmis = teNormal;
  ide.tpAmb = taHomologacao;
  ide.finNFe = fnNormal;
  ide.indFinal = model == 65 ? cfConsumidorFinal : cfNao;
  ide.indPres = pcPresencial;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "pagrel 1.0";

  TEmit& emit = nfe.Emit;
  emit.CNPJCPF = "11222333000181";
  emit.xNome = "Comércio de Peças Ltda";
  emit.EnderEmit.xLgr = "Rua Augusta";
  emit.EnderEmit.nro = "700";
  emit.EnderEmit.xBairro = "Consolação";
  emit.EnderEmit.cMun = 3550308;
  emit.EnderEmit.xMun = "São Paulo";
  emit.EnderEmit.UF = "SP";
  emit.EnderEmit.CEP = 1305000;
  emit.IE = "110042490114";

  TDest& dest = nfe.Dest;
  dest.CNPJCPF = "11444777000161";
  dest.xNome = "Oficina Mecânica Ltda";
  dest.EnderDest.xLgr = "Avenida Brasil";
  dest.EnderDest.nro = "1500";
  dest.EnderDest.xBairro = "Centro";
  dest.EnderDest.cMun = 3304557;
  dest.EnderDest.xMun = "Rio de Janeiro";
  dest.EnderDest.UF = "RJ";
  dest.EnderDest.CEP = 20040002;
  dest.indIEDest = inNaoContribuinte;
}

// A goods item with its product filled and the PIS and COFINS of the rate form.
TDetCollectionItem& Item(TNFe& nfe, const std::string& code) {
  TDetCollectionItem& item = nfe.Det.Add();
  TProd& prod = item.Prod;
  // nItem is the count taken after the Add, so items are numbered 1, 2, 3… in the order Item is
  // called. RegimeNormal's fourteen ICMS items take 1 to 14 and its service item takes 15.
  prod.nItem = nfe.Det.Count();
  prod.cProd = code;
  prod.cEAN = "7891234567895";
  prod.xProd = "Produto " + code;
  prod.NCM = "84212300";
  prod.CFOP = "6102";
  prod.uCom = "UN";
  prod.qCom = 2;
  prod.vUnCom = 50;
  // vProd matches qCom times vUnCom: 2 × 50 = 100, which is also the PIS and COFINS base below.
  prod.vProd = 100;
  prod.cEANTrib = "7891234567895";
  prod.uTrib = "UN";
  prod.qTrib = 2;
  prod.vUnTrib = 50;
  TImposto& tax = item.Imposto;
  tax.vTotTrib = Currency::Parse("31.45");
  tax.PIS.CST = pis01;
  tax.PIS.vBC = 100;
  // The rate form works on the base of 100: 1.65% gives vPIS 1.65, and 7.6% gives vCOFINS 7.6.
  tax.PIS.pPIS = Currency::Parse("1.65");
  tax.PIS.vPIS = Currency::Parse("1.65");
  tax.COFINS.CST = cof01;
  tax.COFINS.vBC = 100;
  tax.COFINS.pCOFINS = Currency::Parse("7.6");
  tax.COFINS.vCOFINS = Currency::Parse("7.6");
  return item;
}

// Fills every ICMS field that any situation may use, so each CST item carries the same values and
// only the group chosen by its CST decides which of them appear. The numbers agree with each
// other: a 10% reduction turns 100 into a base of 90, and 12% of 90 is 10.8. A 40% margin on 100
// gives an ST base of 140; 18% of 140 is 25.2, and 25.2 minus the own 10.8 leaves vICMSST 14.4.
void ValoresICMS(TICMS& icms) {
  icms.orig = oeNacional;
  icms.modBC = dbiValorOperacao;
  icms.pRedBC = 10;
  icms.vBC = 90;
  icms.pICMS = 12;
  icms.vICMS = Currency::Parse("10.8");
  icms.modBCST = dbisMargemValorAgregado;
  icms.pMVAST = 40;
  icms.vBCST = 140;
  icms.pICMSST = 18;
  icms.vICMSST = Currency::Parse("14.4");
}

// The totals are set directly, not summed from the items, and the golden files hold them as
// written here. vProd 1400 is 14 items × 100. vPIS 23.1 is 14 × 1.65, and vCOFINS 106.4 is 14 ×
// 7.6. vNF 1434.4 equals 1400 + vST 14.4 + vIPI 10 + vII 10.
void Totais(TNFe& nfe) {
  TICMSTot& tot = nfe.Total.ICMSTot;
  tot.vBC = 1000;
  tot.vICMS = 120;
  tot.vICMSDeson = 5;
  tot.vBCST = 140;
  tot.vST = Currency::Parse("14.4");
  tot.vProd = 1400;
  tot.vII = 10;
  tot.vIPI = 10;
  tot.vPIS = Currency::Parse("23.1");
  tot.vCOFINS = Currency::Parse("106.4");
  tot.vNF = Currency::Parse("1434.4");
  tot.vTotTrib = Currency::Parse("440.3");
}

// Every ICMS situation with a group of its own, for an issuer of the normal regime, and every
// other detail of items and closing groups (layout 3.10, model 55).
void RegimeNormal(TNFe& nfe) {
  Cabecalho(nfe, 3.10, 55);
  // Fourteen situations in this order, so Det[0] to Det[13] follow this list: Det[5] is cst41,
  // Det[6] is cst50 and Det[12] is cstPart90. The code below reaches items by these indexes.
  const TkivCSTIcms situations[] = {cst00, cst10, cst20, cst30, cst40, cst41, cst50, cst51,
                                    cst60, cst70, cst90, cstPart10, cstPart90, cstRep41};
  for (TkivCSTIcms cst : situations) {
    TDetCollectionItem& item = Item(nfe, "C" + IcmsCstToCode(cst));
    TICMS& icms = item.Imposto.ICMS;
    ValoresICMS(icms);
    icms.CST = cst;
    // Only the two partition situations take the ST state and the share of the operation base.
    if (cst == cstPart10 || cst == cstPart90) {
      icms.UFST = "RJ";
      icms.pBCOp = 50;
    }
    // Retained ST values go only to the items of cst60 and cstRep41, and cstRep41 also takes the
    // destination pair below.
    if (cst == cst60 || cst == cstRep41) {
      icms.vBCSTRet = 50;
      icms.vICMSSTRet = 9;
    }
    if (cst == cstRep41) {
      icms.vBCSTDest = 50;
      icms.vICMSSTDest = 6;
    }
    // Deferral values for cst51: half of the operation ICMS of 12 is deferred, so vICMSDif is 6.
    if (cst == cst51) {
      icms.vICMSOp = 12;
      icms.pDif = 50;
      icms.vICMSDif = 6;
    }
    // Layout 3.10 has no vICMS in ICMS40: the relief pair stands in its place.
    if (cst == cst20 || cst == cst30 || cst == cst40 || cst == cst41 || cst == cst50 || cst == cst70 ||
        cst == cst90) {
      // Every relieved item carries 5, and the total vICMSDeson in Totais is also 5, set on its
      // own and not summed.
      icms.vICMSDeson = 5;
      icms.motDesICMS = mdiOutros;
    }
  }

  // IPI, PIS and COFINS in their forms, the substitution groups and the import tax.
  TImposto& t1 = nfe.Det[0].Imposto;
  // Det[0] takes IPI by rate (10% of 100 = 10), PISST by rate (1.65% of 100) and COFINSST by
  // quantity (2 × 0.5 = 1). Det[1] below uses the opposite forms, so both forms of each
  // substitution group are written.
  t1.IPI.CST = ipi50;
  t1.IPI.vBC = 100;
  t1.IPI.pIPI = 10;
  t1.IPI.vIPI = 10;
  t1.PISST.vBc = 100;
  t1.PISST.pPis = Currency::Parse("1.65");
  t1.PISST.vPIS = Currency::Parse("1.65");
  t1.COFINSST.qBCProd = 2;
  t1.COFINSST.vAliqProd = Currency::Parse("0.5");
  t1.COFINSST.vCOFINS = 1;
  TImposto& t2 = nfe.Det[1].Imposto;
  // Det[1] takes IPI by unit, 2 × 0.75 = 1.5, and PIS and COFINS by quantity, 2 × 0.1 = 0.2 and 2
  // × 0.4 = 0.8.
  t2.IPI.CST = ipi99;
  t2.IPI.cEnq = "101";
  t2.IPI.qUnid = 2;
  t2.IPI.vUnid = Currency::Parse("0.75");
  t2.IPI.vIPI = Currency::Parse("1.5");
  t2.PIS.CST = pis03;
  t2.PIS.qBCProd = 2;
  t2.PIS.vAliqProd = Currency::Parse("0.1");
  t2.PIS.vPIS = Currency::Parse("0.2");
  t2.COFINS.CST = cof03;
  t2.COFINS.qBCProd = 2;
  t2.COFINS.vAliqProd = Currency::Parse("0.4");
  t2.COFINS.vCOFINS = Currency::Parse("0.8");
  t2.PISST.qBCProd = 2;
  t2.PISST.vAliqProd = Currency::Parse("0.1");
  t2.PISST.vPIS = Currency::Parse("0.2");
  t2.COFINSST.vBC = 100;
  t2.COFINSST.pCOFINS = Currency::Parse("7.6");
  t2.COFINSST.vCOFINS = Currency::Parse("7.6");
  TImposto& t3 = nfe.Det[2].Imposto;
  // Only situation codes, with no values, for the forms that carry none.
  t3.IPI.CST = ipi53;
  t3.PIS.CST = pis07;
  t3.COFINS.CST = cof07;
  TImposto& t4 = nfe.Det[3].Imposto;
  t4.PIS.CST = pis99;
  t4.COFINS.CST = cof49;
  TImposto& t5 = nfe.Det[4].Imposto;
  // The base and rate are zeroed while the quantity form is filled: 3 × 0.2 = 0.6 for PIS and 3 ×
  // 0.5 = 1.5 for COFINS below.
  t5.PIS.CST = pis98;
  t5.PIS.vBC = 0;
  t5.PIS.pPIS = 0;
  t5.PIS.qBCProd = 3;
  t5.PIS.vAliqProd = Currency::Parse("0.2");
  t5.PIS.vPIS = Currency::Parse("0.6");
  t5.COFINS.CST = cof99;
  t5.COFINS.vBC = 0;
  t5.COFINS.pCOFINS = 0;
  t5.COFINS.qBCProd = 3;
  t5.COFINS.vAliqProd = Currency::Parse("0.5");
  t5.COFINS.vCOFINS = Currency::Parse("1.5");

  // Import with its declaration, the import tax and an order.
  TDetCollectionItem& imported = nfe.Det[5];
  // Det[5], the cst41 item, becomes the import: it gets CFOP 3102, an NVE code, a DI with one
  // addition, and the II group.
  imported.Prod.CFOP = "3102";
  imported.Prod.NVE.Add().NVE = "AA0001";
  imported.Prod.EXTIPI = "01";
  imported.Prod.xPed = "PED-1";
  imported.Prod.nItemPed = 1;
  TDICollectionItem& di = imported.Prod.DI.Add();
  di.nDi = "214000001239";
  di.dDi = Dia(2014, 2, 1);
  di.xLocDesemb = "Santos";
  di.UFDesemb = "SP";
  di.dDesemb = Dia(2014, 2, 3);
  di.tpViaTransp = tvMaritima;
  // A sea route is what makes AFRMM appear in 3.10; NFeWDetTest shows that an air route leaves it
  // out.
  di.vAFRMM = Currency::Parse("25.5");
  di.tpIntermedio = tiContaOrdem;
  di.CNPJ = "11444777000161";
  di.UFTerceiro = "RJ";
  di.cExportador = "EXP-1";
  TAdiCollectionItem& adi = di.adi.Add();
  adi.nAdicao = 1;
  adi.nSeqAdic = 1;
  adi.cFabricante = "FAB-1";
  adi.vDescDI = 1;
  adi.nDraw = "20140000010";
  imported.Imposto.II.vBc = 100;
  imported.Imposto.II.vDespAdu = 5;
  imported.Imposto.II.vII = 10;
  imported.Imposto.II.vIOF = 1;

  // Export, vehicle, medicines, firearm, fuel, RECOPI and an FCI number, one product each.
  TdetExportCollectionItem& exp = nfe.Det[6].Prod.detExport.Add();
  // Det[6], the cst50 item, takes an export group with its RE and referenced key, and on the same
  // product an FCI number.
  exp.nDraw = "20140000010";
  exp.nRE = "114000000001";
  exp.chNFe = "35140211222333000181550010000000991000000990";
  exp.qExport = 2;
  nfe.Det[6].Prod.nFCI = "12345678-1234-1234-1234-123456789012";
  // Det[7], the cst51 item, takes the whole vehicle group with every field filled.
  TveicProd& veic = nfe.Det[7].Prod.veicProd;
  veic.tpOP = toVendaConcessionaria;
  veic.chassi = "9BWZZZ377VT004251";
  veic.cCor = "0001";
  veic.xCor = "PRETO";
  veic.pot = "0100";
  veic.Cilin = "1600";
  veic.pesoL = "1000";
  veic.pesoB = "1200";
  veic.nSerie = "S12345";
  veic.tpComb = "16";
  veic.nMotor = "M12345";
  veic.CMT = "0001.5000";
  veic.dist = "2500";
  veic.anoMod = 2014;
  veic.anoFab = 2013;
  veic.tpPint = "S";
  veic.tpVeic = 6;
  veic.espVeic = 1;
  veic.VIN = "N";
  veic.condVeic = cvAcabado;
  veic.cMod = "123456";
  veic.cCorDENATRAN = "02";
  veic.lota = 5;
  veic.tpRest = 0;
  // Det[8] through Det[11] carry the medicine, firearm, fuel and RECOPI details, one on each
  // product.
  TmedCollectionItem& med = nfe.Det[8].Prod.med.Add();
  med.nLote = "L-77";
  med.qLote = 10;
  med.dFab = Dia(2014, 1, 2);
  med.dVal = Dia(2016, 1, 2);
  med.vPMC = Currency::Parse("9.99");
  TarmaCollectionItem& arma = nfe.Det[9].Prod.arma.Add();
  arma.tpArma = taUsoPermitido;
  arma.nSerie = "A-1";
  arma.nCano = "C-1";
  arma.descr = "Carabina";
  TComb& comb = nfe.Det[10].Prod.comb;
  comb.cProdANP = 210203001;
  comb.pMixGN = Currency::Parse("12.5");
  comb.CODIF = "123456789";
  comb.qTemp = Currency::Parse("100.25");
  comb.UFcons = "RJ";
  // CIDE by quantity: 100 × 0.1 = 10.
  comb.CIDE.qBCProd = 100;
  comb.CIDE.vAliqProd = Currency::Parse("0.1");
  comb.CIDE.vCIDE = 10;
  nfe.Det[11].Prod.nRECOPI = "20140000000000000183";

  // A returned item and a service item.
  nfe.Det[12].pDevol = 100;
  // Det[12], the cstPart90 item, is the returned one; its impostoDevol group follows its own
  // imposto.
  nfe.Det[12].vIPIDevol = 1;
  nfe.Det[12].infAdProd = "Devolução parcial";
  // The fifteenth item. In 3.10 a filled cListServ makes it a service, so ISSQN replaces the ICMS
  // and II groups while IPI stays, as NFeWDetTest shows.
  TDetCollectionItem& service = Item(nfe, "SERV");
  service.Prod.NCM = "00";
  service.Prod.CFOP = "6933";
  TISSQN& iss = service.Imposto.ISSQN;
  iss.vBC = 100;
  iss.vAliq = 5;
  iss.vISSQN = 5;
  iss.cMunFG = 3550308;
  iss.cListServ = "14.01";
  iss.vDeducao = 1;
  iss.vOutro = 1;
  iss.vDescIncond = 1;
  iss.vDescCond = 1;
  iss.vISSRet = 1;
  iss.indISS = iiExigivel;
  iss.cServico = "1401";
  iss.cMun = 3550308;
  iss.cPais = 1058;
  iss.nProcesso = "P-1";
  iss.indIncentivo = iiNao;
  service.Imposto.IPI.CST = ipi53;
  service.Imposto.IPI.cEnq = "999";

  Totais(nfe);
  // The service totals match the one service item: a base of 100 at 5 gives 5.
  TISSQNtot& issTot = nfe.Total.ISSQNtot;
  issTot.vServ = 100;
  issTot.vBC = 100;
  issTot.vISS = 5;
  issTot.dCompet = Dia(2014, 3, 10);
  issTot.vISSRet = 1;
  issTot.cRegTrib = RTISSMEEPP;
  // Retained federal taxes, written in their own closing group.
  TretTrib& ret = nfe.Total.retTrib;
  ret.vRetPIS = 1;
  ret.vRetCOFINS = 2;
  ret.vRetCSLL = 3;
  ret.vBCIRRF = 100;
  ret.vIRRF = 4;
  ret.vBCRetPrev = 100;
  ret.vRetPrev = 5;

  TTransp& transp = nfe.Transp;
  transp.modFrete = mfContaTerceiros;
  transp.Transporta.CNPJCPF = "11444777000161";
  transp.Transporta.xNome = "Transportes Ltda";
  transp.Transporta.IE = "ISENTO";
  transp.Transporta.xEnder = "Rua A, 1";
  transp.Transporta.xMun = "Campinas";
  transp.Transporta.UF = "SP";
  transp.retTransp.vServ = 100;
  transp.retTransp.vBCRet = 100;
  transp.retTransp.pICMSRet = 12;
  transp.retTransp.vICMSRet = 12;
  transp.retTransp.CFOP = "5353";
  transp.retTransp.cMunFG = 3550308;
  transp.veicTransp.placa = "ABC1234";
  transp.veicTransp.UF = "SP";
  transp.veicTransp.RNTC = "12345678";
  // One trailer and one volume with a seal, so each repeated transport group appears once.
  TreboqueCollectionItem& trailer = transp.Reboque.Add();
  trailer.placa = "XYZ9876";
  trailer.UF = "MG";
  trailer.RNTC = "87654321";
  TVolCollectionItem& vol = transp.Vol.Add();
  vol.qVol = 3;
  vol.esp = "CAIXA";
  vol.marca = "ACME";
  vol.nVol = "1-3";
  vol.pesoL = Currency::Parse("10.5");
  vol.pesoB = 11;
  vol.Lacres.Add().nLacre = "L1";

  nfe.Cobr.Fat.nFat = "F-4321";
  // The invoice and its single instalment all equal vNF 1434.4.
  nfe.Cobr.Fat.vOrig = Currency::Parse("1434.4");
  nfe.Cobr.Fat.vLiq = Currency::Parse("1434.4");
  TDupCollectionItem& dup = nfe.Cobr.Dup.Add();
  dup.nDup = "001";
  dup.dVenc = Dia(2014, 4, 10);
  dup.vDup = Currency::Parse("1434.4");

  nfe.InfAdic.infAdFisco = "Regime especial 123";
  nfe.InfAdic.infCpl = "Entrega em horário comercial";
  TobsContCollectionItem& cont = nfe.InfAdic.obsCont.Add();
  // The ampersand tests escaping: a raw & would make the output malformed, and the schema test
  // would fail.
  cont.xCampo = "Pedido & Cia";
  cont.xTexto = "PED-1";
  TobsFiscoCollectionItem& fisco = nfe.InfAdic.obsFisco.Add();
  fisco.xCampo = "Regime";
  fisco.xTexto = "Especial";
  TprocRefCollectionItem& proc = nfe.InfAdic.procRef.Add();
  proc.nProc = "PROC-1";
  proc.indProc = ipSEFAZ;

  // Export, purchase and sugar-cane groups. The cane figures agree: one daily supply of 10.5 is
  // the month total, 10.5 + 100 = 110.5 is the grand total, and 100 − 5 = 95 is the net.
  nfe.exporta.UFSaidaPais = "SP";
  nfe.exporta.xLocExporta = "Porto de Santos";
  nfe.exporta.xLocDespacho = "Santos";
  nfe.compra.xNEmp = "EMP-1";
  nfe.compra.xPed = "PED-1";
  nfe.compra.xCont = "CONT-1";
  nfe.cana.safra = "2013/2014";
  nfe.cana.ref = "03/2014";
  TForDiaCollectionItem& day = nfe.cana.fordia.Add();
  day.dia = 1;
  day.qtde = Currency::Parse("10.5");
  nfe.cana.qTotMes = 10.5;
  nfe.cana.qTotAnt = 100;
  nfe.cana.qTotGer = 110.5;
  TDeducCollectionItem& deduc = nfe.cana.deduc.Add();
  deduc.xDed = "Taxa";
  deduc.vDed = 5;
  nfe.cana.vFor = 100;
  nfe.cana.vTotDed = 5;
  nfe.cana.vLiqFor = 95;
}

// Every CSOSN, for an issuer of the simple regime, on a consumer NF-e with its payments
// (layout 3.10, model 65).
void SimplesNacional(TNFe& nfe) {
  // Model 65 makes Cabecalho choose the consumer print format and a final consumer. The issuer
  // regime is set to the simple one, so items carry a CSOSN rather than a CST.
  Cabecalho(nfe, 3.10, 65);
  nfe.Emit.CRT = crtSimplesNacional;
  // Ten codes give ten items, each coded "S" plus its code and given the internal CFOP 5102.
  const TkivCSOSNIcms situations[] = {csosn101, csosn102, csosn103, csosn201, csosn202,
                                      csosn203, csosn300, csosn400, csosn500, csosn900};
  for (TkivCSOSNIcms csosn : situations) {
    TDetCollectionItem& item = Item(nfe, "S" + CsosnToCode(csosn));
    item.Prod.CFOP = "5102";
    TICMS& icms = item.Imposto.ICMS;
    ValoresICMS(icms);
    icms.CSOSN = csosn;
    // The same credit and retained values go to every CSOSN item, and only each code's group
    // decides which appear.
    icms.pCredSN = Currency::Parse("2.56");
    icms.vCredICMSSN = Currency::Parse("2.56");
    icms.vBCSTRet = 50;
    icms.vICMSSTRet = 9;
    item.Imposto.PIS.CST = pis49;
    item.Imposto.COFINS.CST = cof49;
  }
  // Set after the loop to replace Cabecalho's interstate value, which suits the internal CFOP of
  // the items.
  nfe.Ide.idDest = doInterna;
  Totais(nfe);
  // There is no relief in this document, so the total from Totais is zeroed.
  nfe.Total.ICMSTot.vICMSDeson = 0;
  nfe.Transp.modFrete = mfSemFrete;
  nfe.Transp.vagao = "VAGAO-7";
  // The two payments add up to vNF: 400 + 1034.4 = 1434.4. The card payment also carries the card
  // group with its CNPJ, brand and authorization.
  TpagCollectionItem& cash = nfe.pag.Add();
  cash.tPag = fpDinheiro;
  cash.vPag = 400;
  TpagCollectionItem& card = nfe.pag.Add();
  card.tPag = fpCartaoCredito;
  card.vPag = Currency::Parse("1034.4");
  card.CNPJ = "11222333000181";
  card.tBand = bcVisa;
  card.cAut = "AUT-99";
}

// Layout 2.00: the same kinds of items with the fields of that layout.
void Versao200(TNFe& nfe) {
  // Eleven situations of layout 2.00, each with retained ST values, and then a twelfth item for
  // the service.
  Cabecalho(nfe, 2.00, 55);
  const TkivCSTIcms situations[] = {cst00, cst10, cst20, cst30, cst40, cst51, cst60, cst70, cst90, cstPart10,
                                    cstRep41};
  for (TkivCSTIcms cst : situations) {
    TDetCollectionItem& item = Item(nfe, "C" + IcmsCstToCode(cst));
    TICMS& icms = item.Imposto.ICMS;
    ValoresICMS(icms);
    icms.CST = cst;
    icms.vBCSTRet = 50;
    icms.vICMSSTRet = 9;
    if (cst == cstPart10) {
      icms.UFST = "RJ";
      icms.pBCOp = 50;
    }
  }
  // Det[0] takes IPI by rate (10% of 100), and Det[1] takes non-taxed codes for IPI, PIS and
  // COFINS.
  nfe.Det[0].Imposto.IPI.CST = ipi00;
  nfe.Det[0].Imposto.IPI.vBC = 100;
  nfe.Det[0].Imposto.IPI.pIPI = 10;
  nfe.Det[0].Imposto.IPI.vIPI = 10;
  nfe.Det[1].Imposto.IPI.CST = ipi52;
  nfe.Det[1].Imposto.PIS.CST = pis04;
  nfe.Det[1].Imposto.COFINS.CST = cof04;
  // A DI without the route, intermediary and AFRMM fields, which 2.00 does not write.
  TDICollectionItem& di = nfe.Det[2].Prod.DI.Add();
  nfe.Det[2].Prod.CFOP = "3102";
  di.nDi = "214000001239";
  di.dDi = Dia(2014, 2, 1);
  di.xLocDesemb = "Santos";
  di.UFDesemb = "SP";
  di.dDesemb = Dia(2014, 2, 3);
  di.cExportador = "EXP-1";
  TAdiCollectionItem& adi = di.adi.Add();
  adi.nAdicao = 1;
  adi.nSeqAdic = 1;
  adi.cFabricante = "FAB-1";
  // Only the ANP code and the consuming state; a 2.00 comb writes just these two.
  TComb& comb = nfe.Det[3].Prod.comb;
  comb.cProdANP = 210203001;
  comb.UFcons = "SP";

  // In 2.00 the service is marked by cSitTrib, and cListServ has no dot.
  TDetCollectionItem& service = Item(nfe, "SERV");
  service.Prod.CFOP = "6933";
  TISSQN& iss = service.Imposto.ISSQN;
  iss.vBC = 100;
  iss.vAliq = 5;
  iss.vISSQN = 5;
  iss.cMunFG = 3550308;
  iss.cListServ = "1401";
  iss.cSitTrib = ISSQNcSitTribNORMAL;

  Totais(nfe);
  nfe.Total.ISSQNtot.vServ = 100;
  nfe.Total.ISSQNtot.vISS = 5;
  nfe.Transp.modFrete = mfContaEmitente;
  nfe.Transp.Vol.Add().qVol = 1;
  nfe.Cobr.Dup.Add().vDup = 100;
  nfe.InfAdic.infCpl = "Documento de teste";
  nfe.exporta.UFembarq = "SP";
  nfe.exporta.xLocEmbarq = "Porto de Santos";
}

// One golden document: its expected file, the function that fills it, and the schema of its layout
// version.
struct GoldenRow {
  const char* file;  // under tests/data/nfe/
  std::function<void(TNFe&)> fill;
  const char* schema;  // under schemas/
};

const GoldenRow kRows[] = {
    {"nfe-310-corpo-regime-normal.xml", RegimeNormal, "nfe-3.10/nfe_v3.10.xsd"},
    {"nfe-310-corpo-simples-nacional.xml", SimplesNacional, "nfe-3.10/nfe_v3.10.xsd"},
    {"nfe-200-corpo.xml", Versao200, "nfe-2.00/nfe_v2.00.xsd"},
};

// The clock source for Write; the checks of numbers that carry a year read this date.
TDateTime Em2014() { return Dia(2014, 3, 10); }

// Fills a fresh document under the fixed clock and adds the signature values. It writes the XML
// and returns it, with each alert appended to alerts as one line. Both tests call it, so each
// builds its own document.
std::string Write(const GoldenRow& row, std::string& alerts) {
  rtl::ScopedClock clock(Em2014);
  TNFe nfe;
  row.fill(nfe);
  // The schemas require the signature; its values need only have their form.
  nfe.signature.DigestValue = "n3hZ0RvBqH1ZtYi1y0bm+0k3Bn8=";
  nfe.signature.SignatureValue = "c2lnbmF0dXJlIG9mIHRoZSBzYW1wbGUgZG9jdW1lbnQ=";
  nfe.signature.X509Certificate = "Y2VydGlmaWNhdGUgb2YgdGhlIHNhbXBsZSBpc3N1ZXI=";
  // The writer is built over the document only after it is complete, and GenerateXml fills
  // Gerador's text and alert list.
  TNFeW writer(nfe);
  writer.GenerateXml();
  for (int i = 0; i < writer.Gerador.ListaDeAlertas.Count(); ++i) alerts += writer.Gerador.ListaDeAlertas[i] + "\n";
  return writer.Gerador.ArquivoFormatoXML;
}

// Only the exact value "1" rewrites the files; any other value, or none, leaves them untouched.
bool UpdateGolden() {
  const char* update = std::getenv("ZEMO_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

TEST(NFeWCorpoGoldenTest, DocumentsAreWrittenExactlyWithoutAlerts) {
  for (const GoldenRow& row : kRows) {
    SCOPED_TRACE(row.file);
    std::string alerts;
    const std::string xml = Write(row, alerts);
    // The expected output has no alerts at all, so any new alert fails the row even when the XML
    // is unchanged.
    EXPECT_EQ(alerts, "");
    const std::string path = std::string(ZEMO_TEST_DATA) + "/nfe/" + row.file;
    // The expected files are UTF-8; the writer's text is Windows-1252.
    if (UpdateGolden()) rtl::WriteWholeFile(path, text1252::ToUtf8(xml));
    // After an update the file just written is read back, so this run checks that the text
    // survives the trip to UTF-8 and back.
    ASSERT_TRUE(rtl::FileExists(path)) << path;
    // FromUtf8 gives no value when the file is not valid UTF-8, and the assertion below stops the
    // row in that case.
    const std::optional<std::string> expected = text1252::FromUtf8(rtl::ReadWholeFile(path));
    ASSERT_TRUE(expected.has_value()) << path << " is not UTF-8";
    EXPECT_EQ(xml, *expected);
  }
}

TEST(NFeWCorpoGoldenTest, DocumentsAreValidAgainstTheOfficialSchemas) {
  for (const GoldenRow& row : kRows) {
    SCOPED_TRACE(row.file);
    std::string alerts;
    // Alerts are ignored here and only schema errors count; an empty list means the document is
    // valid.
    EXPECT_EQ(zemotest::SchemaErrors(Write(row, alerts), row.schema), std::vector<std::string>());
  }
}

}  // namespace

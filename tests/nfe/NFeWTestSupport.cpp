/*
 * Builds the sample NF-e documents that the writer tests start from. FillSample fills a whole
 * document of one version directly through its public fields, with amounts that agree with each
 * other. Each other function changes or adds one part of a document FillSample has already filled:
 * references, a CPF issuer, a foreign recipient, the pick-up, delivery and avulsa groups, or the
 * protocol. Authorise copies its key from infNFe.ID as it stands when called, so any Id must be
 * set before it.
 */
#include "tests/nfe/NFeWTestSupport.h"

#include "foundation/DateTime.h"

using namespace kivConversao;
using namespace kivNFe;

namespace nfewtest {

// Adding the encoded time to the encoded date gives one timestamp, the same way dSaiEnt is built
// below. Authorise reuses this value as the receipt time, so emission and receipt are equal.
TDateTime SampleEmissionDate() { return rtl::EncodeDate(2014, 3, 10) + rtl::EncodeTime(14, 30, 5, 0); }

// The version is set before anything else, then each group is assigned field by field, with
// amounts chosen so that item, taxes and totals agree.
void FillSample(TNFe& nfe, double version) {
  nfe.infNFe.SetVersao(version);
  TIde& ide = nfe.Ide;
  ide.cUF = 35;
  ide.cNF = 12345678;
  ide.natOp = "VENDA DE MERCADORIA";
  ide.indPag = ipVista;
  ide.modelo = 55;
  ide.serie = 1;
  ide.nNF = 1234;
  ide.dEmi = SampleEmissionDate();
  ide.dSaiEnt = rtl::EncodeDate(2014, 3, 11) + rtl::EncodeTime(8, 0, 0, 0);
  // hSaiEnt repeats only the time part of dSaiEnt, so both the combined value and the separate
  // time are filled.
  ide.hSaiEnt = rtl::EncodeTime(8, 0, 0, 0);
  ide.tpNF = tnSaida;
  ide.idDest = doInterestadual;
  ide.cMunFG = 3550308;
  ide.tpImp = tiRetrato;
  ide.tpEmis = teNormal;
  ide.tpAmb = taHomologacao;
  ide.finNFe = fnNormal;
  ide.indFinal = cfNao;
  ide.indPres = pcPresencial;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "pagrel 1.0";

  TEmit& emit = nfe.Emit;
  // The issuer's CNPJ and IE carry punctuation while the recipient's CNPJ is bare digits, so the
  // writer sees both forms.
  emit.CNPJCPF = "11.222.333/0001-81";
  emit.xNome = "Comércio de Peças Ltda";
  emit.xFant = "Peças & Cia";
  emit.EnderEmit.xLgr = "Rua Augusta";
  emit.EnderEmit.nro = "7";
  emit.EnderEmit.xCpl = "Sala 2";
  emit.EnderEmit.xBairro = "Consolação";
  emit.EnderEmit.cMun = 3550308;
  emit.EnderEmit.xMun = "São Paulo";
  emit.EnderEmit.UF = "SP";
  emit.EnderEmit.CEP = 1305000;
  emit.EnderEmit.cPais = 1058;
  emit.EnderEmit.xPais = "BRASIL";
  emit.EnderEmit.fone = "(11) 3333-4444";
  emit.IE = "110.042.490.114";
  emit.CRT = crtRegimeNormal;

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
  dest.EnderDest.cPais = 1058;
  dest.EnderDest.xPais = "BRASIL";
  dest.EnderDest.fone = "2122223333";
  dest.indIEDest = inNaoContribuinte;
  dest.Email = "compras@oficina.com.br";

  TDetCollectionItem& item = nfe.Det.Add();
  TProd& prod = item.Prod;
  prod.nItem = 1;
  prod.cProd = "P-100";
  prod.xProd = "Filtro de óleo";
  prod.NCM = "84212300";
  prod.CFOP = "6.102";
  prod.uCom = "UN";
  // qCom × vUnCom = 2 × 50 = 100, which is the vProd set next; the taxable quantity and price
  // repeat the commercial ones.
  prod.qCom = 2;
  prod.vUnCom = 50;
  prod.vProd = 100;
  prod.uTrib = "UN";
  prod.qTrib = 2;
  prod.vUnTrib = 50;
  prod.IndTot = itSomaTotalNFe;
  TImposto& tax = item.Imposto;
  tax.ICMS.orig = oeNacional;
  tax.ICMS.CST = cst00;
  tax.ICMS.modBC = dbiValorOperacao;
  // Each tax is base × rate / 100: ICMS 100 × 12 / 100 = 12, PIS 100 × 1.65 / 100 = 1.65 and
  // COFINS 100 × 7.6 / 100 = 7.6. The fractional amounts are parsed from text.
  tax.ICMS.vBC = 100;
  tax.ICMS.pICMS = 12;
  tax.ICMS.vICMS = 12;
  tax.PIS.CST = pis01;
  tax.PIS.vBC = 100;
  tax.PIS.pPIS = Currency::Parse("1.65");
  tax.PIS.vPIS = Currency::Parse("1.65");
  tax.COFINS.CST = cof01;
  tax.COFINS.vBC = 100;
  tax.COFINS.pCOFINS = Currency::Parse("7.6");
  tax.COFINS.vCOFINS = Currency::Parse("7.6");
  tax.IPI.CST = ipi53;
  tax.IPI.cEnq = "999";

  // The totals repeat the single item's figures; vNF equals vProd at 100, with none of the taxes
  // added on top.
  TICMSTot& total = nfe.Total.ICMSTot;
  total.vBC = 100;
  total.vICMS = 12;
  total.vProd = 100;
  total.vPIS = Currency::Parse("1.65");
  total.vCOFINS = Currency::Parse("7.6");
  total.vNF = 100;
  nfe.Transp.modFrete = mfSemFrete;
}

// Adds five references, one of each kind, in a fixed order; each returned reference is filled
// completely before the next Add.
void AddReferences(TNFe& nfe) {
  TNFrefCollectionItem& key = nfe.Ide.NFref.Add();
  key.refNFe = "NFe35140211222333000181550010000000991000000990";
  TNFrefCollectionItem& paper = nfe.Ide.NFref.Add();
  paper.RefNF.cUF = 35;
  paper.RefNF.AAMM = "1402";
  paper.RefNF.CNPJ = "11222333000181";
  paper.RefNF.modelo = 1;
  paper.RefNF.serie = 2;
  paper.RefNF.nNF = 4567;
  TNFrefCollectionItem& producer = nfe.Ide.NFref.Add();
  producer.RefNFP.cUF = 31;
  producer.RefNFP.AAMM = "1401";
  producer.RefNFP.CNPJCPF = "111.444.777-35";
  producer.RefNFP.IE = "ISENTO";
  producer.RefNFP.modelo = "04";
  producer.RefNFP.serie = 0;
  producer.RefNFP.nNF = 88;
  TNFrefCollectionItem& cte = nfe.Ide.NFref.Add();
  cte.refCTe = "35140211222333000181570010000000771000000779";
  TNFrefCollectionItem& ecf = nfe.Ide.NFref.Add();
  ecf.RefECF.modelo = ECFModRef2D;
  ecf.RefECF.nECF = "12";
  ecf.RefECF.nCOO = "3456";
}

// Changes only the identity fields; the address and CRT from FillSample stay, and xFant is
// emptied.
void MakeCpfIssuer(TNFe& nfe) {
  nfe.Emit.CNPJCPF = "111.444.777-35";
  nfe.Emit.xNome = "José da Silva";
  nfe.Emit.xFant.clear();
  nfe.Emit.IE = "114814878119";
}

// Replaces the CNPJ with a foreign id, zeroes cMun and CEP, and blanks UF, phone, IE and Email. It
// then switches idDest to doExterior so the head agrees with the recipient.
void MakeForeignRecipient(TNFe& nfe) {
  TDest& dest = nfe.Dest;
  dest.CNPJCPF.clear();
  dest.idEstrangeiro = "CN-9876543";
  dest.xNome = "Shanghai Auto Parts Co";
  dest.EnderDest.xLgr = "Nanjing Road";
  dest.EnderDest.nro = "88";
  dest.EnderDest.xBairro = "Huangpu";
  dest.EnderDest.cMun = 0;
  dest.EnderDest.xMun = "Shanghai";
  dest.EnderDest.UF = "";
  dest.EnderDest.CEP = 0;
  dest.EnderDest.cPais = 1600;
  dest.EnderDest.xPais = "CHINA";
  dest.EnderDest.fone.clear();
  dest.indIEDest = inNaoContribuinte;
  dest.IE.clear();
  nfe.Ide.idDest = doExterior;
  nfe.Dest.Email.clear();
}

void AddPlacesAndAvulsa(TNFe& nfe) {
  TRetirada& pickUp = nfe.Retirada;
  pickUp.CNPJCPF = "11222333000181";
  pickUp.xLgr = "Rua do Depósito";
  pickUp.nro = "12";
  pickUp.xBairro = "Brás";
  pickUp.cMun = 3550308;
  pickUp.xMun = "São Paulo";
  pickUp.UF = "SP";
  TEntrega& delivery = nfe.Entrega;
  delivery.CNPJCPF = "52998224725";
  delivery.xLgr = "Rua da Entrega";
  delivery.nro = "S/N";
  delivery.xCpl = "Fundos";
  delivery.xBairro = "Centro";
  delivery.cMun = 3304557;
  delivery.xMun = "Rio de Janeiro";
  delivery.UF = "RJ";
  TAvulsa& avulsa = nfe.Avulsa;
  avulsa.CNPJ = "60701190000104";
  avulsa.xOrgao = "Secretaria da Fazenda";
  avulsa.matr = "12345";
  avulsa.xAgente = "Maria Souza";
  avulsa.fone = "11 5555-6666";
  avulsa.UF = "SP";
  avulsa.nDAR = "998877";
  avulsa.dEmi = rtl::EncodeDate(2014, 3, 9);
  avulsa.vDAR = Currency::Parse("12.5");
  avulsa.repEmi = "DRT-1";
  avulsa.dPag = rtl::EncodeDate(2014, 3, 10);
}

void Authorise(TNFe& nfe) {
  kivProcNFe::TProcNFe& prot = nfe.procNFe;
  prot.tpAmb = taHomologacao;
  prot.verAplic = "SP_NFE_PL_008f";
  // The key is the ID without its first three characters, so a 47-character ID gives a
  // 44-character key. An ID of three characters or fewer, empty included, is copied whole.
  prot.chNFe = nfe.infNFe.ID.size() > 3 ? nfe.infNFe.ID.substr(3) : nfe.infNFe.ID;
  prot.dhRecbto = SampleEmissionDate();
  prot.nProt = "135140000123456";
  prot.digVal = "fR3kVw7JqvK0YcYc6Gq5y6mQx0o=";
  prot.cStat = 100;
  prot.xMotivo = "Autorizado o uso da NF-e";
}

}  // namespace nfewtest

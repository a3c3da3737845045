// Cost of writing an NF-e by its number of items, from 10 to the layout's 990: each item has its
// product, ICMS, IPI, PIS and COFINS, and the cost must grow in proportion to the items.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/DateTime.h"
#include "nfe/NFe.h"
#include "nfe/NFeW.h"

namespace {

using namespace kivConversao;
using namespace kivNFe;

// Every item is the same sale of 2 units at 50, so vProd is 100 and the taxes are worked from a
// base of 100: ICMS at 12% gives 12, IPI at 10% gives 10. The totals follow the item count, so 990
// items give vProd and vNF of 99,000.
void FillDocument(TNFe& nfe, int items) {
  nfe.infNFe.SetVersao(3.10);
  nfe.Ide.cUF = 35;
  nfe.Ide.cNF = 12345678;
  nfe.Ide.natOp = "VENDA DE MERCADORIA";
  nfe.Ide.modelo = 55;
  nfe.Ide.serie = 1;
  nfe.Ide.nNF = 1;
  nfe.Ide.dEmi = rtl::EncodeDate(2014, 3, 10);
  nfe.Ide.cMunFG = 3550308;
  nfe.Ide.verProc = "bench";
  nfe.Emit.CNPJCPF = "11222333000181";
  nfe.Emit.xNome = "Comércio de Peças Ltda";
  nfe.Emit.EnderEmit.xLgr = "Rua Augusta";
  nfe.Emit.EnderEmit.xBairro = "Consolação";
  nfe.Emit.EnderEmit.cMun = 3550308;
  nfe.Emit.EnderEmit.xMun = "São Paulo";
  nfe.Emit.EnderEmit.UF = "SP";
  nfe.Emit.IE = "110042490114";
  nfe.Dest.CNPJCPF = "11444777000161";
  nfe.Dest.xNome = "Oficina Mecânica Ltda";
  for (int i = 0; i < items; ++i) {
    TDetCollectionItem& item = nfe.Det.Add();
    TProd& prod = item.Prod;
    prod.nItem = i + 1;
    prod.cProd = "P-" + std::to_string(i + 1);
    prod.xProd = "Filtro de óleo número " + std::to_string(i + 1);
    prod.NCM = "84212300";
    prod.CFOP = "6102";
    prod.uCom = "UN";
    prod.qCom = 2;
    prod.vUnCom = 50;
    prod.vProd = 100;
    prod.uTrib = "UN";
    prod.qTrib = 2;
    prod.vUnTrib = 50;
    TImposto& tax = item.Imposto;
    tax.ICMS.CST = cst00;
    tax.ICMS.vBC = 100;
    tax.ICMS.pICMS = 12;
    tax.ICMS.vICMS = 12;
    tax.IPI.CST = ipi50;
    tax.IPI.vBC = 100;
    tax.IPI.pIPI = 10;
    tax.IPI.vIPI = 10;
    tax.PIS.vBC = 100;
    // PIS at 1.65% and COFINS at 7.6% of the base of 100 give values equal to their rates, so each
    // rate and its value are parsed from the same text.
    tax.PIS.pPIS = Currency::Parse("1.65");
    tax.PIS.vPIS = Currency::Parse("1.65");
    tax.COFINS.vBC = 100;
    tax.COFINS.pCOFINS = Currency::Parse("7.6");
    tax.COFINS.vCOFINS = Currency::Parse("7.6");
  }
  nfe.Total.ICMSTot.vProd = Currency(100) * items;
  nfe.Total.ICMSTot.vNF = Currency(100) * items;
}

// The document is filled once, outside the timing. Each iteration builds a fresh writer over it,
// so every iteration generates the whole XML from the start.
void BM_NFeWByItems(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  TNFe nfe;
  FillDocument(nfe, items);
  std::size_t bytes = 0;
  for (auto _ : state) {
    kivNFeW::TNFeW writer(nfe);
    writer.GenerateXml();
    bytes = writer.Gerador.ArquivoFormatoXML.size();
    benchmark::DoNotOptimize(bytes);
  }
  // The size of the last output is reported beside the time, and the item count is the N that
  // Complexity() fits the times against.
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetComplexityN(items);
}

BENCHMARK(BM_NFeWByItems)->Arg(10)->Arg(30)->Arg(100)->Arg(330)->Arg(990)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

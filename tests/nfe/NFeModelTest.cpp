/*
 * Pins down the NF-e document model: the layout version and its attribute text, the dot-decimal
 * mask formatter FormatFloatDot, a new document's defaults, and scalar fields starting at zero. It
 * also covers index checking and reference stability of the collections, deep copying when a
 * collection is assigned, and the vehicle fuel-code description. Most tests walk a table of rows
 * and label each one with SCOPED_TRACE, so a failure names its row. The garbage-storage tests
 * build objects with placement new over filled bytes, which exposes members that have no
 * initialiser of their own.
 */
#include "nfe/NFe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "foundation/Exceptions.h"

using namespace kivNFe;
using namespace kivConversao;

namespace {

// ---------------------------------------------------------------------------------------------
// Layout version and its attribute text
// ---------------------------------------------------------------------------------------------

struct VersionRow {
  const char* name;
  bool set;       // false: a new document, the version never assigned
  // Passed to SetVersao only when set is true; otherwise the document keeps whatever a new TInfNFe
  // holds.
  double stored;
  // What Versao() must return: 2.00 whenever the stored value is zero, negative or NaN, else the
  // stored value itself, however small.
  double read;
  // VersaoStr() shows the read value with two decimals, so 0.001 prints as 0.00 and 10 as 10.00.
  const char* attribute;
};

const VersionRow kVersionRows[] = {
    {"new document", false, 0, 2.00, "versao=\"2.00\""},
    {"zero", true, 0, 2.00, "versao=\"2.00\""},
    {"3.1", true, 3.1, 3.1, "versao=\"3.10\""},
    {"negative", true, -1, 2.00, "versao=\"2.00\""},
    {"whole 2", true, 2, 2, "versao=\"2.00\""},
    {"whole 10", true, 10, 10, "versao=\"10.00\""},
    {"1.10", true, 1.10, 1.10, "versao=\"1.10\""},
    {"3.00", true, 3.0, 3.0, "versao=\"3.00\""},
    {"tiny positive", true, 0.001, 0.001, "versao=\"0.00\""},
    {"not a number", true, std::numeric_limits<double>::quiet_NaN(), 2.00, "versao=\"2.00\""},
};

TEST(NFeModelTest, VersionReadsTwoWhileNotPositive) {
  for (const auto& row : kVersionRows) {
    SCOPED_TRACE(row.name);
    // A fresh document per row keeps one row's SetVersao from reaching the next.
    TNFe nfe;
    if (row.set) nfe.infNFe.SetVersao(row.stored);
    EXPECT_EQ(nfe.infNFe.Versao(), row.read);
    EXPECT_EQ(nfe.infNFe.VersaoStr(), row.attribute);
  }
}

TEST(NFeModelTest, VersionCanBeResetToTheDefault) {
  TInfNFe inf;
  inf.SetVersao(3.1);
  // A later non-positive value undoes an earlier 3.1, so falling back to 2.00 is not only for a
  // version that was never set.
  inf.SetVersao(-1);
  EXPECT_EQ(inf.Versao(), 2.00);
  EXPECT_EQ(inf.VersaoStr(), "versao=\"2.00\"");
}

struct FormatRow {
  // Mask characters as the rows show them: 0 forces a digit ("000" turns 7 into "007"), # or a
  // trailing decimal # shows a digit only when needed, a comma groups thousands, and other text
  // such as "v=" is copied.
  const char* mask;
  double value;
  // Expected output, always with a dot between integer and decimals and a comma between thousand
  // groups.
  const char* text;
};

// Worked cases: under "#,##0.00", 999.999 rounds to 1000.00 before grouping and prints "1,000.00";
// under "#0.0#", 2.5 drops the unneeded second decimal while 2.25 keeps it; "#" with 0.4 rounds to
// zero and prints nothing.
const FormatRow kFormatRows[] = {
    {"#0.00", 0.0, "0.00"},
    {"#0.00", -0.0, "0.00"},
    {"#0.00", 0.125, "0.13"},            // half away from zero, not to even
    {"#0.00", -0.125, "-0.13"},
    {"#0.00", -0.004, "0.00"},           // nothing left to sign
    {"#0.00", 9.999, "10.00"},           // carry into a new integer digit
    {"#0.00", 0.1 + 0.2, "0.30"},
    {"#0.00", 2.675, "2.68"},            // binary 2.67499... rounds as written
    {"#0.00", 1e-20, "0.00"},
    {"#0.00", 123456789012.34, "123456789012.34"},
    {"#,##0.00", 1234567.891, "1,234,567.89"},
    {"#,##0.00", 999.999, "1,000.00"},
    {"#,##0.00", -1234.5, "-1,234.50"},
    {"#,##0.00", 12.5, "12.50"},
    {"0.###", 1.5, "1.5"},
    {"0.###", 2, "2"},
    {"#0.0#", 2.5, "2.5"},
    {"#0.0#", 2.25, "2.25"},
    {"000", 7, "007"},
    {"#", 0.4, ""},
    {"v=0.00", 1, "v=1.00"},
};

TEST(NFeModelTest, FormatFloatDotIgnoresTheLocaleAndRoundsHalfAway) {
  for (const auto& row : kFormatRows) {
    // std::to_string prints six decimals, enough to tell apart the many rows that share one mask.
    SCOPED_TRACE(std::string(row.mask) + " " + std::to_string(row.value));
    EXPECT_EQ(FormatFloatDot(row.mask, row.value), row.text);
  }
}

TEST(NFeModelTest, FormatFloatDotFallsBackForWhatAMaskCantHold) {
  // Values no mask can hold fall back to plain text: NaN and the infinities by name, and 1e300 in
  // exponent form instead of its 301 digits.
  EXPECT_EQ(FormatFloatDot("#0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FormatFloatDot("#0.00", std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FormatFloatDot("#0.00", -std::numeric_limits<double>::infinity()), "-INF");
  EXPECT_EQ(FormatFloatDot("#0.00", 1e300), "1e+300");
}

// ---------------------------------------------------------------------------------------------
// Defaults
// ---------------------------------------------------------------------------------------------

TEST(NFeModelTest, NewDocumentHasBrazilianAddressesAndItsOwnDefaults) {
  // A new document fills the Emit and Dest addresses with country code 1058, the name BRASIL and
  // the number SEM NUMERO, sets CRT and indIEDest to crtRegimeNormal and inContribuinte, and
  // starts every collection empty.
  TNFe nfe;
  for (const auto* pais : {&nfe.Emit.EnderEmit.xPais, &nfe.Dest.EnderDest.xPais}) {
    EXPECT_EQ(*pais, "BRASIL");
  }
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(nfe.Emit.EnderEmit.nro, "SEM NUMERO");
  EXPECT_EQ(nfe.Dest.EnderDest.nro, "SEM NUMERO");
  EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
  EXPECT_EQ(nfe.Dest.indIEDest, inContribuinte);
  EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
  EXPECT_EQ(nfe.autXML.Count(), 0);
  EXPECT_EQ(nfe.Det.Count(), 0);
  EXPECT_EQ(nfe.pag.Count(), 0);
  EXPECT_TRUE(nfe.procNFe.nProt.empty());
  // Only the document's own addresses get the defaults; the other places stay blank.
  EXPECT_TRUE(nfe.Retirada.nro.empty());
  EXPECT_TRUE(nfe.Entrega.nro.empty());
}

template <class V>
void ExpectZeroField(int position, const V& value) {
  // Compares with a value-initialised V, so numbers, enums and dates are all checked against their
  // zero; position is the field's place in the argument list, to show which one failed.
  EXPECT_TRUE(value == V{}) << "field " << position << " of the list is not zero";
}

// Builds T by default-initialisation over storage full of garbage, so a scalar field without
// an initialiser keeps the garbage instead of reading as zero.
template <class T, class... M>
void ExpectZeroOverGarbage(const char* name, M T::*... fields) {
  SCOPED_TRACE(name);
  // Raw storage owned by this function; the object built in it is destroyed by hand at the end,
  // and the bytes go away with the array.
  alignas(T) std::array<unsigned char, sizeof(T)> storage;
  // Volatile so that the fill survives the optimiser's view of the object's lifetime.
  volatile unsigned char* bytes = storage.data();
  // Every byte 0xA5 makes a nonzero pattern for integers, enums and doubles, so a field that no
  // initialiser touches fails the comparison.
  for (std::size_t i = 0; i < storage.size(); ++i) bytes[i] = 0xA5;
  // new T without parentheses default-initialises: a member lacking an initialiser keeps the 0xA5
  // bytes, whereas T() could zero the object first and hide it.
  T* object = ::new (static_cast<void*>(storage.data())) T;
  int position = 0;
  (ExpectZeroField(position++, object->*fields), ...);
  // Placement new has no matching delete, so the destructor is called explicitly to release any
  // strings or collections the object holds.
  object->~T();
}

TEST(NFeModelTest, EveryScalarFieldStartsAtZero) {
  // Lists, per type, the scalar members that must carry an initialiser; a scalar added to one of
  // these types is checked only once it is named here too.
  ExpectZeroOverGarbage<TIde>("TIde", &TIde::cUF, &TIde::cNF, &TIde::indPag, &TIde::modelo,
                              &TIde::serie, &TIde::nNF, &TIde::dEmi, &TIde::dSaiEnt,
                              &TIde::hSaiEnt, &TIde::tpNF, &TIde::idDest, &TIde::cMunFG,
                              &TIde::tpImp, &TIde::tpEmis, &TIde::cDV, &TIde::tpAmb,
                              &TIde::finNFe, &TIde::indFinal, &TIde::indPres, &TIde::procEmi,
                              &TIde::dhCont);
  ExpectZeroOverGarbage<TRefNF>("TRefNF", &TRefNF::cUF, &TRefNF::modelo, &TRefNF::serie,
                                &TRefNF::nNF);
  ExpectZeroOverGarbage<TRefNFP>("TRefNFP", &TRefNFP::cUF, &TRefNFP::serie, &TRefNFP::nNF);
  ExpectZeroOverGarbage<TRefECF>("TRefECF", &TRefECF::modelo);
  ExpectZeroOverGarbage<TEnderecoNFe>("TEnderecoNFe", &TEnderecoNFe::cMun, &TEnderecoNFe::CEP,
                                      &TEnderecoNFe::cPais);
  ExpectZeroOverGarbage<TAvulsa>("TAvulsa", &TAvulsa::dEmi, &TAvulsa::vDAR, &TAvulsa::dPag);
  ExpectZeroOverGarbage<TDest>("TDest", &TDest::indIEDest);
  ExpectZeroOverGarbage<TRetirada>("TRetirada", &TRetirada::cMun);
  ExpectZeroOverGarbage<TEntrega>("TEntrega", &TEntrega::cMun);
  ExpectZeroOverGarbage<TProd>("TProd", &TProd::nItem, &TProd::qCom, &TProd::vUnCom,
                               &TProd::vUnTrib, &TProd::IndTot, &TProd::nItemPed);
  ExpectZeroOverGarbage<TAdiCollectionItem>("TAdiCollectionItem", &TAdiCollectionItem::nAdicao,
                                            &TAdiCollectionItem::nSeqAdic);
  ExpectZeroOverGarbage<TDICollectionItem>("TDICollectionItem", &TDICollectionItem::dDi,
                                           &TDICollectionItem::dDesemb,
                                           &TDICollectionItem::tpViaTransp,
                                           &TDICollectionItem::tpIntermedio);
  ExpectZeroOverGarbage<TveicProd>("TveicProd", &TveicProd::tpOP, &TveicProd::anoMod,
                                   &TveicProd::anoFab, &TveicProd::tpVeic, &TveicProd::espVeic,
                                   &TveicProd::condVeic, &TveicProd::lota, &TveicProd::tpRest);
  ExpectZeroOverGarbage<TmedCollectionItem>("TmedCollectionItem", &TmedCollectionItem::dFab,
                                            &TmedCollectionItem::dVal);
  ExpectZeroOverGarbage<TarmaCollectionItem>("TarmaCollectionItem",
                                             &TarmaCollectionItem::tpArma);
  ExpectZeroOverGarbage<TComb>("TComb", &TComb::cProdANP);
  ExpectZeroOverGarbage<TICMS>("TICMS", &TICMS::orig, &TICMS::CST, &TICMS::CSOSN,
                               &TICMS::modBC, &TICMS::modBCST, &TICMS::motDesICMS);
  ExpectZeroOverGarbage<TIPI>("TIPI", &TIPI::qSelo, &TIPI::CST);
  ExpectZeroOverGarbage<TPIS>("TPIS", &TPIS::CST);
  ExpectZeroOverGarbage<TCOFINS>("TCOFINS", &TCOFINS::CST);
  ExpectZeroOverGarbage<TISSQN>("TISSQN", &TISSQN::cMunFG, &TISSQN::cSitTrib,
                                &TISSQN::indISSRet, &TISSQN::indISS, &TISSQN::cMun,
                                &TISSQN::cPais, &TISSQN::indIncentivo);
  ExpectZeroOverGarbage<TISSQNtot>("TISSQNtot", &TISSQNtot::dCompet, &TISSQNtot::cRegTrib);
  ExpectZeroOverGarbage<TTransp>("TTransp", &TTransp::modFrete);
  ExpectZeroOverGarbage<TretTransp>("TretTransp", &TretTransp::cMunFG);
  ExpectZeroOverGarbage<TVolCollectionItem>("TVolCollectionItem", &TVolCollectionItem::qVol);
  ExpectZeroOverGarbage<TDupCollectionItem>("TDupCollectionItem", &TDupCollectionItem::dVenc);
  ExpectZeroOverGarbage<TpagCollectionItem>("TpagCollectionItem", &TpagCollectionItem::tPag,
                                            &TpagCollectionItem::tBand);
  ExpectZeroOverGarbage<TprocRefCollectionItem>("TprocRefCollectionItem",
                                                &TprocRefCollectionItem::indProc);
  ExpectZeroOverGarbage<TForDiaCollectionItem>("TForDiaCollectionItem",
                                               &TForDiaCollectionItem::dia);
  ExpectZeroOverGarbage<TCana>("TCana", &TCana::qTotMes, &TCana::qTotAnt, &TCana::qTotGer);
  ExpectZeroOverGarbage<TNFe>("TNFe", &TNFe::schema);
  ExpectZeroOverGarbage<kivProcNFe::TProcNFe>(
      "TProcNFe", &kivProcNFe::TProcNFe::Schema, &kivProcNFe::TProcNFe::tpAmb,
      &kivProcNFe::TProcNFe::dhRecbto, &kivProcNFe::TProcNFe::cStat);
}

TEST(NFeModelTest, VersionStartsUnsetOverGarbage) {
  alignas(TInfNFe) std::array<unsigned char, sizeof(TInfNFe)> storage;
  volatile unsigned char* bytes = storage.data();
  for (std::size_t i = 0; i < storage.size(); ++i) bytes[i] = 0x41;  // a positive double
  TInfNFe* inf = ::new (static_cast<void*>(storage.data())) TInfNFe;
  // Reading 2.00 shows the version gets an initialiser: left as the 0x41 bytes it would be a
  // positive double and be returned unchanged.
  EXPECT_EQ(inf->Versao(), 2.00);
  EXPECT_EQ(inf->VersaoStr(), "versao=\"2.00\"");
  inf->~TInfNFe();
}

// ---------------------------------------------------------------------------------------------
// Collections
// ---------------------------------------------------------------------------------------------

struct IndexRow {
  // Shown in the trace, together with the index being tried.
  const char* name;
  // Adds one item to the collection (and to every collection on the way to it), then reads
  // the item at `index`.
  std::function<void(TNFe&, int)> addOneAndRead;
};

// Every row works on a fresh TNFe, and a nested collection is reached through item 0 of each
// parent, which the same lambda has just added.
const IndexRow kIndexRows[] = {
    {"NFref", [](TNFe& n, int i) { n.Ide.NFref.Add(); (void)n.Ide.NFref[i]; }},
    {"autXML", [](TNFe& n, int i) { n.autXML.Add(); (void)n.autXML[i]; }},
    {"Det", [](TNFe& n, int i) { n.Det.Add(); (void)n.Det[i]; }},
    {"NVE", [](TNFe& n, int i) { n.Det.Add().Prod.NVE.Add(); (void)n.Det[0].Prod.NVE[i]; }},
    {"DI", [](TNFe& n, int i) { n.Det.Add().Prod.DI.Add(); (void)n.Det[0].Prod.DI[i]; }},
    {"adi",
     [](TNFe& n, int i) { n.Det.Add().Prod.DI.Add().adi.Add(); (void)n.Det[0].Prod.DI[0].adi[i]; }},
    {"detExport",
     [](TNFe& n, int i) { n.Det.Add().Prod.detExport.Add(); (void)n.Det[0].Prod.detExport[i]; }},
    {"med", [](TNFe& n, int i) { n.Det.Add().Prod.med.Add(); (void)n.Det[0].Prod.med[i]; }},
    {"arma", [](TNFe& n, int i) { n.Det.Add().Prod.arma.Add(); (void)n.Det[0].Prod.arma[i]; }},
    {"Vol", [](TNFe& n, int i) { n.Transp.Vol.Add(); (void)n.Transp.Vol[i]; }},
    {"Lacres",
     [](TNFe& n, int i) { n.Transp.Vol.Add().Lacres.Add(); (void)n.Transp.Vol[0].Lacres[i]; }},
    {"Reboque", [](TNFe& n, int i) { n.Transp.Reboque.Add(); (void)n.Transp.Reboque[i]; }},
    {"Dup", [](TNFe& n, int i) { n.Cobr.Dup.Add(); (void)n.Cobr.Dup[i]; }},
    {"pag", [](TNFe& n, int i) { n.pag.Add(); (void)n.pag[i]; }},
    {"obsCont", [](TNFe& n, int i) { n.InfAdic.obsCont.Add(); (void)n.InfAdic.obsCont[i]; }},
    {"obsFisco", [](TNFe& n, int i) { n.InfAdic.obsFisco.Add(); (void)n.InfAdic.obsFisco[i]; }},
    {"procRef", [](TNFe& n, int i) { n.InfAdic.procRef.Add(); (void)n.InfAdic.procRef[i]; }},
    {"fordia", [](TNFe& n, int i) { n.cana.fordia.Add(); (void)n.cana.fordia[i]; }},
    {"deduc", [](TNFe& n, int i) { n.cana.deduc.Add(); (void)n.cana.deduc[i]; }},
};

TEST(NFeModelTest, IndexOutsideACollectionRaisesTheListError) {
  for (const auto& row : kIndexRows) {
    // With exactly one item present, 1, -1 and 1000 are all out of range; each must raise
    // EListError whose message carries the index as given, negative sign included.
    for (int index : {1, -1, 1000}) {
      SCOPED_TRACE(std::string(row.name) + " " + std::to_string(index));
      TNFe nfe;
      try {
        row.addOneAndRead(nfe, index);
        ADD_FAILURE() << "no error";
      } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
      }
    }
    TNFe nfe;
    // Index 0, the one item just added, must read without raising.
    EXPECT_NO_THROW(row.addOneAndRead(nfe, 0)) << row.name;
  }
}

TEST(NFeModelTest, NewItemsComeWithTheirGroupsAndEmptyCollections) {
  TNFe nfe;
  TDetCollectionItem& item = nfe.Det.Add();
  // A freshly added item has its nested groups in place with zero scalars and empty
  // sub-collections, and a new reference's RefECF.modelo starts at ECFModRefVazio.
  EXPECT_EQ(item.Prod.nItem, 0);
  EXPECT_EQ(item.Prod.DI.Count() + item.Prod.NVE.Count() + item.Prod.detExport.Count() +
                item.Prod.med.Count() + item.Prod.arma.Count(),
            0);
  EXPECT_EQ(nfe.Transp.Vol.Add().Lacres.Count(), 0);
  EXPECT_EQ(nfe.Ide.NFref.Add().RefECF.modelo, ECFModRefVazio);
  EXPECT_EQ(nfe.Det[0].Prod.DI.Add().adi.Count(), 0);
}

TEST(NFeModelTest, ItemsStayPutWhileTheCollectionGrows) {
  // The page reader fills an item through the reference Add returned while adding others.
  TNFe nfe;
  TDetCollectionItem& first = nfe.Det.Add();
  TVolCollectionItem& volume = nfe.Transp.Vol.Add();
  // Two hundred further additions to each collection would move items stored directly in a growing
  // array, so the writes through first and volume below must still land on index 0.
  for (int i = 0; i < 200; ++i) {
    nfe.Det.Add();
    nfe.Transp.Vol.Add();
  }
  first.Prod.nItem = 1;
  first.Imposto.ICMS.vICMS = Currency::Parse("12.34");
  volume.Lacres.Add().nLacre = "L1";
  EXPECT_EQ(nfe.Det[0].Prod.nItem, 1);
  EXPECT_EQ(nfe.Det[0].Imposto.ICMS.vICMS, Currency::Parse("12.34"));
  EXPECT_EQ(nfe.Transp.Vol[0].Lacres[0].nLacre, "L1");
}

// ---------------------------------------------------------------------------------------------
// Collection setters copy and never share
// ---------------------------------------------------------------------------------------------

TEST(NFeModelTest, AssignedAuthorisedPersonsOutliveTheGivenCollection) {
  TNFe nfe;
  auto given = std::make_unique<TautXMLCollection>();
  given->Add().CNPJCPF = "11111111111";
  given->Add().CNPJCPF = "22222222222222";
  // Assignment copies the items: changing one, adding another and then destroying the source
  // afterwards must leave the document's two entries as they were.
  nfe.autXML = *given;
  (*given)[0].CNPJCPF = "changed";
  given->Add();
  given.reset();
  ASSERT_EQ(nfe.autXML.Count(), 2);
  EXPECT_EQ(nfe.autXML[0].CNPJCPF, "11111111111");
  EXPECT_EQ(nfe.autXML[1].CNPJCPF, "22222222222222");
}

TEST(NFeModelTest, AssignedItemsCopyEveryNestedGroup) {
  TNFe nfe;
  auto given = std::make_unique<TDetCollection>();
  TDetCollectionItem& source = given->Add();
  source.Prod.cProd = "P1";
  source.Prod.vUnCom = 12.3456789012;
  source.Prod.NVE.Add().NVE = "AA0001";
  TDICollectionItem& di = source.Prod.DI.Add();
  di.nDi = "DI-1";
  di.adi.Add().nAdicao = 3;
  source.Prod.detExport.Add().nRE = "RE-1";
  source.Prod.med.Add().nLote = "LOT";
  source.Prod.arma.Add().nSerie = "S1";
  source.Prod.veicProd.chassi = "CHASSI";
  source.Prod.comb.CIDE.vCIDE = Currency::Parse("1.5");
  source.Imposto.ICMS.CST = cst60;
  source.Imposto.PIS.vPIS = Currency::Parse("0.65");

  // The copy must reach down to the adi list two levels inside DI, so the edits to source after
  // this line, nested ones included, show nowhere in nfe.Det[0].
  nfe.Det = *given;
  // Changes to the given items after the assignment must not reach the document.
  source.Prod.NVE[0].NVE = "changed";
  source.Prod.DI[0].adi[0].nAdicao = 99;
  source.Prod.DI[0].adi.Add();
  source.Imposto.ICMS.CST = cst00;
  // Freeing the given collection ends source's lifetime, so every read of copy below must come
  // from the document's own storage.
  given.reset();

  ASSERT_EQ(nfe.Det.Count(), 1);
  const TDetCollectionItem& copy = nfe.Det[0];
  EXPECT_EQ(copy.Prod.cProd, "P1");
  EXPECT_EQ(copy.Prod.vUnCom, 12.3456789012);
  EXPECT_EQ(copy.Prod.NVE[0].NVE, "AA0001");
  EXPECT_EQ(copy.Prod.DI[0].nDi, "DI-1");
  ASSERT_EQ(copy.Prod.DI[0].adi.Count(), 1);
  EXPECT_EQ(copy.Prod.DI[0].adi[0].nAdicao, 3);
  EXPECT_EQ(copy.Prod.detExport[0].nRE, "RE-1");
  EXPECT_EQ(copy.Prod.med[0].nLote, "LOT");
  EXPECT_EQ(copy.Prod.arma[0].nSerie, "S1");
  EXPECT_EQ(copy.Prod.veicProd.chassi, "CHASSI");
  EXPECT_EQ(copy.Prod.comb.CIDE.vCIDE, Currency::Parse("1.5"));
  EXPECT_EQ(copy.Imposto.ICMS.CST, cst60);
  EXPECT_EQ(copy.Imposto.PIS.vPIS, Currency::Parse("0.65"));
}

TEST(NFeModelTest, ProductTakesCopiesOfAnotherItemsNveAndExportDetails) {
  TNFe nfe;
  nfe.Det.Add();
  nfe.Det.Add();
  nfe.Det[1].Prod.NVE.Add().NVE = "AB1234";
  nfe.Det[1].Prod.detExport.Add().chNFe = "35150101234567000189550010000000011000000010";
  nfe.Det[0].Prod.NVE = nfe.Det[1].Prod.NVE;
  nfe.Det[0].Prod.detExport = nfe.Det[1].Prod.detExport;
  // Deleting item 1 after copying shows item 0 holds its own NVE and detExport entries rather than
  // ties to the removed item.
  nfe.Det.Delete(1);
  ASSERT_EQ(nfe.Det.Count(), 1);
  EXPECT_EQ(nfe.Det[0].Prod.NVE[0].NVE, "AB1234");
  EXPECT_EQ(nfe.Det[0].Prod.detExport[0].chNFe, "35150101234567000189550010000000011000000010");
}

TEST(NFeModelTest, AssignedVolumesReferencesAndPaymentsAreCopies) {
  TNFe nfe;
  {
    // other goes out of scope at the closing brace, so every check after the block reads only what
    // the assignments copied.
    TNFe other;
    other.Transp.Vol.Add().Lacres.Add().nLacre = "SEAL";
    TNFrefCollectionItem& ref = other.Ide.NFref.Add();
    ref.RefNF.nNF = 77;
    ref.RefNFP.modelo = "04";
    ref.RefECF.modelo = ECFModRef2C;
    other.pag.Add().vPag = Currency::Parse("10.5");
    other.InfAdic.obsCont.Add().xCampo = "campo";
    other.Cobr.Dup.Add().nDup = "001";
    other.cana.deduc.Add().xDed = "frete";

    nfe.Transp.Vol = other.Transp.Vol;
    nfe.Ide.NFref = other.Ide.NFref;
    nfe.pag = other.pag;
    nfe.InfAdic.obsCont = other.InfAdic.obsCont;
    nfe.Cobr.Dup = other.Cobr.Dup;
    nfe.cana.deduc = other.cana.deduc;
    other.Transp.Vol[0].Lacres[0].nLacre = "changed";
    other.Ide.NFref[0].RefNF.nNF = 1;
    other.pag[0].vPag = 0;
  }
  EXPECT_EQ(nfe.Transp.Vol[0].Lacres[0].nLacre, "SEAL");
  EXPECT_EQ(nfe.Ide.NFref[0].RefNF.nNF, 77);
  EXPECT_EQ(nfe.Ide.NFref[0].RefNFP.modelo, "04");
  EXPECT_EQ(nfe.Ide.NFref[0].RefECF.modelo, ECFModRef2C);
  EXPECT_EQ(nfe.pag[0].vPag, Currency::Parse("10.5"));
  EXPECT_EQ(nfe.InfAdic.obsCont[0].xCampo, "campo");
  EXPECT_EQ(nfe.Cobr.Dup[0].nDup, "001");
  EXPECT_EQ(nfe.cana.deduc[0].xDed, "frete");
}

TEST(NFeModelTest, AssigningACollectionToItselfKeepsItsItems) {
  TNFe nfe;
  nfe.autXML.Add().CNPJCPF = "1";
  nfe.Det.Add().Prod.DI.Add().adi.Add().nAdicao = 5;
  TautXMLCollection& persons = nfe.autXML;
  // Assigning a collection to itself through a reference must not clear it before copying; the
  // count and the nested adi value after it prove the items survive.
  nfe.autXML = persons;
  TDetCollection& items = nfe.Det;
  nfe.Det = items;
  ASSERT_EQ(nfe.autXML.Count(), 1);
  EXPECT_EQ(nfe.autXML[0].CNPJCPF, "1");
  EXPECT_EQ(nfe.Det[0].Prod.DI[0].adi[0].nAdicao, 5);
}

// ---------------------------------------------------------------------------------------------
// Vehicle fuel description
// ---------------------------------------------------------------------------------------------

struct FuelRow {
  const char* tpComb;
  const char* description;
};

// Codes "1" to "18" become a two-digit, zero-padded code and a name, "2" and "02" alike; anything
// else, such as "19", "0", a negative, a word, an empty string or a number too large for an int,
// comes back unchanged.
const FuelRow kFuelRows[] = {
    {"2", "02 - GASOLINA"},
    {"02", "02 - GASOLINA"},
    {"1", "01 - ALCOOL"},
    {"11", "11 - VIDE/CAMPO/OBSERVACAO"},
    {"18", "18 - GASOLINA/ELETRICO"},
    {"19", "19"},
    {"0", "0"},
    {"-2", "-2"},
    {"GAS", "GAS"},
    {"", ""},
    {"99999999999999999999", "99999999999999999999"},
};

TEST(NFeModelTest, FuelDescriptionCoversCodesOneToEighteenOnly) {
  for (const auto& row : kFuelRows) {
    SCOPED_TRACE(row.tpComb);
    TveicProd vehicle;
    vehicle.tpComb = row.tpComb;
    // CombDescricao answers from tpComb alone, on a vehicle with every other field at its default.
    EXPECT_EQ(vehicle.CombDescricao(), row.description);
  }
}

}  // namespace

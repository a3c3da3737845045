/*
 * Checks the CTe document model: the defaults of a new document, that Add returns items whose own
 * groups and collections start empty, and the error raised for an index outside a collection. It
 * also checks that assigning a collection, or copy-constructing a whole document, makes a deep and
 * independent copy. Each side can then be changed or destroyed without affecting the other, down
 * to nested collections inside items.
 */
#include "cte/CTe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/Exceptions.h"

using namespace morvCTe;
using namespace kivConversao;

namespace {

// Returns the message of an EListError thrown by the call, or "(no error)" if nothing is thrown.
// Any other exception type is not caught.
std::string ListErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EListError& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(CTeModelTest, NewDocumentHasTheStatedDefaults) {
  const auto cte = std::make_unique<TCTe>();
  EXPECT_EQ(cte->schema, TsPL005c);
  EXPECT_EQ(cte->Ide.tpCTe, tcNormal);
  EXPECT_EQ(cte->Ide.modal, mdRodoviario);
  EXPECT_EQ(cte->Ide.tpAmb, taProducao);
  EXPECT_EQ(cte->Ide.tpEmis, teNormal);
  EXPECT_EQ(cte->Ide.forPag, fpPago);
  EXPECT_EQ(cte->Ide.tpImp, tiSemGeracao);
  EXPECT_EQ(cte->Imp.ICMS.SituTrib, cst00);
  EXPECT_EQ(cte->Dest.enderDest.cPais, 0);
  EXPECT_EQ(cte->Ferrov.trafMut.respFat, tmOrigem);
  EXPECT_EQ(cte->Ferrov.trafMut.ferrEmi, tmOrigem);
  EXPECT_EQ(cte->Aquav.direc, drNorte);
  EXPECT_EQ(cte->Rodo.Lota, ltNao);
  EXPECT_EQ(cte->Compl.Entrega.noInter.hFim, 0.0);
  EXPECT_TRUE(cte->Ide.toma4.enderToma.xLgr.empty());
  EXPECT_TRUE(cte->infCTeSub.tomaICMS.refNF.valor.IsZero());
  EXPECT_TRUE(cte->cobr.Fat.nFat.empty());
  EXPECT_TRUE(cte->Ferrov.ferroEnv.EnderFerro.UF.empty());
  EXPECT_EQ(cte->Aereo.natCarga.cInfManu, 0);

  // A document written from a fresh model carries no protocol: its number is empty.
  EXPECT_EQ(cte->procCTe.cStat, 0);
  EXPECT_EQ(cte->procCTe.dhRecbto, 0.0);
  EXPECT_EQ(cte->procCTe.tpAmb, taProducao);
  EXPECT_TRUE(cte->procCTe.nProt.empty());
  EXPECT_TRUE(cte->signature.URI.empty());

  // Gathers the Count() of fifteen collections at different depths of a new document so that a
  // single loop can check that all of them start empty.
  const int counts[] = {
      cte->Rem.infNF.Count(),     cte->Rem.infNFe.Count(),       cte->Rem.infOutros.Count(),
      cte->Compl.ObsCont.Count(), cte->Compl.fluxo.pass.Count(), cte->vPrest.comp.Count(),
      cte->Rodo.veic.Count(),     cte->Aquav.detCont.Count(),    cte->Ferrov.detVag.Count(),
      cte->infCTeNorm.emiDocAnt.Count(), cte->InfCTeComp.Count(), cte->infSeg.Count(),
      cte->peri.Count(),          cte->veicNovos.Count(),        cte->cobr.Dup.Count()};
  for (int count : counts) EXPECT_EQ(count, 0);
}

TEST(CTeModelTest, AddCreatesItemsWithTheirOwnedGroupsEmpty) {
  TCTe cte;

  TInfNFCollectionItem& nf = cte.Rem.infNF.Add();
  EXPECT_EQ(cte.Rem.infNF.Count(), 1);
  EXPECT_TRUE(nf.locRet.CNPJCPF.empty());
  EXPECT_EQ(nf.locRet.cMun, 0);
  // Items(0) must return the same object that Add returned, so filling in the reference from Add
  // fills in the stored item.
  EXPECT_EQ(&cte.Rem.infNF.Items(0), &nf);

  const TInfQCollectionItem& q = cte.infCarga.infQ.Add();
  EXPECT_EQ(q.cUnid, uM3);
  EXPECT_TRUE(q.tpMed.empty());
  EXPECT_TRUE(q.qCarga.IsZero());

  EXPECT_TRUE(cte.Rodo.veic.Add().Prop.CNPJCPF.empty());

  const TdetVagCollectionItem& vag = cte.Ferrov.detVag.Add();
  EXPECT_EQ(vag.lacDetVag.Count() + vag.contVag.Count() + vag.ratNF.Count() + vag.ratNFe.Count(), 0);

  TemiDocAntCollectionItem& emi = cte.infCTeNorm.emiDocAnt.Add();
  EXPECT_EQ(emi.idDocAnt.Count(), 0);
  // Nested collections are created empty at each level: an emiDocAnt item has no idDocAnt, and a
  // new idDocAnt has no paper or electronic entries.
  const TidDocAntCollectionItem& id = emi.idDocAnt.Add();
  EXPECT_EQ(id.idDocAntPap.Count(), 0);
  EXPECT_EQ(id.idDocAntEle.Count(), 0);

  const TinfCTeCompCollectionItem& comp = cte.InfCTeComp.Add();
  EXPECT_EQ(comp.vPresComp.compComp.Count(), 0);
  EXPECT_EQ(comp.impComp.ICMSComp.SituTrib, cst00);
}

TEST(CTeModelTest, IndexOutsideACollectionRaisesTheListError) {
  TCTe cte;
  cte.vPrest.comp.Add();
  cte.Rodo.moto.Add();
  cte.Rodo.moto.Add();
  struct Row {
    const char* name;
    std::function<void()> call;
    std::string expected;
  };
  // The message carries the index that was asked for. comp holds one item, so Items(Count()) asks
  // for 1 and reports "(1)". moto holds two, so index 5 reports "(5)".
  const Row rows[] = {
      {"comp at Count", [&] { cte.vPrest.comp.Items(cte.vPrest.comp.Count()); },
       "List index out of bounds (1)"},
      {"comp negative", [&] { cte.vPrest.comp.Items(-1); }, "List index out of bounds (-1)"},
      {"empty infNFe", [&] { cte.Rem.infNFe.Items(0); }, "List index out of bounds (0)"},
      {"moto past end", [&] { cte.Rodo.moto.Items(5); }, "List index out of bounds (5)"},
      {"nested empty", [&] { cte.Ferrov.detVag.Add().ratNFe.Items(0); },
       "List index out of bounds (0)"},
      {"const access", [&] { static_cast<const TCTe&>(cte).peri.Items(0); },
       "List index out of bounds (0)"},
  };
  for (const Row& row : rows) EXPECT_EQ(ListErrorOf(row.call), row.expected) << row.name;
}

TEST(CTeModelTest, CollectionSetterCopiesItemsAndLeavesTheSourceWithTheCaller) {
  TCTe cte;
  {
    auto source = std::make_unique<TInfNFECollection>();
    source->Add().chave = "35140100000000000000550010000000011000000010";
    source->Add().chave = "35140100000000000000550010000000021000000020";
    cte.Rem.infNFe.Add().chave = "old";

    // Assignment drops the one old "old" item and copies both source items. The address check
    // below shows that the copies are separate objects.
    cte.Rem.infNFe = *source;

    ASSERT_EQ(cte.Rem.infNFe.Count(), 2);
    EXPECT_EQ(cte.Rem.infNFe.Items(0).chave, source->Items(0).chave);
    EXPECT_EQ(cte.Rem.infNFe.Items(1).chave, source->Items(1).chave);
    EXPECT_NE(&cte.Rem.infNFe.Items(0), &source->Items(0));

    // Changing or growing the source afterwards must leave the copy's first key and its count of 2
    // unchanged.
    source->Items(0).chave = "changed in the source";
    source->Add();
    EXPECT_EQ(cte.Rem.infNFe.Items(0).chave, "35140100000000000000550010000000011000000010");
    EXPECT_EQ(cte.Rem.infNFe.Count(), 2);

    // The copy goes the other way too: writing to the copy must not touch the source's item.
    cte.Rem.infNFe.Items(1).PIN = "changed in the copy";
    EXPECT_TRUE(source->Items(1).PIN.empty());
  }  // the caller frees its own collection; the copy must not depend on it
  // The source has been destroyed by now, so this read shows that the copy owns its own items.
  EXPECT_EQ(cte.Rem.infNFe.Items(1).chave, "35140100000000000000550010000000021000000020");
}

TEST(CTeModelTest, CollectionSetterCopiesNestedGroupsAndCollections) {
  TCTe cte;
  TdetVagCollection wagons;
  TdetVagCollectionItem& wagon = wagons.Add();
  wagon.nVag = 7;
  wagon.ratNFe.Add().pesoRat = Currency::Parse("12.5");
  TidDocAntCollection ids;
  ids.Add().idDocAntPap.Add().nDoc = 42;

  // The wagon and document-reference collections are assigned with nested collections inside their
  // items. The changes made after this must not reach the copies.
  cte.Ferrov.detVag = wagons;
  cte.infCTeNorm.emiDocAnt.Add().idDocAnt = ids;

  wagon.ratNFe.Items(0).pesoRat = 1;
  wagon.ratNFe.Add();
  ids.Items(0).idDocAntPap.Items(0).nDoc = 1;
  EXPECT_EQ(cte.Ferrov.detVag.Items(0).nVag, 7);
  ASSERT_EQ(cte.Ferrov.detVag.Items(0).ratNFe.Count(), 1);
  EXPECT_EQ(cte.Ferrov.detVag.Items(0).ratNFe.Items(0).pesoRat, Currency::Parse("12.5"));
  EXPECT_EQ(cte.infCTeNorm.emiDocAnt.Items(0).idDocAnt.Items(0).idDocAntPap.Items(0).nDoc, 42);

  // Copying a collection onto itself keeps its items.
  {
    TinfCTeCompCollection& comp = cte.InfCTeComp;
    comp.Add().vPresComp.compComp.Add().xNome = "FRETE";
    const TinfCTeCompCollection& same = comp;
    // Self-assignment through a const reference to the same collection must keep its one item and
    // that item's nested xNome.
    comp = same;
    ASSERT_EQ(comp.Count(), 1);
    EXPECT_EQ(comp.Items(0).vPresComp.compComp.Items(0).xNome, "FRETE");
  }
}

TEST(CTeModelTest, FullyFilledDocumentIsFreedWithEverythingUnderIt) {
  // Run under the sanitizer build: every group, collection, item and item sub-group must be
  // released exactly once when the root goes.
  auto cte = std::make_unique<TCTe>();
  cte->Rem.infNF.Add().locRet.xNome = "DEPOSITO";
  cte->Compl.fluxo.pass.Add().xPass = "SP";
  TdetContCollectionItem& cont = cte->Aquav.detCont.Add();
  cont.Lacre.Add().nLacre = "L1";
  cont.infNFeCont.Add().chave = "k";
  TdetVagCollectionItem& vag = cte->Ferrov.detVag.Add();
  vag.contVag.Add().nCont = "C1";
  vag.ratNF.Add().nDoc = "1";
  cte->InfCTeComp.Add().vPresComp.compComp.Add().vComp = 3;
  cte->infCTeNorm.emiDocAnt.Add().idDocAnt.Add().idDocAntEle.Add().chave = "k";
  // The copy constructor duplicates the whole tree, and then the original is released. The reads
  // that follow go through nested items that exist only in the copy.
  auto copy = std::make_unique<TCTe>(*cte);
  cte.reset();
  EXPECT_EQ(copy->Aquav.detCont.Items(0).Lacre.Items(0).nLacre, "L1");
  EXPECT_EQ(copy->infCTeNorm.emiDocAnt.Items(0).idDocAnt.Items(0).idDocAntEle.Items(0).chave, "k");
}

}  // namespace

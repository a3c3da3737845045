/*
 * Tests the CTe component, a TZemoCTe that owns its settings, a collection of Conhecimento
 * documents and a two-way link to a DACTE printer. Documents copy the component's settings when
 * Add creates them. GenerateXml and GenerateAll turn each document's model into XML through a
 * writer, and SaveToFile writes that text to disk and keeps the reason when it fails. The printer
 * link stays the same on both sides through setting, relinking, unlinking and freeing either
 * object. The helpers below give fixed key fields and reference output from a standalone writer,
 * so that results can be compared exactly.
 */
#include "cte/CTeComponent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cte/CTeConhecimentos.h"
#include "cte/CTeDACTEClass.h"
#include "cte/CTeW.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "tests/cte/TempFolder.h"

using namespace ZemoCTe;
using namespace ZemoCTeConhecimentos;
using namespace ZemoCTeDACTEClass;
using namespace kivConversao;
namespace fs = std::filesystem;

namespace {

// Turns a thrown error into a comparable string. The component's own exception is caught first and
// gets a prefix, so tests can tell it apart from a general Exception. Any other exception type
// passes through, and a call that throws nothing gives "(no error)".
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EZemoCTeException& e) {
    return "EZemoCTeException: " + e.Message();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// A document whose key is fixed: state 35, May 2012, the issuer's CNPJ, series 1, number 1234,
// numeric code 12345678.
constexpr const char* kKey = "35120512345678000190570010000012341123456786";

// Sets only the fields the access key is built from. The model part (57) comes from the default
// that Add gives each document, so an item from Add plus this call yields kKey.
void FillKeyFields(morvCTe::TCTe& cte) {
  cte.Ide.cUF = 35;
  cte.Ide.dhEmi = rtl::EncodeDate(2012, 5, 10) + rtl::EncodeTime(9, 30, 0, 0);
  cte.Emit.CNPJ = "12345678000190";
  cte.Ide.serie = 1;
  cte.Ide.nCT = 1234;
  cte.Ide.cCT = 12345678;
}

// The same model written by a writer of its own, with the given alert template.
kivGerador::TGerador WrittenAlone(morvCTe::TCTe cte, const std::string& formatoAlerta) {
  // The model is taken by value, so whatever this writer does to it leaves the caller's document
  // untouched.
  morvCTeW::TCTeW writer(cte);
  writer.Gerador.Opcoes.FormatoAlerta = formatoAlerta;
  writer.GenerateXml();
  // The whole generator is returned so tests can compare both the XML text and the alert list.
  return writer.Gerador;
}

// ---- Component ----

TEST(CTeComponentTest, NewComponent) {
  TZemoCTe zemo;
  // A fresh component starts with 5 retries, status 0, no documents and no printer.
  EXPECT_EQ(zemo.Configuracoes().WebServices().Tentativas(), 5);
  EXPECT_EQ(zemo.Status(), 0);
  EXPECT_EQ(zemo.Conhecimentos().Count(), 0);
  EXPECT_EQ(zemo.DACTe(), nullptr);
  EXPECT_EQ(zemo.Configuracoes().Name(), "Configuracoes");
  EXPECT_TRUE(zemo.Configuracoes().IsSubComponent());
  EXPECT_EQ(zemo.Configuracoes().Owner(), &zemo);
  EXPECT_EQ(zemo.Conhecimentos().GetNamePath(), "Conhecimento");
  EXPECT_EQ(&zemo.Conhecimentos().Owner(), &zemo);
  EXPECT_EQ(&zemo.Conhecimentos().Configuracoes(), &zemo.Configuracoes());
}

TEST(CTeComponentTest, StatusChangeIsReportedOnlyForANewValue) {
  TZemoCTe zemo;
  std::vector<int> seen;
  // The handler only fires when the stored value changes. Starting at 0, the calls 0, 3, 3, 0
  // report just 3 and then 0.
  zemo.OnStatusChange = [&](TZemoCTe& sender) {
    EXPECT_EQ(&sender, &zemo);
    seen.push_back(sender.Status());
  };
  zemo.SetStatus(0);
  zemo.SetStatus(3);
  zemo.SetStatus(3);
  zemo.SetStatus(0);
  EXPECT_EQ(seen, (std::vector<int>{3, 0}));
  zemo.OnStatusChange = nullptr;
  // With a null handler, SetStatus still stores the value.
  zemo.SetStatus(11);  // no handler: just stored
  EXPECT_EQ(zemo.Status(), 11);
}

TEST(CTeComponentTest, CollectionNeedsAComponentAsOwner) {
  TComponent plain;
  ZemoCTeConfiguracoes::TConfiguracoes settings(nullptr);
  // The owner can be null, a plain component or the settings subcomponent. None of these is a
  // TZemoCTe, so the collection's constructor raises each time.
  for (TComponent* owner : {static_cast<TComponent*>(nullptr), &plain, static_cast<TComponent*>(&settings)})
    EXPECT_EQ(ErrorOf([&] { TConhecimentos c(owner); }), "EZemoCTeException: AOwner deve ser do tipo TZemoCTe");
  TZemoCTe zemo;
  TConhecimentos own(&zemo);
  EXPECT_EQ(own.Count(), 0);
}

// ---- Documents ----

TEST(CTeComponentTest, AddedDocumentsTakeTheComponentSettings) {
  TZemoCTe zemo;
  zemo.Configuracoes().WebServices().SetAmbiente(taProducao);
  zemo.Configuracoes().Geral().SetFormaEmissao(teSCAN);
  // Settings are copied when Add runs: this document keeps taProducao after the environment
  // changes below.
  Conhecimento& first = zemo.Conhecimentos().Add();
  zemo.Configuracoes().WebServices().SetAmbiente(taHomologacao);
  TZemoCTeDACTEClass printer;
  printer.TipoDACTE = tiPaisagem;
  // The printer's TipoDACTE only reaches documents added after the link, which is why first keeps
  // the model's default.
  zemo.SetDACTe(&printer);
  Conhecimento& second = zemo.Conhecimentos().Add();

  ASSERT_EQ(zemo.Conhecimentos().Count(), 2);
  EXPECT_EQ(&zemo.Conhecimentos().Items(0), &first);
  EXPECT_EQ(&zemo.Conhecimentos()[1], &second);
  // Each document holds a model of its own, not a shared one.
  EXPECT_NE(&first.CTe, &second.CTe);
  for (const Conhecimento* item : {&first, &second}) {
    EXPECT_EQ(item->CTe.Ide.modelo, "57");
    EXPECT_EQ(item->CTe.Ide.verProc, "ZemoCTe");
    EXPECT_EQ(item->CTe.Ide.tpCTe, tcNormal);
    EXPECT_EQ(item->CTe.Ide.tpEmis, teSCAN);
    EXPECT_FALSE(item->Confirmed);
    EXPECT_EQ(&item->Collection(), &zemo.Conhecimentos());
  }
  EXPECT_EQ(first.CTe.Ide.tpAmb, taProducao);
  EXPECT_EQ(second.CTe.Ide.tpAmb, taHomologacao);
  EXPECT_EQ(first.CTe.Ide.tpImp, tiSemGeracao);  // no printer yet: the model's default
  EXPECT_EQ(second.CTe.Ide.tpImp, tiPaisagem);

  // Items and GetItem both check the range and put the bad index in the message.
  EXPECT_EQ(ErrorOf([&] { zemo.Conhecimentos().Items(2); }), "List index out of bounds (2)");
  EXPECT_EQ(ErrorOf([&] { zemo.Conhecimentos().GetItem(-1); }), "List index out of bounds (-1)");
  // After Delete, the later item moves down to index 0. It keeps its address, so references taken
  // from Add stay valid.
  zemo.Conhecimentos().Delete(0);
  EXPECT_EQ(&zemo.Conhecimentos()[0], &second);
  zemo.Conhecimentos().Clear();
  EXPECT_EQ(zemo.Conhecimentos().Count(), 0);
}

TEST(CTeComponentTest, GenerateXmlUsesTheComponentAlertTemplateAndStoresNothing) {
  TZemoCTe zemo;
  Conhecimento& item = zemo.Conhecimentos().Add();
  FillKeyFields(item.CTe);
  // GenerateXml returns the text without storing it in XmlText or AlertText, but it does fill
  // infCTe.ID.
  const std::string xml = item.GenerateXml();
  // WrittenAlone copies the model after GenerateXml has set the ID, so both writers see the same
  // input.
  EXPECT_EQ(xml, WrittenAlone(item.CTe, zemo.Configuracoes().Geral().FormatoAlerta()).ArquivoFormatoXML);
  EXPECT_EQ(item.CTe.infCTe.ID, std::string("CTe") + kKey);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe xmlns=", 0), 0u) << xml;
  EXPECT_EQ(item.XmlText, "");
  EXPECT_EQ(item.AlertText, "");
}

TEST(CTeComponentTest, GenerateAllKeepsEachDocumentsTextAndAlerts) {
  TZemoCTe zemo;
  zemo.Configuracoes().Geral().SetFormatoAlerta("[%ID%] %MSG%");
  Conhecimento& first = zemo.Conhecimentos().Add();
  FillKeyFields(first.CTe);
  Conhecimento& second = zemo.Conhecimentos().Add();
  FillKeyFields(second.CTe);
  // A different number makes the two keys, and so the two texts, differ.
  second.CTe.Ide.nCT = 1235;
  // An unknown state is given to the second document only, so its alerts come from a different
  // model than the first's.
  second.CTe.Ide.cUF = 99;  // no such state

  zemo.Conhecimentos().GenerateAll();

  // Each document gets the text and the alerts (in the component's template) that a writer of
  // its own gives it.
  for (Conhecimento* item : {&first, &second}) {
    const kivGerador::TGerador alone = WrittenAlone(item->CTe, "[%ID%] %MSG%");
    EXPECT_EQ(item->XmlText, alone.ArquivoFormatoXML);
    EXPECT_EQ(item->AlertText, alone.ListaDeAlertas.Text());
  }
  EXPECT_NE(first.XmlText, second.XmlText);
  EXPECT_EQ(first.CTe.infCTe.ID, std::string("CTe") + kKey);
}

// The first document's model is unreadable. The second document getting no text shows that
// GenerateAll stops at the first failure instead of skipping it.
TEST(CTeComponentTest, GenerateAllStopsAtADocumentTheWriterCannotRead) {
  TZemoCTe zemo;
  Conhecimento& bad = zemo.Conhecimentos().Add();
  bad.CTe.Ide.modelo = "5x";
  Conhecimento& good = zemo.Conhecimentos().Add();
  FillKeyFields(good.CTe);
  EXPECT_NE(ErrorOf([&] { zemo.Conhecimentos().GenerateAll(); }), "(no error)");
  EXPECT_EQ(good.XmlText, "");
}

class SaveToFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The save folder must exist, because SaveToFile with no path writes there under the name
    // built from kKey.
    zemo_.Configuracoes().Geral().SetPathSalvar(temp_.Prefix() + "salvar");
    fs::create_directories(temp_.Prefix() + "salvar");
    item_ = &zemo_.Conhecimentos().Add();
    FillKeyFields(item_->CTe);
  }
  TempFolder temp_;
  TZemoCTe zemo_;
  Conhecimento* item_ = nullptr;
};

TEST_F(SaveToFileTest, EmptyPathSavesUnderTheKeyInTheSaveFolder) {
  const std::string expectedPath = temp_.Prefix() + "salvar/" + kKey + "-cte.xml";
  // A path of only blanks counts as empty. The file holds the GenerateXml text plus a final CR LF.
  EXPECT_TRUE(item_->SaveToFile(" "));
  EXPECT_EQ(item_->SavedFileName, expectedPath);
  EXPECT_EQ(item_->LastSaveError(), "");
  EXPECT_EQ(TempFolder::Read(expectedPath), item_->GenerateXml() + "\r\n");
}

TEST_F(SaveToFileTest, GivenPathIsUsedAsIs) {
  const std::string path = temp_.Prefix() + "other.xml";
  EXPECT_TRUE(item_->SaveToFile(path));
  EXPECT_EQ(item_->SavedFileName, path);
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(SaveToFileTest, InvalidPathsGiveFalseAndKeepTheEarlierName) {
  ASSERT_TRUE(item_->SaveToFile(temp_.Prefix() + "first.xml"));
  struct Row {
    const char* name;
    std::string path;
    std::string error;
  };
  // Both a folder that does not exist and a name with no folder part are refused before anything
  // is written.
  const Row rows[] = {
      {"missing folder", temp_.Prefix() + "none/x.xml", "Caminho Inválido: " + temp_.Prefix() + "none/x.xml"},
      {"bare file name", "x.xml", "Caminho Inválido: x.xml"},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(item_->SaveToFile(row.path)) << row.name;
    EXPECT_EQ(item_->LastSaveError(), row.error) << row.name;
    EXPECT_EQ(item_->SavedFileName, temp_.Prefix() + "first.xml") << row.name;
    EXPECT_FALSE(fs::exists(row.path)) << row.name;
  }
  // A later success clears the reason.
  EXPECT_TRUE(item_->SaveToFile(""));
  EXPECT_EQ(item_->LastSaveError(), "");
}

TEST_F(SaveToFileTest, FailedWriteInAnExistingFolderKeepsTheEarlierName) {
  ASSERT_TRUE(item_->SaveToFile(temp_.Prefix() + "first.xml"));
  // A folder stands where the file should go: the folder part exists, the write fails.
  fs::create_directories(temp_.Prefix() + "taken.xml");
  EXPECT_FALSE(item_->SaveToFile(temp_.Prefix() + "taken.xml"));
  EXPECT_EQ(item_->SavedFileName, temp_.Prefix() + "first.xml");
  // This message differs from the invalid-path one: here the folder check passes and the write
  // itself fails.
  EXPECT_EQ(item_->LastSaveError(), "Erro ao gravar o arquivo: " + temp_.Prefix() + "taken.xml");
}

TEST_F(SaveToFileTest, KeyThatCannotBeBuiltGivesFalse) {
  item_->CTe.Ide.modelo = "5x";  // the writer cannot read the model as a number
  // When the key cannot be built the call fails with a reason. SavedFileName stays empty because
  // nothing was saved earlier.
  EXPECT_FALSE(item_->SaveToFile(""));
  EXPECT_NE(item_->LastSaveError(), "");
  EXPECT_EQ(item_->SavedFileName, "");
}

TEST_F(SaveToFileTest, SecretsReachNoTextOfTheDocument) {
  zemo_.Configuracoes().Certificados().Senha = "PIN-s3cr3t";
  zemo_.Configuracoes().WebServices().ProxyPass = "proxy-s3cr3t";
  // The template uses every field, so alert lines carry as much of the document as they can.
  zemo_.Configuracoes().Geral().SetFormatoAlerta("%TAGNIVEL% %ID% %TAG% %DESCRICAO% %MSG%");
  item_->CTe.Ide.cUF = 99;
  zemo_.Conhecimentos().GenerateAll();
  Conhecimento& other = zemo_.Conhecimentos().Add();
  other.CTe.Ide.nCT = -5;  // no key: the writer raises, SaveToFile keeps the reason
  ASSERT_TRUE(item_->SaveToFile(""));
  // Every text that could carry a setting is collected: generated XML, alerts, both kinds of save
  // error and the written file.
  EXPECT_FALSE(item_->SaveToFile(temp_.Prefix() + "none/x.xml"));
  EXPECT_FALSE(other.SaveToFile(""));
  const std::string texts[] = {item_->XmlText, item_->AlertText, item_->LastSaveError(), other.LastSaveError(),
                               TempFolder::Read(item_->SavedFileName)};
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
  }
}

// ---- Printer link ----

TEST(CTeComponentTest, PrinterAndComponentLinkBothWays) {
  // Linking from either side gives the same two-sided link, and repeating the same link changes
  // nothing.
  struct Row {
    const char* name;
    std::function<void(TZemoCTe& zemo, TZemoCTeDACTEClass& printer)> link;
  };
  const Row rows[] = {
      {"through the component", [](TZemoCTe& z, TZemoCTeDACTEClass& p) { z.SetDACTe(&p); }},
      {"through the printer", [](TZemoCTe& z, TZemoCTeDACTEClass& p) { p.SetZemoCTE(&z); }},
  };
  for (const Row& row : rows) {
    TZemoCTe zemo;
    TZemoCTeDACTEClass printer;
    row.link(zemo, printer);
    EXPECT_EQ(zemo.DACTe(), &printer) << row.name;
    EXPECT_EQ(printer.ZemoCTE(), &zemo) << row.name;
    row.link(zemo, printer);  // again: nothing changes
    EXPECT_EQ(zemo.DACTe(), &printer) << row.name;
    EXPECT_EQ(printer.ZemoCTE(), &zemo) << row.name;
  }
}

TEST(CTeComponentTest, UnlinkingThroughEitherSideClearsBoth) {
  const std::function<void(TZemoCTe&, TZemoCTeDACTEClass&)> unlinks[] = {
      [](TZemoCTe& z, TZemoCTeDACTEClass&) { z.SetDACTe(nullptr); },
      [](TZemoCTe&, TZemoCTeDACTEClass& p) { p.SetZemoCTE(nullptr); },
  };
  for (const auto& unlink : unlinks) {
    TZemoCTe zemo;
    auto printer = std::make_unique<TZemoCTeDACTEClass>();
    zemo.SetDACTe(printer.get());
    unlink(zemo, *printer);
    EXPECT_EQ(zemo.DACTe(), nullptr);
    EXPECT_EQ(printer->ZemoCTE(), nullptr);
    // Neither side is told about the other any more.
    printer.reset();
    EXPECT_EQ(zemo.DACTe(), nullptr);
  }
}

TEST(CTeComponentTest, FreeingEitherSideClearsTheOthersLink) {
  {
    TZemoCTe zemo;
    auto printer = std::make_unique<TZemoCTeDACTEClass>();
    zemo.SetDACTe(printer.get());
    printer.reset();
    EXPECT_EQ(zemo.DACTe(), nullptr);
    // Add reads the printer's TipoDACTE, so a stale pointer here would be used at once.
    zemo.Conhecimentos().Add();  // reads the printer link: must not touch the freed printer
  }
  {
    TZemoCTeDACTEClass printer;
    auto zemo = std::make_unique<TZemoCTe>();
    printer.SetZemoCTE(zemo.get());
    zemo.reset();
    EXPECT_EQ(printer.ZemoCTE(), nullptr);
    // GetPathPDF reads the component's save folder through the link.
    EXPECT_EQ(printer.GetPathPDF(), "");  // reads the link: must not touch the freed component
  }
}

TEST(CTeComponentTest, RelinkingMovesTheLink) {
  TZemoCTe zemo1;
  TZemoCTe zemo2;
  auto printer1 = std::make_unique<TZemoCTeDACTEClass>();
  TZemoCTeDACTEClass printer2;

  zemo1.SetDACTe(printer1.get());
  // A component holds one printer, so linking a second one clears the first printer's side.
  zemo1.SetDACTe(&printer2);  // another printer for the same component
  EXPECT_EQ(zemo1.DACTe(), &printer2);
  EXPECT_EQ(printer2.ZemoCTE(), &zemo1);
  EXPECT_EQ(printer1->ZemoCTE(), nullptr);

  // A printer holds one component, so moving it clears the old component's side.
  printer2.SetZemoCTE(&zemo2);  // the printer moves to another component
  EXPECT_EQ(zemo2.DACTe(), &printer2);
  EXPECT_EQ(printer2.ZemoCTE(), &zemo2);
  EXPECT_EQ(zemo1.DACTe(), nullptr);

  printer1.reset();  // the first printer is no partner of anyone any more
  EXPECT_EQ(zemo1.DACTe(), nullptr);
  EXPECT_EQ(zemo2.DACTe(), &printer2);
}

TEST(CTeComponentTest, PrinterRefusesAComponentOfAnotherClass) {
  TZemoCTe zemo;
  TZemoCTeDACTEClass printer;
  printer.SetZemoCTE(&zemo);
  TComponent plain;
  TZemoCTeDACTEClass otherPrinter;
  // Each candidate is refused: a plain component, another printer and the settings subcomponent.
  // After each refusal the existing link is still in place on both sides.
  for (TComponent* wrong : {&plain, static_cast<TComponent*>(&otherPrinter), static_cast<TComponent*>(&zemo.Configuracoes())}) {
    EXPECT_EQ(ErrorOf([&] { printer.SetZemoCTE(wrong); }), "EZemoCTeException: DACTE deve ser do tipo TZemoCTE");
    EXPECT_EQ(printer.ZemoCTE(), &zemo);
    EXPECT_EQ(zemo.DACTe(), &printer);
  }
}

// ---- Printer base ----

TEST(CTeComponentTest, PrinterDefaults) {
  TZemoCTeDACTEClass p;
  EXPECT_EQ(p.ZemoCTE(), nullptr);
  EXPECT_EQ(p.Logo + p.Sistema + p.Usuario + p.Impressora + p.ImprimirHoraSaida_Hora + p.Fax + p.Site + p.Email +
                p.ProtocoloCTE,
            "");
  EXPECT_EQ(p.GetPathPDF(), "");
  // Each pair is a flag's value and its expected default.
  const std::pair<bool, bool> flags[] = {
      {p.ImprimirHoraSaida, false}, {p.MostrarPreview, true}, {p.MostrarStatus, true}, {p.ExpandirLogoMarca, false},
      {p.ImprimirDescPorc, false}, {p.CTeCancelada, false}, {p.ResumoCanhoto, false}, {p.EPECEnviado, false}};
  for (const auto& [value, expected] : flags) EXPECT_EQ(value, expected);
  EXPECT_EQ(p.TipoDACTE, tiSemGeracao);
  EXPECT_EQ(p.TamanhoPapel, tpA4);
  EXPECT_EQ(p.NumCopias, 1);
  EXPECT_DOUBLE_EQ(p.MargemInferior, 0.8);
  EXPECT_DOUBLE_EQ(p.MargemSuperior, 0.8);
  EXPECT_DOUBLE_EQ(p.MargemEsquerda, 0.6);
  EXPECT_DOUBLE_EQ(p.MargemDireita, 0.51);
}

TEST(CTeComponentTest, PrintOperationsOfTheBaseRaise) {
  TZemoCTeDACTEClass p;
  // Each print operation of the base raises with its own operation name. RaiseNotImplemented takes
  // its message from its argument.
  const std::pair<std::function<void()>, const char*> rows[] = {
      {[&] { p.PrintDocument(); }, "Imprimir"},      {[&] { p.PrintDocumentPdf(); }, "ImprimirPDF"},
      {[&] { p.PrintDocument2(); }, "Imprimir"},     {[&] { p.PrintDocument2Pdf(); }, "ImprimirPDF"},
      {[&] { p.PrintDocument3(); }, "Imprimir"},     {[&] { p.PrintDocument3Pdf(); }, "ImprimirPDF"},
      {[] { RaiseNotImplemented("Outra"); }, "Outra"}};
  for (const auto& [call, message] : rows) EXPECT_EQ(ErrorOf(call), std::string("EZemoCTeException: ") + message);
}

TEST(CTeComponentTest, PdfFolderComesFromTheComponentAndIsCreated) {
  TempFolder temp;
  TZemoCTe zemo;
  zemo.Configuracoes().Geral().SetPathSalvar(temp.Prefix() + "salvar/pdf");
  TZemoCTeDACTEClass printer;
  zemo.SetDACTe(&printer);
  // The PDF folder is taken from the save folder on first read. A trailing slash is added and the
  // folder is created on disk.
  EXPECT_EQ(printer.GetPathPDF(), temp.Prefix() + "salvar/pdf/");
  EXPECT_TRUE(fs::is_directory(temp.Prefix() + "salvar/pdf"));
  // Kept once taken: a later change of the save folder does not move it.
  zemo.Configuracoes().Geral().SetPathSalvar(temp.Prefix() + "elsewhere");
  EXPECT_EQ(printer.GetPathPDF(), temp.Prefix() + "salvar/pdf/");

  // A folder set directly also gets a trailing slash and is created.
  printer.SetPathPDF(temp.Prefix() + "own");
  EXPECT_EQ(printer.GetPathPDF(), temp.Prefix() + "own/");
  EXPECT_TRUE(fs::is_directory(temp.Prefix() + "own"));
}

}  // namespace

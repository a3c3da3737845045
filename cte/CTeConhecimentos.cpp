/*
 * Builds, writes and saves the CT-e documents of the component's collection. TConhecimentos
 * accepts only a TZemoCTe owner and takes its settings from it, and each Conhecimento it adds
 * starts from those settings and the linked printer. GenerateXml, SaveToFile and GenerateAll each
 * make a fresh writer over a document's model, give it the alert template and take its XML.
 * SaveToFile also writes the file, and GenerateAll keeps each document's alerts.
 */
#include "cte/CTeConhecimentos.h"

#include "cte/CTeComponent.h"
#include "cte/CTeDACTEClass.h"
#include "cte/CTeW.h"
#include "foundation/DFeUtil.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"

namespace ZemoCTeConhecimentos {

using ZemoCTe::TZemoCTe;

namespace {

// Runs in the member initializer before configuracoes_ is bound, so a wrong or null owner (the
// cast gives null) raises before any reference is taken.
TZemoCTe& RequireZemoCTe(TComponent* owner) {
  auto* zemo = dynamic_cast<TZemoCTe*>(owner);
  if (zemo == nullptr) throw ZemoCTe::EZemoCTeException("AOwner deve ser do tipo TZemoCTe");
  return *zemo;
}

// Each generation gets a writer of its own, with the component's alert template.
void PrepareWriter(morvCTeW::TCTeW& writer, const ZemoCTeConfiguracoes::TConfiguracoes& settings) {
  // Only the alert template is copied, and it has to be set before GenerateXml so that the alerts
  // use it.
  writer.Gerador.Opcoes.FormatoAlerta = settings.Geral().FormatoAlerta();
}

// The folder part of a path, up to and including its last "/"; empty for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // For example, "a/b/c.xml" gives "a/b/".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Conhecimento
// ---------------------------------------------------------------------------------------------

Conhecimento::Conhecimento(TConhecimentos& collection) : collection_(collection) {
  CTe.Ide.tpCTe = kivConversao::tcNormal;
  CTe.Ide.modelo = "57";
  CTe.Ide.verProc = "ZemoCTe";
  const ZemoCTeConfiguracoes::TConfiguracoes& settings = collection.Configuracoes();
  CTe.Ide.tpAmb = settings.WebServices().Ambiente();
  CTe.Ide.tpEmis = settings.Geral().FormaEmissao();
  // Without a linked printer, tpImp keeps the model's own initial value.
  if (const auto* printer = collection.Owner().DACTe()) CTe.Ide.tpImp = printer->TipoDACTE;
}

std::string Conhecimento::GenerateXml() {
  morvCTeW::TCTeW writer(CTe);
  PrepareWriter(writer, collection_.Configuracoes());
  writer.GenerateXml();
  // The writer is local, so its text is moved out rather than copied.
  return std::move(writer.Gerador.ArquivoFormatoXML);
}

bool Conhecimento::SaveToFile(const std::string& path) {
  // Cleared first so that a successful call leaves it empty.
  lastSaveError_.clear();
  try {
    morvCTeW::TCTeW writer(CTe);
    PrepareWriter(writer, collection_.Configuracoes());
    writer.GenerateXml();

    std::string target = path;
    if (DFeUtil::IsEmpty(target)) {
      const std::string& id = CTe.infCTe.ID;
      // The start is counted back from the end of the ID so that its last 44 characters, the
      // access key, name the file. For example, an ID of 47 characters gives a start of 4.
      const long long from = static_cast<long long>(id.size()) - 43;
      target = ZemoUtil::WithTrailingPathDelimiter(collection_.Configuracoes().Geral().PathSalvar()) +
               rtl::Copy(id, from, 44) + "-cte.xml";
    }
    // Raised inside the try, so the message ends up in lastSaveError_ and the call returns false
    // instead of throwing.
    if (DFeUtil::IsEmpty(target) || !rtl::DirectoryExists(FolderOf(target)))
      throw ZemoCTe::EZemoCTeException("Caminho Inválido: " + target);

    // The document is saved whatever the alerts; they are for GenerateAll to report.
    if (!writer.Gerador.SaveToFile(target)) {
      lastSaveError_ = "Erro ao gravar o arquivo: " + target;
      return false;
    }
    // Set only after a successful write, so a failure keeps the previous name.
    SavedFileName = target;
    return true;
  } catch (const Exception& e) {
    lastSaveError_ = e.Message();
  } catch (const std::exception& e) {
    lastSaveError_ = e.what();
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// TConhecimentos
// ---------------------------------------------------------------------------------------------

TConhecimentos::TConhecimentos(TComponent* owner)
    : owner_(RequireZemoCTe(owner)), configuracoes_(owner_.Configuracoes()) {}

TConhecimentos::~TConhecimentos() = default;

Conhecimento& TConhecimentos::Add() {
  Conhecimento& item = *items_.emplace_back(std::make_unique<Conhecimento>(*this));
  item.CTe.Ide.tpAmb = configuracoes_.WebServices().Ambiente();
  return item;
}

Conhecimento& TConhecimentos::Items(int index) const {
  // For example, with 3 items, index 3 or -1 raises.
  if (index < 0 || index >= Count()) rtl::RaiseListIndex(index);
  return *items_[static_cast<std::size_t>(index)];
}

void TConhecimentos::Delete(int index) {
  // Called only for its bounds check, so an out-of-range index raises before erase. Erasing
  // destroys the item and leaves references to it dangling.
  Items(index);
  items_.erase(items_.begin() + index);
}

void TConhecimentos::GenerateAll() {
  // Alerts do not stop the run: each document keeps its own.
  for (const std::unique_ptr<Conhecimento>& item : items_) {
    morvCTeW::TCTeW writer(item->CTe);
    PrepareWriter(writer, configuracoes_);
    writer.GenerateXml();
    // Both fields are replaced on every run, so no text from an earlier run survives.
    item->XmlText = std::move(writer.Gerador.ArquivoFormatoXML);
    item->AlertText = writer.Gerador.ListaDeAlertas.Text();
  }
}

}  // namespace ZemoCTeConhecimentos

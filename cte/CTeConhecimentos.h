// The CT-e component's document collection: TConhecimentos of Conhecimento items, each owning
// one CT-e model that it writes as XML and saves under its access key
// (namespace ZemoCTeConhecimentos).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cte/CTe.h"
#include "cte/CTeConfiguracoes.h"
#include "foundation/Component.h"

namespace ZemoCTe {
class TZemoCTe;
}

namespace ZemoCTeConhecimentos {

class TConhecimentos;

class Conhecimento {
 public:
  // A new CT-e of model 57, normal kind, with the component's environment, emission form and,
  // when a printer is linked, its print format.
  explicit Conhecimento(TConhecimentos& collection);
  Conhecimento(const Conhecimento&) = delete;
  Conhecimento& operator=(const Conhecimento&) = delete;

  morvCTe::TCTe CTe;               // the document's model
  std::string XmlText;             // the XML made by TConhecimentos::GenerateAll
  bool Confirmed = false;          // set by the batch-result and situation services
  std::string StatusText;          // set by the batch-result and situation services
  std::string AlertText;           // the writer's alerts, each followed by CR LF (GenerateAll)
  std::string SavedFileName;       // the file written last by SaveToFile

  // The document's XML text, written with the component's alert template; alerts are ignored.
  std::string GenerateXml();
  // Writes the XML to `path`, or, when it is blank, into the save folder under the access key
  // with "-cte.xml". False (and SavedFileName unchanged) when the folder does not exist or the
  // writing fails; the reason is then in LastSaveError().
  bool SaveToFile(const std::string& path = "");
  // Why the latest SaveToFile failed; empty after a successful one.
  const std::string& LastSaveError() const { return lastSaveError_; }

  TConhecimentos& Collection() const { return collection_; }

 private:
  TConhecimentos& collection_;
  std::string lastSaveError_;
};

class TConhecimentos {
 public:
  // Raises EZemoCTeException "AOwner deve ser do tipo TZemoCTe" unless the owner is a TZemoCTe.
  explicit TConhecimentos(TComponent* owner);
  TConhecimentos(const TConhecimentos&) = delete;
  TConhecimentos& operator=(const TConhecimentos&) = delete;
  ~TConhecimentos();

  // A new document at the end.
  Conhecimento& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // The document at the 0-based index; raises "List index out of bounds (%d)" outside the list.
  Conhecimento& Items(int index) const;
  Conhecimento& operator[](int index) const { return Items(index); }
  Conhecimento& GetItem(int index) const { return Items(index); }
  void Delete(int index);
  void Clear() { items_.clear(); }
  // For every document in order: its XML into XmlText and the writer's alerts into AlertText.
  void GenerateAll();
  std::string GetNamePath() const { return "Conhecimento"; }

  ZemoCTe::TZemoCTe& Owner() const { return owner_; }
  ZemoCTeConfiguracoes::TConfiguracoes& Configuracoes() const { return configuracoes_; }

 private:
  ZemoCTe::TZemoCTe& owner_;
  ZemoCTeConfiguracoes::TConfiguracoes& configuracoes_;
  std::vector<std::unique_ptr<Conhecimento>> items_;
};

}  // namespace ZemoCTeConhecimentos

// A writer over a small document, for the tests of the body group writers: the writer is set
// up as GenerateXml leaves it for the document's version, so that one group writer can be
// called alone and its fragment compared.
#pragma once

#include <string>

#include "nfe/NFe.h"
#include "nfe/NFeW.h"

namespace nfewcorpo {

struct Escrita {
  kivNFe::TNFe nfe;
  kivNFeW::TNFeW writer{nfe};

  // A document of `version` with `items` empty items.
  explicit Escrita(double version, int items = 1) {
    nfe.infNFe.SetVersao(version);
    writer.Versao310 = nfe.infNFe.Versao() >= 3.1;
    for (int i = 0; i < items; ++i) nfe.Det.Add();
  }

  kivNFe::TDetCollectionItem& Item(int i = 0) { return nfe.Det[i]; }
  const std::string& Xml() const { return writer.Gerador.ArquivoFormatoXML; }
  // The alerts, one per line.
  std::string Alertas() const {
    std::string text;
    for (int i = 0; i < writer.Gerador.ListaDeAlertas.Count(); ++i) text += writer.Gerador.ListaDeAlertas[i] + "\n";
    return text;
  }
  void Limpar() {
    writer.Gerador.ArquivoFormatoXML.clear();
    writer.Gerador.ListaDeAlertas.Clear();
  }
};

// Alert line of the default template.
inline std::string Alerta(const std::string& path, const std::string& id, const std::string& tag,
                          const std::string& description, const std::string& message) {
  return "TAG:" + path + " ID:" + id + "/" + tag + "(" + description + ") - " + message + ".\n";
}

}  // namespace nfewcorpo

// TZemoCTeDACTEClass: the base class of DACTE printers (the printed form of a CT-e). It is
// linked with one CT-e component both ways; its print operations belong to the printers
// derived from it and only raise here (namespace ZemoCTeDACTEClass).
#pragma once

#include <string>
#include <string_view>

#include "foundation/Component.h"
#include "foundation/Conversao.h"

namespace morvCTe {
class TCTe;
}
namespace ZemoCTe {
class TZemoCTe;
}

namespace ZemoCTeDACTEClass {

// Raises a general exception (EZemoCTeException) whose message is the operation's name.
[[noreturn]] void RaiseNotImplemented(std::string_view operation);

class TZemoCTeDACTEClass : public TComponent {
 public:
  explicit TZemoCTeDACTEClass(TComponent* owner = nullptr);
  ~TZemoCTeDACTEClass() override = default;

  ZemoCTe::TZemoCTe* ZemoCTE() const { return zemoCTe_; }
  // Links the component (or none) both ways; raises EZemoCTeException "DACTE deve ser do tipo
  // TZemoCTE", keeping the link, when the component is not a TZemoCTe.
  void SetZemoCTE(TComponent* component);

  std::string Logo;
  std::string Sistema;
  std::string Usuario;
  // The PDF folder ending in "/": the stored one, else (kept from then on) the linked
  // component's save folder; created when missing.
  std::string GetPathPDF();
  void SetPathPDF(std::string value) { pathPDF_ = std::move(value); }
  std::string Impressora;
  bool ImprimirHoraSaida = false;
  std::string ImprimirHoraSaida_Hora;
  bool MostrarPreview = true;
  bool MostrarStatus = true;
  kivConversao::TkivTipoImpressao TipoDACTE = kivConversao::tiSemGeracao;
  kivConversao::TkivTamanhoPapel TamanhoPapel = kivConversao::tpA4;
  int NumCopias = 1;
  bool ExpandirLogoMarca = false;
  std::string Fax;
  std::string Site;
  std::string Email;
  bool ImprimirDescPorc = false;
  std::string ProtocoloCTE;
  double MargemInferior = 0.8;     // centimetres
  double MargemSuperior = 0.8;
  double MargemEsquerda = 0.6;
  double MargemDireita = 0.51;
  bool CTeCancelada = false;
  bool ResumoCanhoto = false;
  bool EPECEnviado = false;

  // Printing belongs to the derived printers; here each raises "Imprimir" or "ImprimirPDF".
  // The document is the one to print, or none for every document of the linked component.
  virtual void PrintDocument(const morvCTe::TCTe* cte = nullptr);
  virtual void PrintDocumentPdf(const morvCTe::TCTe* cte = nullptr);
  virtual void PrintDocument2(const morvCTe::TCTe* cte = nullptr);
  virtual void PrintDocument2Pdf(const morvCTe::TCTe* cte = nullptr);
  virtual void PrintDocument3(const morvCTe::TCTe* cte = nullptr);
  virtual void PrintDocument3Pdf(const morvCTe::TCTe* cte = nullptr);

 protected:
  // Drops the component link when the linked component is destroyed.
  void Notification(TComponent* component, TOperation operation) override;

 private:
  ZemoCTe::TZemoCTe* zemoCTe_ = nullptr;
  std::string pathPDF_;
};

}  // namespace ZemoCTeDACTEClass

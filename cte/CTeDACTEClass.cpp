/*
 * Links a DACTE printer with one CT-e component, finds its PDF folder and supplies print
 * operations that only raise until a derived printer overrides them. SetZemoCTE and the
 * component's SetDACTe keep the link both ways. The free notification clears the pointer when the
 * component is destroyed.
 */
#include "cte/CTeDACTEClass.h"

#include "cte/CTeComponent.h"
#include "foundation/DFeUtil.h"
#include "foundation/Files.h"
#include "foundation/Util.h"

namespace ZemoCTeDACTEClass {

void RaiseNotImplemented(std::string_view operation) {
  throw ZemoCTe::EZemoCTeException(std::string(operation));
}

TZemoCTeDACTEClass::TZemoCTeDACTEClass(TComponent* owner) : TComponent(owner) {}

void TZemoCTeDACTEClass::SetZemoCTE(TComponent* component) {
  // Returning on the same component ends the mutual calls: when the component's setter calls back,
  // zemoCTe_ already holds it.
  if (component == zemoCTe_) return;
  ZemoCTe::TZemoCTe* zemo = dynamic_cast<ZemoCTe::TZemoCTe*>(component);
  // Raised before anything changes, so the old link stays.
  if (component != nullptr && zemo == nullptr) throw ZemoCTe::EZemoCTeException("DACTE deve ser do tipo TZemoCTE");
  if (zemoCTe_ != nullptr) zemoCTe_->RemoveFreeNotification(this);
  // As in the component's setter: store first, then let the old partner unlink itself.
  ZemoCTe::TZemoCTe* old = zemoCTe_;
  zemoCTe_ = zemo;
  // The old component is unlinked only if it still points to a printer.
  if (old != nullptr && old->DACTe() != nullptr) old->SetDACTe(nullptr);
  if (zemo != nullptr) {
    zemo->FreeNotification(this);
    zemo->SetDACTe(this);
  }
}

void TZemoCTeDACTEClass::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The component is half destroyed by now: only its address is compared.
  if (operation == opRemove && zemoCTe_ != nullptr && component == zemoCTe_) zemoCTe_ = nullptr;
}

std::string TZemoCTeDACTEClass::GetPathPDF() {
  // Copied once, so later changes to PathSalvar are not followed.
  if (DFeUtil::IsEmpty(pathPDF_) && zemoCTe_ != nullptr)
    pathPDF_ = zemoCTe_->Configuracoes().Geral().PathSalvar();
  if (DFeUtil::IsNotEmpty(pathPDF_) && !rtl::DirectoryExists(pathPDF_)) rtl::ForceDirectories(pathPDF_);
  return ZemoUtil::WithTrailingPathDelimiter(pathPDF_);
}

// All six variants raise; a derived printer must override each one it supports.
void TZemoCTeDACTEClass::PrintDocument(const morvCTe::TCTe*) { RaiseNotImplemented("Imprimir"); }
void TZemoCTeDACTEClass::PrintDocumentPdf(const morvCTe::TCTe*) { RaiseNotImplemented("ImprimirPDF"); }
void TZemoCTeDACTEClass::PrintDocument2(const morvCTe::TCTe*) { RaiseNotImplemented("Imprimir"); }
void TZemoCTeDACTEClass::PrintDocument2Pdf(const morvCTe::TCTe*) { RaiseNotImplemented("ImprimirPDF"); }
void TZemoCTeDACTEClass::PrintDocument3(const morvCTe::TCTe*) { RaiseNotImplemented("Imprimir"); }
void TZemoCTeDACTEClass::PrintDocument3Pdf(const morvCTe::TCTe*) { RaiseNotImplemented("ImprimirPDF"); }

}  // namespace ZemoCTeDACTEClass

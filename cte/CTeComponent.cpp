#include "cte/CTeComponent.h"

#include <cstdio>

#include "cte/CTeConhecimentos.h"
#include "cte/CTeDACTEClass.h"
#include "foundation/Text1252.h"
#include "services/CTeWebServices.h"
#include "services/EventoCTe.h"
#include "services/InutCTe.h"

namespace ZemoCTe {

using ZemoCTeConfiguracoes::TConfiguracoes;
using ZemoCTeConhecimentos::TConhecimentos;
using ZemoCTeDACTEClass::TZemoCTeDACTEClass;

TZemoCTe::TZemoCTe(TComponent* owner) : TComponent(owner) {
  configuracoes_ = std::make_unique<TConfiguracoes>(this);
  configuracoes_->SetName("Configuracoes");
  configuracoes_->SetSubComponent(true);

  conhecimentos_ = std::make_unique<TConhecimentos>(this);

  eventoCTe_ = std::make_unique<morvEventoCTe::TEventoCTe>();
  inutCTe_ = std::make_unique<morvInutCTe::TinutCTe>();
  // The clients keep references to the settings, the collection and the event request.
  webServices_ = std::make_unique<ZemoCTeWebServices::TWebServices>(*this);

  // The settings leave the attempts at 0; a component always retries.
  if (configuracoes_->WebServices().Tentativas() < 1) configuracoes_->WebServices().SetTentativas(5);
}

TZemoCTe::~TZemoCTe() {
  configuracoes_.reset();
  conhecimentos_.reset();
  // No client touches what it refers to while it is destroyed.
  eventoCTe_.reset();
  inutCTe_.reset();
  webServices_.reset();
}

void TZemoCTe::SetDACTe(TZemoCTeDACTEClass* printer) {
  if (printer == dacte_) return;
  if (dacte_ != nullptr) dacte_->RemoveFreeNotification(this);
  // The old printer is unlinked through its own setter, which calls back here with none; the
  // new value is stored first so that the call-back finds the links already moved on.
  TZemoCTeDACTEClass* old = dacte_;
  dacte_ = printer;
  if (old != nullptr && old->ZemoCTE() != nullptr) old->SetZemoCTE(nullptr);
  if (printer != nullptr) {
    printer->FreeNotification(this);
    printer->SetZemoCTE(this);
  }
}

void ShowMessageOnConsole(const std::string& Mensagem) {
  const std::string line = text1252::ToUtf8(Mensagem) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void TZemoCTe::SetStatus(std::uint8_t value) {
  if (value == status_) return;
  status_ = value;
  if (OnStatusChange) OnStatusChange(*this);
}

void TZemoCTe::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The printer is half destroyed by now: only its address is compared.
  if (operation == opRemove && dacte_ != nullptr && component == dacte_) dacte_ = nullptr;
}

}  // namespace ZemoCTe

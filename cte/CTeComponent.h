// TZemoCTe: the CT-e component. It owns its settings and its document collection, can be linked
// with one DACTE printer (each side drops the link when the other goes away) and tells its
// users about status changes and log messages (namespace ZemoCTe).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cte/CTeConfiguracoes.h"
#include "foundation/Component.h"
#include "foundation/Exceptions.h"

namespace ZemoCTeConhecimentos {
class TConhecimentos;
}
namespace ZemoCTeDACTEClass {
class TZemoCTeDACTEClass;
}
namespace ZemoCTeWebServices {
class TWebServices;
}
namespace morvEventoCTe {
class TEventoCTe;
}
namespace morvInutCTe {
class TinutCTe;
}

namespace ZemoCTe {

// The exception class of the component and of the services that work through it.
class EZemoCTeException : public Exception {
  using Exception::Exception;
};

class TZemoCTe;
// Receives the log messages of the services.
using TZemoCTeLog = std::function<void(const std::string& Mensagem)>;
// Called with the component as sender.
using TNotifyEvent = std::function<void(TZemoCTe& Sender)>;
// Shows a service summary to the user; must return at once (no dialog waits for an answer).
using TZemoCTeMessage = std::function<void(const std::string& Mensagem)>;

// The message handler a new component starts with: the text, as UTF-8, and a line end on
// standard output.
void ShowMessageOnConsole(const std::string& Mensagem);

class TZemoCTe : public TComponent {
 public:
  // Creates the settings (with 5 attempts), the empty document collection, the event and
  // number-voiding requests and the web-services container with its nine clients.
  explicit TZemoCTe(TComponent* owner = nullptr);
  // Frees the settings, the collection, the event request, the voiding request and the web
  // services, in this order; a linked printer is told and unlinks itself.
  ~TZemoCTe() override;

  ZemoCTeDACTEClass::TZemoCTeDACTEClass* DACTe() const { return dacte_; }
  // Links the printer (or none) both ways; an earlier printer is unlinked.
  void SetDACTe(ZemoCTeDACTEClass::TZemoCTeDACTEClass* printer);
  ZemoCTeConfiguracoes::TConfiguracoes& Configuracoes() { return *configuracoes_; }
  const ZemoCTeConfiguracoes::TConfiguracoes& Configuracoes() const { return *configuracoes_; }
  ZemoCTeConhecimentos::TConhecimentos& Conhecimentos() { return *conhecimentos_; }
  const ZemoCTeConhecimentos::TConhecimentos& Conhecimentos() const { return *conhecimentos_; }
  ZemoCTeWebServices::TWebServices& WebServices() const { return *webServices_; }
  morvEventoCTe::TEventoCTe& EventoCTe() const { return *eventoCTe_; }
  morvInutCTe::TinutCTe& InutCTe() const { return *inutCTe_; }

  // What the component is doing: 0 idle, 1 status query, 2 batch submission, 3 batch result,
  // 4 situation query, 5 cancellation, 6 number voiding, 8 register query, 11 event submission.
  std::uint8_t Status() const { return status_; }
  // A different value is stored and reported to OnStatusChange; the same value does nothing.
  void SetStatus(std::uint8_t value);

  TNotifyEvent OnStatusChange;
  TZemoCTeLog OnGerarLog;
  // Where the services show their summaries when WebServices.Visualizar is set; replaceable.
  TZemoCTeMessage ShowMessage = ShowMessageOnConsole;

 protected:
  // Drops the printer link when the linked printer is destroyed.
  void Notification(TComponent* component, TOperation operation) override;

 private:
  ZemoCTeDACTEClass::TZemoCTeDACTEClass* dacte_ = nullptr;
  std::unique_ptr<ZemoCTeConfiguracoes::TConfiguracoes> configuracoes_;
  std::unique_ptr<ZemoCTeConhecimentos::TConhecimentos> conhecimentos_;
  std::unique_ptr<morvEventoCTe::TEventoCTe> eventoCTe_;
  std::unique_ptr<morvInutCTe::TinutCTe> inutCTe_;
  std::unique_ptr<ZemoCTeWebServices::TWebServices> webServices_;
  std::uint8_t status_ = 0;
};

}  // namespace ZemoCTe

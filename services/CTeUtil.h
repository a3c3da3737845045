// CTeUtil: class-only operations of the CT-e web services (namespace ZemoCTeUtil). Each group of
// operations lives in its own source file and its own section below; this one declares the
// service endpoints (CTeUtil.cpp) and the test-only redirection of every host to this machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ZemoCTeUtil {

// The CT-e services; every other value of the byte has no URL.
enum TServiceKind : std::uint8_t {
  skRecepcao = 16,            // batch submission
  skRetRecepcao = 17,         // batch result (also the receipt query)
  skCancelamento = 18,        // cancellation
  skInutilizacao = 19,        // number voiding
  skConsulta = 20,            // situation query
  skStatusServico = 21,       // service status
  skConsultaCadastro = 22,    // taxpayer-register query
  skRecepcaoEvento = 23,      // event submission at the state's own authority
  skRecepcaoEventoEPEC = 24,  // EPEC event submission at the contingency authority
};

class CTeUtil {
 public:
  CTeUtil() = delete;

  // -------------------------------------------------------------------------------------------
  // Service endpoints (CTeUtil.cpp)
  // -------------------------------------------------------------------------------------------

  // The URL of the service for the state code, the environment code (1 production, anything
  // else homologation) and the emission-form code (1, 4, 5 by state; 7 and 8 the two
  // contingency authorities); never empty: raises Exception "URL não disponível para o Estado
  // solicitado." where there is none.
  static std::string GetServiceUrl(int ufCode, int environmentCode, int emissionFormCode, TServiceKind kind);

  // The table routines behind GetServiceUrl, each taking (environment code, kind) and giving the
  // URL or the empty text. The authority tables:
  static std::string GetUrlShared(int environmentCode, TServiceKind kind);
  static std::string GetUrlMG(int environmentCode, TServiceKind kind);
  static std::string GetUrlRS(int environmentCode, TServiceKind kind);
  static std::string GetUrlSP(int environmentCode, TServiceKind kind);
  static std::string GetUrlMS(int environmentCode, TServiceKind kind);
  static std::string GetUrlMT(int environmentCode, TServiceKind kind);
  static std::string GetUrlPR(int environmentCode, TServiceKind kind);
  // The states served by another authority: the register row is the state's own (empty where
  // the state has none), every other kind goes to the parent table.
  static std::string GetUrlAC(int environmentCode, TServiceKind kind);
  static std::string GetUrlAL(int environmentCode, TServiceKind kind);
  static std::string GetUrlAP(int environmentCode, TServiceKind kind);
  static std::string GetUrlAM(int environmentCode, TServiceKind kind);
  static std::string GetUrlBA(int environmentCode, TServiceKind kind);
  static std::string GetUrlCE(int environmentCode, TServiceKind kind);
  static std::string GetUrlDF(int environmentCode, TServiceKind kind);
  static std::string GetUrlES(int environmentCode, TServiceKind kind);
  static std::string GetUrlGO(int environmentCode, TServiceKind kind);
  static std::string GetUrlMA(int environmentCode, TServiceKind kind);
  static std::string GetUrlPA(int environmentCode, TServiceKind kind);
  static std::string GetUrlPB(int environmentCode, TServiceKind kind);
  static std::string GetUrlPE(int environmentCode, TServiceKind kind);
  static std::string GetUrlPI(int environmentCode, TServiceKind kind);
  static std::string GetUrlRJ(int environmentCode, TServiceKind kind);
  static std::string GetUrlRN(int environmentCode, TServiceKind kind);
  static std::string GetUrlRO(int environmentCode, TServiceKind kind);
  static std::string GetUrlRR(int environmentCode, TServiceKind kind);
  static std::string GetUrlSC(int environmentCode, TServiceKind kind);
  static std::string GetUrlSE(int environmentCode, TServiceKind kind);
  static std::string GetUrlTO(int environmentCode, TServiceKind kind);
};

// ---------------------------------------------------------------------------------------------
// Test support (CTeUtil.cpp)
// ---------------------------------------------------------------------------------------------

// While an object lives, every URL of the endpoint tables keeps its path but goes to `baseUrl`,
// which must be "http://" or "https://" followed by "127.0.0.1" or "localhost" and an optional
// ":port" (1 to 65535), nothing else. Any other text raises Exception and changes nothing, so a
// test can never reach an authority's host. The destructor restores the previous setting.
class TLocalServiceHost {
 public:
  explicit TLocalServiceHost(std::string_view baseUrl);
  ~TLocalServiceHost();
  TLocalServiceHost(const TLocalServiceHost&) = delete;
  TLocalServiceHost& operator=(const TLocalServiceHost&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace ZemoCTeUtil

using ZemoCTeUtil::CTeUtil;

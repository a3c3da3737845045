// The settings of the CT-e component: general, web-service, certificate and file-folder settings
// grouped under one TConfiguracoes. Every value starts as set by the constructors; nothing is
// read from files or the environment. Folders use "/" as delimiter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Component.h"
#include "foundation/Conversao.h"
#include "foundation/DateTime.h"
#include "services/Certificado.h"

namespace ZemoCTeConfiguracoes {

class TConfiguracoes;

// The alert template used when the configured one is empty or holds no placeholder.
inline constexpr std::string_view DefaultFormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

class TGeralConf : public TComponent {
 public:
  explicit TGeralConf(TComponent* owner);

  kivConversao::TkivTipoEmissao FormaEmissao() const { return formaEmissao_; }
  // Stores the form and its layout code number (teNormal 1 ... teOffLine 9).
  void SetFormaEmissao(kivConversao::TkivTipoEmissao value);
  int FormaEmissaoCodigo() const { return formaEmissaoCodigo_; }
  bool Salvar = false;                  // keep copies of requests and answers
  bool AtualizarXMLCancelado = true;    // a reported cancellation updates the document file
  // The save folder, trimmed and ending in "/"; the program's folder when none is set.
  std::string PathSalvar() const;
  void SetPathSalvar(std::string value) { pathSalvar_ = std::move(value); }
  std::string PathSchemas;              // schema folder of the validation
  bool ExibirErroSchema = true;         // read by no operation
  // The configured template, or the default one when it is empty or has no placeholder.
  std::string FormatoAlerta() const;
  void SetFormatoAlerta(std::string value) { formatoAlerta_ = std::move(value); }

  // Writes `content` (single-byte text) line by line, each line ended by CR LF, into the folder
  // of `fileName` when it names one, else into `folder`, else into PathSalvar(); missing
  // folders are created. Returns true; any failure raises "Erro ao salvar. " + its cause.
  bool SaveFile(const std::string& fileName, std::string_view content, const std::string& folder = "") const;
  // Writes `bytes` exactly as given, no line split or ended, where SaveFile would write
  // `fileName`; the same folders, the same errors.
  bool SaveBytes(const std::string& fileName, std::string_view bytes, const std::string& folder = "") const;

 private:
  // Where SaveFile and SaveBytes write `fileName`, its folder created.
  std::string SavePath(const std::string& fileName, const std::string& folder) const;

  kivConversao::TkivTipoEmissao formaEmissao_ = kivConversao::teNormal;
  int formaEmissaoCodigo_ = 1;
  std::string pathSalvar_;
  std::string formatoAlerta_{DefaultFormatoAlerta};
};

class TWebServicesConf : public TComponent {
 public:
  explicit TWebServicesConf(TComponent* owner);

  bool Visualizar = false;              // show each service summary
  const std::string& UF() const { return uf_; }
  // Stores the abbreviation and its numeric code; raises "UF inválida" (and changes nothing)
  // for a text that is not one of the 27 abbreviations (case-sensitive).
  void SetUF(const std::string& value);
  int UFCodigo() const { return ufCodigo_; }
  kivConversao::TkivTipoAmbiente Ambiente() const { return ambiente_; }
  // Stores the environment and its code number (1 production, 2 homologation).
  void SetAmbiente(kivConversao::TkivTipoAmbiente value);
  int AmbienteCodigo() const { return ambienteCodigo_; }
  std::string ProxyHost;
  std::string ProxyPort;
  std::string ProxyUser;
  std::string ProxyPass;                // secret: never logged, saved or put in a message
  std::uint32_t AguardarConsultaRet = 0;  // milliseconds before the first batch-result query
  int Tentativas() const { return tentativas_; }
  // A value above 0 is stored; 0 or less stores 5.
  void SetTentativas(int value);
  std::uint32_t IntervaloTentativas() const { return intervaloTentativas_; }
  // 0 and 1000 or more are stored; 1 to 999 store 1000 (milliseconds).
  void SetIntervaloTentativas(std::uint32_t value);
  bool AjustaAguardaConsultaRet = false;
  bool Salvar = false;                  // keep copies of the SOAP envelopes
  // PEM file of the authorities that sign the services' server certificates (their chain is not
  // in the system's bundle); the system's bundle when empty. The server is always verified.
  std::string CABundle;

 private:
  std::string uf_;
  int ufCodigo_ = 0;
  kivConversao::TkivTipoAmbiente ambiente_ = kivConversao::taHomologacao;
  int ambienteCodigo_ = 2;
  int tentativas_ = 0;
  std::uint32_t intervaloTentativas_ = 0;
};

class TCertificadosConf : public TComponent {
 public:
  using TComponent::TComponent;

  // The serial number without blanks, ASCII letters in upper case, trimmed.
  std::string NumeroSerie() const;
  void SetNumeroSerie(std::string_view value);
  // The certificate's expiry date, subject and CNPJ: 0 or empty while no serial number is set;
  // otherwise the kept values, looked up (GetCertificate, with its errors) while still 0 or empty.
  TDateTime DataVenc();
  std::string SubjectName();
  std::string CNPJ();
  // The password of the PKCS#12 file, or the token's PIN when ModuloPKCS11 is set; secret: never
  // logged, saved or shown.
  std::string Senha;
  // The folder of PKCS#12 files that stands for the certificate store, ending in "/"; the
  // "certificados" folder beside the program when none is set.
  std::string PathCertificados() const;
  void SetPathCertificados(std::string value) { pathCertificados_ = std::move(value); }
  // The path of the token maker's PKCS#11 module (a shared library). When set (not blank), the
  // certificate is looked for on that module's tokens instead of the store folder.
  std::string ModuloPKCS11;
  // The label of the token to use among the module's tokens; every present token when blank.
  std::string RotuloToken;

  // The certificate whose serial is NumeroSerie: from the tokens of ModuloPKCS11 when it is set
  // (Senha handed to the token by the first lookup that needs its key; the session is kept for
  // the process), else from the store folder opened with Senha. Keeps its expiry, subject and
  // CNPJ (a certificate without CNPJ leaves the kept one). Raises "Número de Série do
  // Certificado Digital não especificado !" for an empty serial, "Certificado Digital não
  // encontrado!" when no file or token holds it, and the store's errors (wrong password or PIN,
  // unreadable file, no private key, "Erro ao criar a chave do CSP.", the token's errors).
  // Nothing kept is reset on failure.
  ZemoCertificados::PCertificado GetCertificate();
  // Empties the certificates the folder and token stores keep between lookups; a token stays
  // logged in and the PINs it refused stay refused. Certificates held by callers stay valid.
  static void ClearCache();

 private:
  std::string numeroSerie_;
  TDateTime dataVenc_ = 0;
  std::string subjectName_;
  std::string cnpj_;
  std::string pathCertificados_;
};

class TArquivosConf : public TComponent {
 public:
  explicit TArquivosConf(TConfiguracoes& owner);

  bool Salvar = false;                  // also write documents into the folders of their kinds
  bool PastaMensal = false;             // add a "yyyymm" sub-folder
  bool AdicionarLiteral = false;        // add the literal sub-folder of the kind of file
  bool EmissaoPathCTe = false;          // month from the emission date (read by the callers)
  bool SalvarCCeCanEvento = false;      // correction and cancellation events into the event folder
  std::string PathCTe;
  std::string PathCan;
  std::string PathCCe;
  std::string PathInu;
  std::string PathEPEC;                 // read by no operation
  std::string PathEvento;

  // The folder for a kind of file, created when missing; `date` 0 means today for the monthly
  // sub-folder. A name added here is not followed by "/".
  std::string ResolvePathCTe(TDateTime date = 0) const;
  std::string ResolvePathCan(TDateTime date = 0) const;
  std::string ResolvePathCCe(TDateTime date = 0) const;
  std::string ResolvePathInu(TDateTime date = 0) const;
  // As above, then the sub-folder of the event type (none for the types without one).
  std::string ResolvePathEvento(kivConversao::TkivTpEvento tipoEvento, TDateTime date = 0) const;

 private:
  std::string Resolve(const std::string& configured, std::string_view literal, TDateTime date) const;

  TConfiguracoes& owner_;
};

class TConfiguracoes : public TComponent {
 public:
  explicit TConfiguracoes(TComponent* owner);
  // Frees Geral, WebServices, Certificados and Arquivos in this order.
  ~TConfiguracoes() override;

  TGeralConf& Geral() { return *geral_; }
  const TGeralConf& Geral() const { return *geral_; }
  TWebServicesConf& WebServices() { return *webServices_; }
  const TWebServicesConf& WebServices() const { return *webServices_; }
  TCertificadosConf& Certificados() { return *certificados_; }
  const TCertificadosConf& Certificados() const { return *certificados_; }
  TArquivosConf& Arquivos() { return *arquivos_; }
  const TArquivosConf& Arquivos() const { return *arquivos_; }

 private:
  std::unique_ptr<TGeralConf> geral_;
  std::unique_ptr<TWebServicesConf> webServices_;
  std::unique_ptr<TCertificadosConf> certificados_;
  std::unique_ptr<TArquivosConf> arquivos_;
};

}  // namespace ZemoCTeConfiguracoes

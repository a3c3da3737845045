/*
 * Holds the CT-e component's settings as four named subcomponents owned by TConfiguracoes: general
 * options and save paths, the web-service target (state, environment, retries), the certificate
 * serial and folder, and the archive folders for each document kind. Setters store a numeric code
 * beside each enum or state they keep, so the two forms stay in step. The archive resolvers start
 * from the configured folder or the general save path, may add a year-month folder and a literal
 * kind name, then create the folder. The save helpers pick a folder from the file name, the
 * argument or the save path, and turn any write failure into one "Erro ao salvar." exception.
 */
#include "cte/CTeConfiguracoes.h"

#include "foundation/ConversaoUF.h"
#include "foundation/DFeUtil.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "foundation/StringList.h"
#include "foundation/Util.h"

namespace ZemoCTeConfiguracoes {

using namespace kivConversao;

namespace {

// The state a new component serves: São Paulo, entry 24 of the shared state tables.
constexpr std::size_t kDefaultUFIndex = 24;

// Adds the delimiter without trimming: the folder texts of the resolvers are kept as given.
std::string WithDelimiter(std::string folder) {
  // Only a missing final "/" is added, so "a/b" becomes "a/b/" and "a/b/" stays as it is.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  // The size is checked first so the substring never starts before the text; an empty tail always
  // matches.
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The event folders by event type; the types without a folder of their own use the event folder.
std::string_view EventSubFolder(TkivTpEvento tipo) {
  // Any other event type yields the empty text, which ResolvePathEvento reads as "no subfolder".
  switch (tipo) {
    case teCCe: return "CCe";
    case teCancelamento: return "Cancelamento";
    case teManifDestConfirmacao: return "Confirmacao";
    case teManifDestCiencia: return "Ciencia";
    case teManifDestDesconhecimento: return "Desconhecimento";
    case teManifDestOperNaoRealizada: return "NaoRealizada";
    case teEPEC: return "EPEC";
    case teMultiModal: return "Multimodal";
    default: return "";
  }
}

// Runs the write; any failure is raised as "Erro ao salvar. " + its cause.
template <class Write>
bool SavedOrRaised(Write&& write) {
  // On success the result is always true, so callers learn of a failure only through the
  // exception, for library and standard exceptions alike.
  try {
    write();
    return true;
  } catch (const Exception& e) {
    throw Exception("Erro ao salvar. " + e.Message());
  } catch (const std::exception& e) {
    throw Exception(std::string("Erro ao salvar. ") + e.what());
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TGeralConf
// ---------------------------------------------------------------------------------------------

TGeralConf::TGeralConf(TComponent* owner) : TComponent(owner) {}

void TGeralConf::SetFormaEmissao(TkivTipoEmissao value) {
  formaEmissao_ = value;
  // The emission type's code text is parsed to an integer, so the numeric form always matches the
  // enum just stored.
  formaEmissaoCodigo_ = rtl::StrToInt(EmissionTypeToCode(value));
}

std::string TGeralConf::PathSalvar() const {
  // With no save path set, the application folder is used; either way the result ends with a
  // delimiter.
  const std::string folder = DFeUtil::IsEmpty(pathSalvar_) ? DFeUtil::ApplicationPath() : pathSalvar_;
  return ZemoUtil::WithTrailingPathDelimiter(folder);
}

std::string TGeralConf::FormatoAlerta() const {
  // The configured format is returned only when it holds at least one of these placeholders; any
  // other text, the empty one included, yields DefaultFormatoAlerta.
  static constexpr std::string_view placeholders[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
  for (std::string_view p : placeholders)
    if (formatoAlerta_.find(p) != std::string::npos) return formatoAlerta_;
  return std::string(DefaultFormatoAlerta);
}

std::string TGeralConf::SavePath(const std::string& fileName, const std::string& folder) const {
  std::string name = fileName;
  std::string target;
  // Example: "out/a.xml" splits into the folder "out/" and the name "a.xml"; "a.xml" has no slash,
  // so the folder argument or PathSalvar decides.
  const std::size_t slash = fileName.find_last_of('/');
  const std::string folderOfName = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
  if (!rtl::Trim(folderOfName).empty()) {
    // A file name that carries its folder wins over the folder argument.
    target = folderOfName;
    name = rtl::StringReplace(fileName, folderOfName, "", false, true);
  } else if (!rtl::Trim(folder).empty()) {
    target = ZemoUtil::WithTrailingPathDelimiter(folder);
  } else {
    target = PathSalvar();
  }
  // The chosen folder is created before the path is returned, so the caller can write to it at
  // once.
  if (!rtl::DirectoryExists(target)) rtl::ForceDirectories(target);
  return target + name;
}

bool TGeralConf::SaveFile(const std::string& fileName, std::string_view content, const std::string& folder) const {
  return SavedOrRaised([&] {
    TStringList lines;
    // The content goes through a string list, so it is saved as the list writes its lines;
    // SaveBytes writes its bytes unchanged.
    lines.SetText(content);
    lines.SaveToFile(SavePath(fileName, folder));
  });
}

bool TGeralConf::SaveBytes(const std::string& fileName, std::string_view bytes, const std::string& folder) const {
  return SavedOrRaised([&] { rtl::WriteWholeFile(SavePath(fileName, folder), bytes); });
}

// ---------------------------------------------------------------------------------------------
// TWebServicesConf
// ---------------------------------------------------------------------------------------------

TWebServicesConf::TWebServicesConf(TComponent* owner)
    : TComponent(owner),
      uf_(UFAbbreviations[kDefaultUFIndex]),
      ufCodigo_(UFNumericCodes[kDefaultUFIndex]),
      ambiente_(taHomologacao),
      ambienteCodigo_(rtl::StrToInt(EnvironmentToCode(taHomologacao))) {}

// The abbreviation must match a table entry exactly, case included; on a miss nothing is changed
// before the exception.
void TWebServicesConf::SetUF(const std::string& value) {
  for (std::size_t i = 0; i < UFAbbreviations.size(); ++i) {
    if (UFAbbreviations[i] == value) {
      uf_ = value;
      ufCodigo_ = UFNumericCodes[i];
      return;
    }
  }
  throw Exception("UF inválida");
}

void TWebServicesConf::SetAmbiente(TkivTipoAmbiente value) {
  ambiente_ = value;
  ambienteCodigo_ = rtl::StrToInt(EnvironmentToCode(value));
}

// Zero or a negative count falls back to 5, so at least one attempt is always made.
void TWebServicesConf::SetTentativas(int value) { tentativas_ = value > 0 ? value : 5; }

void TWebServicesConf::SetIntervaloTentativas(std::uint32_t value) {
  // Values from 1 to 999 become 1000, while 0 and values from 1000 up are kept: 250 gives 1000, 0
  // gives 0.
  intervaloTentativas_ = (value > 0 && value < 1000) ? 1000 : value;
}

// ---------------------------------------------------------------------------------------------
// TCertificadosConf
// ---------------------------------------------------------------------------------------------

namespace {

std::string NormalisedSerial(std::string_view text) {
  // Spaces are removed, letters upper-cased and the ends trimmed, so "ab 12 cd" is stored as
  // "AB12CD"; the getter applies the same step again.
  return rtl::Trim(rtl::UpperCase(ZemoUtil::RemoveString(" ", text)));
}

}  // namespace

std::string TCertificadosConf::NumeroSerie() const { return NormalisedSerial(numeroSerie_); }

void TCertificadosConf::SetNumeroSerie(std::string_view value) { numeroSerie_ = NormalisedSerial(value); }

std::string TCertificadosConf::PathCertificados() const {
  // With no folder configured, the certificates are looked for in "certificados/" under the
  // application path.
  if (DFeUtil::IsEmpty(pathCertificados_)) return DFeUtil::ApplicationPath() + "certificados/";
  return ZemoUtil::WithTrailingPathDelimiter(pathCertificados_);
}

// ---------------------------------------------------------------------------------------------
// TArquivosConf
// ---------------------------------------------------------------------------------------------

TArquivosConf::TArquivosConf(TConfiguracoes& owner) : TComponent(&owner), owner_(owner) {}

std::string TArquivosConf::Resolve(const std::string& configured, std::string_view literal, TDateTime date) const {
  // Example with PastaMensal and AdicionarLiteral set, the configured folder "/x" and a date in
  // month 3: the result is "/x/<year>03/CTe", with no final delimiter.
  std::string folder = DFeUtil::IsEmpty(configured) ? owner_.Geral().PathSalvar() : configured;

  if (PastaMensal) {
    // A zero date stands for now, so the month folder follows the current date.
    const rtl::DateParts day = rtl::DecodeDate(date == 0 ? rtl::Now() : date);
    const std::string month = rtl::IntToStr(day.year) + ZemoUtil::IntToZeroPadded(day.month, 2);
    // A configured folder that already holds the year-month text anywhere is used as it is.
    if (folder.find(month) == std::string::npos) folder = WithDelimiter(folder) + month;
  }
  // The literal is checked only at the end of the folder, so a configured "/x/CTe" is kept without
  // a second "CTe".
  if (AdicionarLiteral && !EndsWith(folder, literal)) folder = WithDelimiter(folder) + std::string(literal);
  return folder;
}

namespace {

// The resolvers hand back a folder that exists; a folder that cannot be made shows up when the
// caller writes into it.
std::string Created(std::string folder) {
  if (!rtl::DirectoryExists(folder)) rtl::ForceDirectories(folder);
  return folder;
}

}  // namespace

std::string TArquivosConf::ResolvePathCTe(TDateTime date) const { return Created(Resolve(PathCTe, "CTe", date)); }

std::string TArquivosConf::ResolvePathCan(TDateTime date) const { return Created(Resolve(PathCan, "Can", date)); }

std::string TArquivosConf::ResolvePathCCe(TDateTime date) const { return Created(Resolve(PathCCe, "CCe", date)); }

std::string TArquivosConf::ResolvePathInu(TDateTime date) const { return Created(Resolve(PathInu, "Inu", date)); }

std::string TArquivosConf::ResolvePathEvento(TkivTpEvento tipoEvento, TDateTime date) const {
  std::string folder = Resolve(PathEvento, "Evento", date);
  const std::string_view sub = EventSubFolder(tipoEvento);
  // Known event types get their own subfolder, so a cancellation goes to
  // ".../Evento/Cancelamento"; other types stay in the event folder.
  if (!sub.empty()) folder = WithDelimiter(folder) + std::string(sub);
  return Created(std::move(folder));
}

// ---------------------------------------------------------------------------------------------
// TConfiguracoes
// ---------------------------------------------------------------------------------------------

TConfiguracoes::TConfiguracoes(TComponent* owner) : TComponent(owner) {
  geral_ = std::make_unique<TGeralConf>(this);
  webServices_ = std::make_unique<TWebServicesConf>(this);
  certificados_ = std::make_unique<TCertificadosConf>(this);
  // TArquivosConf takes the settings object itself because its resolvers read
  // Geral().PathSalvar(), so geral_ must be created first.
  arquivos_ = std::make_unique<TArquivosConf>(*this);
  const std::pair<TComponent*, const char*> parts[] = {
      {geral_.get(), "GeralConf"},
      {webServices_.get(), "WebServicesConf"},
      {certificados_.get(), "CertificadosConf"},
      {arquivos_.get(), "ArquivosConf"}};
  for (const auto& [part, name] : parts) {
    part->SetName(name);
    part->SetSubComponent(true);
  }
}

// The parts are freed in creation order, arquivos_ last; the settings object it refers to is still
// alive at that point.
TConfiguracoes::~TConfiguracoes() {
  geral_.reset();
  webServices_.reset();
  certificados_.reset();
  arquivos_.reset();
}

}  // namespace ZemoCTeConfiguracoes

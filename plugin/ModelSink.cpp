// The plug-in's words for the model's reports: its numbered error lines, its
// fault lines naming the entry, the fixed exception line and its string table.
// Installed when the library is loaded, before any entry can run.
#include <array>

#include "model/ModelReports.h"
#include "plugin/Errors.h"
#include "plugin/Messages.h"

namespace qimtra {

namespace {

// Indexed by ModelError.
constexpr std::array<Erreur, ModelErrorCount> kLines{{
    Erreur::OpRDonne4, Erreur::OpRDonne3, Erreur::OpDpt30,   Erreur::OpKind,    Erreur::OpRDonne5,
    Erreur::OpRDonne8, Erreur::OpNi,      Erreur::EqRDonne4, Erreur::EqRDonne6, Erreur::EqRDonne7,
    Erreur::EqRDonne3, Erreur::EqDpt30,   Erreur::EqDpt27,   Erreur::EqDpt26,   Erreur::EqDpt41,
    Erreur::EqDpt42,   Erreur::EqKind,    Erreur::EqRDonne5, Erreur::EqUt,      Erreur::EqRDonne8,
    Erreur::EqNi,
}};
static_assert(kLines[static_cast<int>(ModelError::EqNi)] == Erreur::EqNi);
static_assert(kLines[static_cast<int>(ModelError::OpNi)] == Erreur::OpNi);

class PluginReports final : public ModelReports {
public:
    void Error(ModelError error) override { ReportError(kLines[static_cast<int>(error)]); }
    void Fault(std::u16string_view where, std::string_view what) override { ReportFault(where, what); }
    void Exception() override { EnvoiFixe(ExceptLine); }
    std::u16string_view Text(uint16_t index) override { return ChargeTexte(index); }
};

PluginReports reports;
[[maybe_unused]] const bool installed = (InstallReports(&reports), true);

}  // namespace

}  // namespace qimtra

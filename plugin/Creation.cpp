#include "plugin/Creation.h"

#include <optional>
#include <string>
#include <utility>

#include "model/CallContract.h"
#include "model/Derivation.h"
#include "contract/SharedArray.h"
#include "model/RecordCheck.h"
#include "model/TransistorFields.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/ExportGuard.h"
#include "contract/PluginExports.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "plugin/PinLetters.h"
#include "plugin/StoredRecord.h"
#include "platform/Lock.h"
#include "platform/Text.h"

namespace qimtra {

namespace {

// The fields the device equations divide by, each with the fixed line that
// reports a 0 there, in the order creation checks them.
constexpr std::pair<int, const char16_t*> kNonZeroFields[] = {
    {Field::NCL, Data25Line}, {Field::NEL, Data38Line}, {Field::N, Data30Line},
    {Field::IKF, Data41Line}, {Field::IKR, Data42Line},
};

// The first failed check's line, or null when the record can be simulated. A
// value that is not a number passes (it is not 0).
const char16_t* FailedCheck(const StoredFields& fields, const DerivedValues& derived)
{
    for (const auto& [field, line] : kNonZeroFields)
        if (fields[static_cast<size_t>(field)] == 0.0)
            return line;
    if (derived.BetaF == 0.0)
        return BetaFLine;
    if (derived.BetaR == 0.0)
        return BetaRLine;
    return nullptr;
}

void ReportBadDataBlock(uint16_t i, const char16_t* what)
{
    std::u16string line(ErrorPrefix);
    line += u"MakeCompo: component " + platform::FromUtf8(std::to_string(i)) + what;
    EnvoiErreur(line);
}

// "MakeCompo: record 3 cannot be simulated: field 2 NB = -1e+23, a doping cannot be negative".
void ReportUnsimulatable(int64_t record, const FieldFault& fault)
{
    const std::string field = std::to_string(fault.index) + " " + std::string(TransistorFieldTable[fault.index].name);
    ReportCall(u"MakeCompo", "record " + std::to_string(record) + " cannot be simulated: field " + field + " = " +
                                 NumberText(fault.value) + ", " + std::string(fault.why));
}

}  // namespace

// The record's fields, read under the library's lock. Creation is called from any
// host thread, and the database library holds one loaded file and the buffer of
// stored numbers is shared: unlocked, another thread's load could resize the
// buffer under the read, or close the file between this load and its read.
std::optional<StoredFields> ReadStoredFields(int64_t record, std::u16string_view fileName)
{
    platform::LockGuard lock(LibraryLock());
    const std::optional<StoredTransistor> stored =
        ReadStoredTransistor(record, {Erreur::MakeLoadDB, Erreur::MakeReadNum, Erreur::MakeCloseDB}, std::nullopt,
                             fileName);
    if (!stored || !stored->closed)
        return std::nullopt;
    return stored->fields;
}

void ResetGeometry(AComposant& component)
{
    component.BX = 16;
    component.BY = 16;
    component.RNbBorn = 3;
    constexpr uint16_t kPins[3][2] = {{8, 0}, {0, 8}, {8, 15}};
    for (int p = 0; p < 3; ++p) {
        component.RBorne[p].X = kPins[p][0];
        component.RBorne[p].Y = kPins[p][1];
        component.RBorne[p].Broche = 0;
    }
}

bool MakeCompoTr(HostWindow* H, uint16_t i, PTAc* A, TabDll* TBDll, PTPa* Parm, double* Dpt, uint16_t NumLg,
                 std::u16string_view fileName)
{
    return MakeCompoTr(H, i, A, TBDll, Parm, Dpt, NumLg, nullptr, fileName);
}

bool MakeCompoTr(HostWindow*, uint16_t i, PTAc* A, TabDll*, PTPa*, double* Dpt, uint16_t, const StoredFields* stored,
                 std::u16string_view fileName)
{
    AComposant& component = SharedArray<AComposant>::At(A == nullptr ? nullptr : *A, i);
    if (Dpt == nullptr || component.RPtr == nullptr) {
        ReportBadDataBlock(i, u" has no data block");
        return false;
    }
    if (BlockTooShort(component)) {
        ReportBadDataBlock(i, u" has a data block too short for its 46 values");
        return false;
    }
    ResetGeometry(component);
    platform::SetFieldText(component.RTypCompo, 10, u"Tra");
    const PinPositions pins = FindPinLetters(component);

    std::optional<StoredFields> read;
    if (stored == nullptr) {
        read = ReadStoredFields(int64_t{component.RNumCompo} + 1, fileName);
        if (!read)
            return false;
        stored = &*read;
    }
    const StoredFields& fields = *stored;
    // Refused before the derivation, which would turn such a field into numbers
    // that look valid; the data block keeps what it held.
    if (const std::optional<FieldFault> fault = UnsimulatableField(fields.data())) {
        ReportUnsimulatable(int64_t{component.RNumCompo} + 1, *fault);
        return false;
    }
    const std::optional<DerivedValues> derived = DeriveStored(fields);
    if (!derived)
        return false;
    WriteDataBlock(Dpt, fields, *derived);
    SetLeadNumbers(component, fields[Field::Type], pins);

    if (const char16_t* failed = FailedCheck(fields, *derived)) {
        EnvoiFixe(failed);
        return false;
    }
    return true;
}

}  // namespace qimtra

using namespace qimtra;

QIM_EXPORT void PointCompo(AComposant* A)
{
    GuardExport(u"PointCompo", [&] {
        if (A != nullptr)
            ResetGeometry(*A);
    });
}

QIM_EXPORT bool MakeCompo(HostWindow* H, uint16_t i, PTAc* A, TabDll* TBDll, PTPa* Parm, double* Dpt,
                          uint16_t NumLg)
{
    return GuardExport(u"MakeCompo", false, [&] { return MakeCompoTr(H, i, A, TBDll, Parm, Dpt, NumLg); });
}

// The SPICE export entry: each record placed as a host places it, its
// equivalent circuit entered, and the card or subcircuit written from the
// lines.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "model/Device.h"
#include "model/InitParTr.h"
#include "model/PhysicalConstants.h"
#include "model/TransistorFields.h"
#include "contract/SharedArray.h"
#include "plugin/Creation.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Export.h"
#include "platform/Lock.h"
#include "platform/Text.h"
#include "spice/ExportCheck.h"
#include "spice/ModelText.h"
#include "spice/SpiceDevice.h"
#include "spice/SpiceText.h"
#include "contract/SpiceTool.h"
#include "testbench/TestBench.h"

namespace qimtra {

namespace {

constexpr char16_t kEntry[] = u"QimTraSpice";
// The refusal message in QimTraSpice spells out both limits as text, so a change here has to be
// made there too.
constexpr double MaxTemperature_degC = 1000.0;

struct Stored {
    int32_t records = 0;
    std::vector<std::string> names, texts;
};

std::optional<Stored> ReadNamesAndTexts()
{
    DatabaseSession session;
    if (!session.Load(Erreur::GetCompoLoadDB))
        return std::nullopt;
    Stored s;
    s.records = session.Records();
    for (int32_t r = 1; r <= s.records; ++r) {
        const auto name = session.ReadText(r, 1, Erreur::GetCompoReadPChar);
        const auto text = session.ReadText(r, 2, Erreur::GetCompoReadPChar);
        // A text that cannot be read is stored as an empty string instead of being skipped. Record
        // r is looked up at index r - 1, so a skipped entry would give each later record its
        // neighbour's name.
        s.names.push_back(name ? platform::ToUtf8(*name) : std::string());
        s.texts.push_back(text ? platform::ToUtf8(*text) : std::string());
    }
    if (!session.Close(Erreur::GetCompoCloseDB))
        return std::nullopt;
    return s;
}

void Report(int32_t record, const std::string& name, const std::string& what)
{
    EnvoiErreur(std::u16string(ErrorPrefix) + kEntry + u": record " + platform::FromUtf8(std::to_string(record)) +
                u" (" + platform::FromUtf8(name) + u"): " + platform::FromUtf8(what));
}

// Record `record` placed and its eight lines entered; nothing when it cannot
// be simulated (the reason went to the message window, and is in *reason).
std::optional<qimspice::SpiceDevice> PlaceRecord(int32_t record, const std::string& name, TabDll* PD, PTPa* Parms,
                                                 std::string* reason)
{
    // Owns the three buffers through the early returns and exceptions below. Dpt starts zeroed and
    // is also handed to the component as RPtr, so it must outlive the calls that take A.
    struct Arrays {
        PTAc A = SharedArray<AComposant>::Create(1);
        PTRc R = SharedArray<RComposant>::Create(qimtra::LinesPerTransistor);
        double* Dpt = static_cast<double*>(std::calloc(1, TailleDpt));
        ~Arrays()
        {
            SharedArray<AComposant>::Release(A);
            SharedArray<RComposant>::Release(R);
            std::free(Dpt);
        }
    } arrays;
    // `arrays` is already constructed here, so its destructor still releases A and R during the
    // throw; std::free accepts the null Dpt.
    if (arrays.Dpt == nullptr)
        throw std::bad_alloc();
    AComposant& c = arrays.A[0];
    c.RNumCompo = static_cast<uint16_t>(record - 1);
    platform::SetFieldText(c.ADonne[0], 16, u"EBCS");
    for (int k = 1; k <= 5; ++k)
        platform::SetFieldText(c.ADonne[k], 16, u"0");
    c.RPtr = arrays.Dpt;
    c.RLgPtr = TailleDpt;
    const uint16_t language = CurrentLanguage();
    HostWindow* H = State().ownerWindow;
    // MakeCompoTr has to come first, since InitParTr takes the component it placed. These two
    // failures only set *reason; Report is called just for the checks on the block further down.
    if (!MakeCompoTr(H, 0, &arrays.A, PD, Parms, arrays.Dpt, language)) {
        *reason = "the record cannot be placed for simulation";
        return std::nullopt;
    }
    uint16_t line = 0, rank = 0;
    if (!InitParTr(0, &line, &arrays.A, &arrays.R, &rank, nullptr)) {
        *reason = "its model cannot be derived";
        return std::nullopt;
    }
    const double* Dpt = arrays.Dpt;
    // The type is a code stored as a double, hence the exact comparison. The second test runs only
    // for a valid type, so a record that fails both is reported for its type.
    if (Dpt[Field::Type] != 1.0 && Dpt[Field::Type] != 2.0) {
        *reason = "its type is neither 1 (NPN) nor 2 (PNP)";
    } else if (Dpt[Field::VCB] != 0.0 && Dpt[Field::NBV] == 0.0) {
        *reason = "it has a breakdown voltage without a multiplication exponent";
    }
    // An empty *reason means the record passed, so the caller must hand in an empty string; a text
    // left from an earlier record would refuse this one. Export declares a new string for each
    // record.
    if (!reason->empty()) {
        Report(record, name, "cannot be simulated: " + *reason);
        return std::nullopt;
    }
    qimspice::SpiceDevice d;
    // The bench's defaults come first because their temperature, Tempe, goes into building the
    // device. record, name and text are left for `place` to fill.
    d.bench = ComputeDefaults(Dpt).settings;
    d.device = Device::FromPlacedLines(Dpt, arrays.R, d.bench.Tempe);
    return d;
}

int32_t Export(TabDll* PD, PTPa* Parms, const QimSpiceRequest& request, std::string* text, QimSpiceResult* result)
{
    const std::optional<Stored> stored = ReadNamesAndTexts();
    if (!stored)
        return QimSpiceNoDatabase;
    result->records = stored->records;
    const qimspice::SpiceForm form = request.form == QimSpiceSubcircuit   ? qimspice::SpiceForm::Subcircuit
                                      : request.form == QimSpiceGummelPoon ? qimspice::SpiceForm::GummelPoon
                                      : request.form == QimSpiceVbic       ? qimspice::SpiceForm::Vbic
                                                                           : qimspice::SpiceForm::Card;
    // The record placed, or nothing with the reason in *reason and *status.
    const auto place = [&](int32_t record, std::string* reason, int32_t* status) {
        const std::string& name = stored->names[static_cast<size_t>(record - 1)];
        std::optional<qimspice::SpiceDevice> d = PlaceRecord(record, name, PD, Parms, reason);
        *status = QimSpiceNotSimulable;
        // *status already reads QimSpiceNotSimulable here and keeps that value on success, so
        // callers may look at it only when nothing is returned.
        if (!d)
            return d;
        d->record = record;
        d->name = name;
        d->text = stored->texts[static_cast<size_t>(record - 1)];
        if (const std::optional<std::string> refusal = qimspice::ExportRefusal(*d)) {
            *reason = "cannot be exported: " + *refusal;
            *status = QimSpiceNotExportable;
            Report(record, name, *reason);
            return std::optional<qimspice::SpiceDevice>();
        }
        return d;
    };
    // Record 0 asks for the whole library. With 10 records stored, -1 and 11 both give
    // QimSpiceNoSuchRecord.
    if (request.record != 0) {
        if (request.record < 1 || request.record > stored->records)
            return QimSpiceNoSuchRecord;
        std::string reason;
        int32_t status = QimSpiceDone;
        const std::optional<qimspice::SpiceDevice> d = place(request.record, &reason, &status);
        if (!d)
            return status;
        *text = qimspice::WriteModel(*d, form, request.temperature, qimspice::SpiceName(d->name, d->record));
        return QimSpiceDone;
    }
    std::vector<qimspice::SpiceDevice> devices;
    std::vector<qimspice::LeftOut> leftOut;
    // A record that fails goes into leftOut and the loop goes on; its status is dropped, so the
    // export ends in QimSpiceDone even if no device is left.
    for (int32_t r = 1; r <= stored->records; ++r) {
        std::string reason;
        int32_t status = QimSpiceDone;
        if (std::optional<qimspice::SpiceDevice> d = place(r, &reason, &status))
            devices.push_back(std::move(*d));
        else
            leftOut.push_back({r, stored->names[static_cast<size_t>(r - 1)], reason});
    }
    result->leftOut = static_cast<int32_t>(leftOut.size());
    *text = qimspice::WriteLibrary(devices, leftOut, form, request.temperature);
    return QimSpiceDone;
}

}  // namespace

}  // namespace qimtra

QIM_EXPORT bool QimTraSpice(TabDll* PD, PTPa* Parms, const QimSpiceRequest* request, QimSpiceTextFn* text,
                            void* context, QimSpiceResult* result)
{
    using namespace qimtra;
    QimSpiceResult local{};
    QimSpiceResult& out = result != nullptr ? *result : local;
    // Filled before the guarded body, so the caller finds a defined status even for a null
    // request, where the body returns false at once.
    out = {QimSpiceNoDatabase, 0, 0};
    return GuardExport(kEntry, false, [&] {
        if (request == nullptr)
            return false;
        // A card fitted at or below 0 K has no point to fit and would still be written.
        const double t = request->temperature;
        // Negated so that NaN is refused as well. Absolute zero itself is excluded, 1000 °C is
        // allowed. The body still returns true: the refusal is told through out.status.
        if (!(t > -ZeroCelsius_K && t <= MaxTemperature_degC)) {
            char shown[32];
            std::snprintf(shown, sizeof shown, "%.10g", t);
            EnvoiErreur(std::u16string(ErrorPrefix) + kEntry + u": the temperature " + platform::FromUtf8(shown) +
                        u" °C is not above -273.15 °C and at most 1000 °C");
            out.status = QimSpiceBadTemperature;
            return true;
        }
        // Held to the end of the body, so the text callback also runs under the lock.
        platform::LockGuard lock(LibraryLock());
        std::string written;
        out.status = Export(PD, Parms, *request, &written, &out);
        // `written` is local, so the pointer is valid only during the callback, which must copy
        // what it keeps. With a null callback the export still runs and fills the result.
        if (out.status == QimSpiceDone && text != nullptr)
            text(context, written.data(), static_cast<int64_t>(written.size()));
        return true;
    });
}

// Stops the build when the export's signature drifts from the type it is declared with for
// callers.
static_assert(std::is_same_v<decltype(QimTraSpice), QimTraSpiceFn>);

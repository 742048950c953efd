// The exported entry of libqimfit: a thin C shell over the datasheet reader,
// the fit and its report.
#include "contract/FitExports.h"

#include <algorithm>
#include <exception>
#include <type_traits>

#include "fit/Datasheet.h"
#include "fit/FitReport.h"
#include "fit/Fitter.h"
#include "platform/Export.h"
#include "platform/Text.h"

namespace {

// Runs one fit from the file to the filled result. A refused datasheet returns before result is
// touched; a fit that misses its limits still fills it, since the fields, texts and counts are
// written before the verdict is looked at. QimFitDatasheet has already checked the pointers used
// here without a test.
int32_t Fit(const QimFitRequest& request, const QimFitOutput& output, QimFitRecord& result)
{
    auto report = [&](const std::string& line) { output.report(output.context, line.c_str()); };
    auto error = [&](const std::string& line) { output.error(output.context, line.c_str()); };
    const qimfit::DatasheetRead read = qimfit::ReadDatasheet(request.datasheetPath);
    if (!read.datasheet) {
        error(read.error);
        return QimFitBadInput;
    }
    const qimfit::Datasheet& d = *read.datasheet;
    std::optional<qimfit::StoredFields> stored;
    if (request.stored != nullptr) {
        stored.emplace();
        std::copy_n(request.stored, QimFitFieldCount, stored->begin());
    }
    const qimfit::FitResult fit = qimfit::FitDatasheet(d, qimfit::StartRecord(d, stored));
    qimfit::ReportTable(fit, report);
    qimfit::ReportSummary(fit, report);
    report("");
    qimfit::ReportRecord(fit.record, stored, qimfit::FieldsToFit(d), report);
    std::copy(fit.record.begin(), fit.record.end(), result.fields);
    // The datasheet's name and text, else the stored record's, else the file's.
    std::u16string text = platform::FromUtf8(d.text);
    // An empty text counts as absent, so each later source is used only while text is still empty;
    // an NPN with neither gets "NPN fitted to its datasheet".
    if (text.empty() && request.storedText != nullptr)
        text = request.storedText;
    if (text.empty())
        text = platform::FromUtf8((d.polarity == qimfit::Polarity::Npn ? "NPN" : "PNP") +
                                  std::string(" fitted to its datasheet"));
    platform::CopyBounded(result.name, QimFitTextUnits, platform::FromUtf8(d.name));
    platform::CopyBounded(result.text, QimFitTextUnits, text);
    result.seconds = fit.seconds;
    result.evaluations = fit.evaluations;
    if (!fit.met) {
        // What holds the best fit back: the bounds of silicon it ends on.
        std::string bounds;
        for (const qimfit::BoundReached& b : fit.bounds)
            bounds += (bounds.empty() ? "; it ends on the bounds of a silicon part: " : "; ") + qimfit::BoundText(b);
        // The first bound brings the lead-in and later ones only "; ", so with no bound reached
        // the message ends after "limits".
        error("the datasheet cannot be met: the best fit above leaves points outside their limits" + bounds);
    }
    return fit.met ? QimFitMet : QimFitNotMet;
}

}  // namespace

QIM_EXPORT int32_t QimFitDatasheet(const QimFitRequest* request, const QimFitOutput* output, QimFitRecord* result)
{
    static_assert(std::is_same_v<decltype(QimFitDatasheet), QimFitDatasheetFn>);
    // Fit copies QimFitFieldCount values into a StoredFields without a bounds check, so the two
    // sizes must agree.
    static_assert(QimFitFieldCount == qimfit::StoredFields{}.size());
    // Refused without a message, because the callback that would carry it may itself be missing.
    if (request == nullptr || output == nullptr || result == nullptr || request->datasheetPath == nullptr ||
        output->report == nullptr || output->error == nullptr)
        return QimFitBadInput;
    // Exceptions must not cross the C interface. A fault returns the same code as a missed fit, so
    // only the error text tells them apart, and result may be unwritten or partly filled.
    try {
        return Fit(*request, *output, *result);
    } catch (const std::exception& e) {
        output->error(output->context, (std::string("the fit stopped: ") + e.what()).c_str());
    } catch (...) {
        output->error(output->context, "the fit stopped on an unexpected fault");
    }
    return QimFitNotMet;
}

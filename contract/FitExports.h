// The entry of the datasheet fit library ("libqimfit") for a host tool
// (qimhost fit): plain C layouts; the host looks the entry up by name. The
// library checks its definition against this type.
#pragma once

#include <cstdint>

#include "contract/RecordFields.h"

inline constexpr int32_t QimFitFieldCount = qimtra::TransistorFieldCount;
inline constexpr int32_t QimFitTextUnits = 127;  // a name or text and its terminator

// Outcomes of a fit: every datasheet point met, some not met (the best fit is
// still returned), or a datasheet refused before any fit.
inline constexpr int32_t QimFitMet = 0;
inline constexpr int32_t QimFitNotMet = 1;
inline constexpr int32_t QimFitBadInput = 2;

struct QimFitRequest {
    const char* datasheetPath;     // UTF-8
    const double* stored;          // the record that the fit replaces (fields 0..42), or null for a new one
    const char16_t* storedName;    // its name and text, or null
    const char16_t* storedText;
};

struct QimFitOutput {
    void* context;
    // One line of the report (UTF-8, no newline): the table, the summary, the record.
    void (*report)(void* context, const char* line);
    // One line of a refusal or a failure, for the error stream.
    void (*error)(void* context, const char* line);
};

struct QimFitRecord {
    double fields[QimFitFieldCount];
    char16_t name[QimFitTextUnits];
    char16_t text[QimFitTextUnits];
    double seconds;      // wall time of the fit
    int32_t evaluations; // residual vectors computed
};

// Reads the datasheet, fits, reports, fills *result (also when the fit is not
// met). Returns one of the outcomes above; never throws.
using QimFitDatasheetFn = int32_t(const QimFitRequest* request, const QimFitOutput* output, QimFitRecord* result);

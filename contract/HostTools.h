// The plug-in's two entries for a host tool (qimhost) that runs the test bench
// without a user: its curves handed to callbacks, and its window's charts saved
// as a picture. Plain C layouts: the host includes this header and looks the
// entries up by name.
#pragma once

#include <cstdint>

#include "contract/UtilTrU4.h"
#include "platform/Export.h"

// Settings of a run; a NaN field takes the bench's default for the record.
// The fields are the bench's six settings under the bench's names
// (BenchSettings), in this order.
struct QimCurvesSettings {
    int32_t record;  // from 1
    double VceMaxi;  // V, full scale and end of every curve
    double IcMaxi;   // A, full scale of Ic
    double IbMaxi;   // A, largest base current
    double PasIb;    // A, step between curves
    double VceTyp;   // V, point of the transfer and input curves
    double Tempe;    // °C
};

// The largest Ic max and Vce max a sweep is run with (qimhost's --ic-max and
// --vce-max end there too): no transistor is rated above them, and a sweep at
// such a scale draws no curve (a rating of 1e300 A is a slip of the exponent,
// refused instead of swept to nothing).
inline constexpr double QimCurvesLargestIcMaxi = 1e3;   // A
inline constexpr double QimCurvesLargestVceMaxi = 1e4;  // V

// One point, SI. ibSet is the current generator's setting, signed as the base
// sees it (a PNP's base current flows out); ib, vce, ic and vbe are at the
// transistor's pins, measured and signed as the transistor
// sees them (a current into its pin positive, a voltage the pin's against the
// emitter: an NPN's forward values are positive, a PNP's negative); vsrc is
// the bench's source voltage in the same sense, vce being vsrc less the drop of
// the source's 1 ohm series resistance.
struct QimCurvesPoint {
    int32_t curve;       // from 0
    bool typical;        // the sweep's point at source voltage VceTyp
    int32_t iterations;  // Newton iterations of the point; 0 for an interpolated one
    double ibSet, ib, vce, ic, vbe;
    double vsrc;
};

struct QimCurvesCallbacks {
    void* context;
    // The settings in force, before the first point (all fields set).
    void (*started)(void* context, const QimCurvesSettings* used);
    void (*point)(void* context, const QimCurvesPoint* point);
    // After the last point, before the closing information line.
    void (*finished)(void* context);
    // Optional (null: every run goes ahead): called with the settings in force
    // before `started`; false ends the run there, without a sweep (the result
    // then has no curve and is not completed).
    bool (*accept)(void* context, const QimCurvesSettings* used);
    // Optional (null: not wanted): once per curve whose pins reach VceTyp, the
    // curve's values where |vce| = VceTyp, interpolated between the sweep's two
    // points around it (typical true, iterations 0); after that curve's points.
    void (*typicalAtPins)(void* context, const QimCurvesPoint* point);
};

struct QimCurvesResult {
    int32_t curves;
    int64_t points;
    int64_t newtonCalls;
    bool completed;  // every curve ran; false after a failure the message window reported
    // When a point that did not converge ended the sweep: its curve (from 0;
    // -1 otherwise), its base current and source voltage, signed as in
    // QimCurvesPoint.
    int32_t unsolvedCurve;
    double unsolvedIbSet, unsolvedVsrc;
};

// Imports record settings->record into the editor's working values (as the
// selector does), builds the bench circuit, runs the measurement. PD and Parms
// are the addresses of the host's library table and parameter block. False
// when the circuit could not be built; the reasons went to the message window.
using QimTraCurvesFn = bool(TabDll* PD, PTPa* Parms, const QimCurvesSettings* settings,
                            QimCurvesCallbacks* callbacks, QimCurvesResult* result);

// The plug-in's entry for a host that wants the test bench's pictures without a
// user: the real window, on whatever platform the host's application runs
// (offscreen included), activated, started, waited for and grabbed:
// Imports record settings->record (from 1) of the database file as the
// selector does, opens the test bench, types the settings that are not NaN
// into its edits (the others keep the window's defaults), runs a whole
// measurement and saves the two charts, as the window places them (561 x 465),
// with the numbers of their axes in margins around them (645 x 479 in all), to
// `pngFile`. The host must have created its Qt application in this thread.
// False when something failed; the reasons went to the message window.
using QimTraDrawCurvesFn = bool(TabDll* PD, PTPa* Parms, const QimCurvesSettings* settings,
                                const char16_t* pngFile);

// A curve-tracer figure of a record for a host tool: the bench's sweep at one
// or more temperatures, each with an optional spread of sweeps whose
// transistor carries tolerances as a placed one does, drawn into a file.
struct QimPlotRequest {
    QimCurvesSettings settings;   // as for QimTraCurves; its Tempe serves when temperatureCount is 0
    const double* temperatures;   // °C: one overlaid sweep (and spread) each
    int32_t temperatureCount;
    int32_t spread;               // sweeps with tolerances at each temperature; 0 for none
    int32_t tolerances[5];        // percent, in the order of a placed transistor's values: Is0, Bf, Br, Vcb, C
    uint64_t seed;                // of the tolerances' draws: the same seed, the same sweeps
    int32_t threads;              // sweeps at once; 0 for one per core
    int32_t width, height;        // pixels (points in a PDF)
    const char16_t* file;         // ending in ".png", ".svg" or ".pdf"
};

// Limits of a request (the figure's size limits are the plug-in's own; it
// refuses a size outside them with its reason).
inline constexpr int32_t QimPlotMaxSpread = 1000;
inline constexpr int32_t QimPlotMaxTemperatures = 8;
inline constexpr int32_t QimPlotDefaultWidth = 1280;
inline constexpr int32_t QimPlotDefaultHeight = 960;

enum QimPlotOutcome : int32_t {
    QimPlotWritten = 0,  // the file is written and every sweep completed
    QimPlotFailed = 1,   // a circuit could not be built or a sweep failed (reported to the message window)
    QimPlotRefused = 2,  // the request was refused (reason below); nothing was computed or written
};

struct QimPlotResult {
    int32_t outcome;
    int32_t sweeps;        // sweeps run
    int32_t completed;     // of which completed
    double sweepSeconds;   // wall-clock time of the sweeps
    int32_t threads;       // sweeps run at once
    char16_t reason[512];  // why it was refused or failed, empty otherwise
};

// Imports the record, builds one bench circuit per sweep, sweeps them (at
// once, on several threads), draws the figure and writes the file. The host
// must have created its Qt application in this thread. True when the file was
// written; a sweep that failed writes no file (outcome QimPlotFailed).
using QimTraPlotFn = bool(TabDll* PD, PTPa* Parms, const QimPlotRequest* request, QimPlotResult* result);

// The explore window of a stored transistor for a host tool: a track bar and a
// typed value for each of the editor's twelve construction quantities and for
// the temperature, the curve-tracer figure of the bench's default sweep redrawn
// as they move, and the record saved as a new one or in place. Imports record
// `record` (from 1) as the selector does, shows the window modally and returns
// when it is closed. The host must have created its Qt application in this
// thread. False when the window could not open (the reason went to the
// message window).
using QimTraExploreFn = bool(TabDll* PD, PTPa* Parms, int32_t record);

// The plug-in's entry for a host that lists the stored transistors: the
// characters (terminator included) that GetCompo needs to write the whole list,
// 0 when the list cannot be made (the reason went to the message window). The
// list just made is kept, so the GetCompo call that follows does not load the
// file again.
QIM_EXPORT int32_t QimTraListLength(uint16_t NumLg);
using QimTraListLengthFn = decltype(QimTraListLength);

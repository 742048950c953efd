// The plug-in's entry for a host tool that exports stored transistors to SPICE
// simulators (qimhost spice). Plain C layouts: the host includes this header
// and looks the entry up by name.
#pragma once

#include <cstdint>

#include "contract/UtilTrU4.h"

// Forms of the export.
inline constexpr int32_t QimSpiceCard = 0;        // a .model card that approximates the model: VBIC or Gummel-Poon,
                                                  // whichever predicts the smaller deviation
inline constexpr int32_t QimSpiceSubcircuit = 1;  // a subcircuit with behavioural sources that reproduces it
inline constexpr int32_t QimSpiceGummelPoon = 2;  // a Gummel-Poon .model card
inline constexpr int32_t QimSpiceVbic = 3;        // a VBIC .model card (LEVEL=4)

struct QimSpiceRequest {
    int32_t record;      // from 1; 0 for every stored transistor, as one library
    int32_t form;        // QimSpiceCard, QimSpiceSubcircuit, QimSpiceGummelPoon or QimSpiceVbic
    double temperature;  // °C, above -273.15 and at most 1000: the card's fit and the headers
};

// Outcomes.
inline constexpr int32_t QimSpiceDone = 0;
inline constexpr int32_t QimSpiceNoSuchRecord = 1;   // the record is outside the database
inline constexpr int32_t QimSpiceNotSimulable = 2;   // the record cannot be simulated (reported to the message window)
inline constexpr int32_t QimSpiceNoDatabase = 3;     // the database could not be read (reported)
inline constexpr int32_t QimSpiceNotExportable = 4;  // it can be simulated, but SPICE could not read it (reported)
inline constexpr int32_t QimSpiceBadTemperature = 5; // not above -273.15 °C and at most 1000 °C (reported)

struct QimSpiceResult {
    int32_t status;
    int32_t records;   // records in the database
    int32_t leftOut;   // for record 0: records that could not be simulated or exported, left out of the library
};

// Receives the whole text (UTF-8) once, after it is complete; never on failure.
using QimSpiceTextFn = void(void* context, const char* text, int64_t length);

// PD and Parms are the addresses of the host's library table and parameter
// block. Every record is placed as a host places it (tolerances 0) and its
// equivalent circuit entered; the text is written from its lines. False only
// when an unexpected fault was reported; the outcome is in result->status.
using QimTraSpiceFn = bool(TabDll* PD, PTPa* Parms, const QimSpiceRequest* request, QimSpiceTextFn* text,
                           void* context, QimSpiceResult* result);

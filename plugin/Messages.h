// Lines to the host's message window and the localized texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "plugin/Errors.h"
#include "platform/HostWindow.h"

namespace qimtra {

// Message numbers of the host window protocol.
inline constexpr uint32_t MsgAskLeave = WM_USER;          // wParam 4: lParam 0 asks, 1 tells closed
inline constexpr uint32_t MsgHandLine = WM_USER + 4;
inline constexpr uint32_t MsgGetBuffer = WM_USER + 5;
inline constexpr uint32_t MsgFreeBuffer = WM_USER + 6;
inline constexpr uint32_t MsgHelp = WM_USER + 10;
inline constexpr uintptr_t HostBufferSize = 10000;

// Sends a line through a buffer the host lends (WM_USER+5, +4, +6). When the
// host lends no buffer the line is dropped.
void EnvoiErreur(std::u16string_view Ligne);
// Sends a constant line kept in read-only data (WM_USER+4 with lParam 3).
void EnvoiFixe(const char16_t* Ligne);
// Sends the numbered error line.
void ReportError(Erreur error);
// Reports an unexpected fault inside an export, naming the export.
void ReportFault(std::u16string_view where, std::string_view what);

// The text `Index` in the current language (English when the current language
// has no table); empty when the table lacks it.
std::u16string_view ChargeTexte(uint16_t Index);
// Asks the host for help on topic `Sujet`.
void AideHote(int32_t Sujet);

// Index of the library's own entry in the host's table, searched from entry 1; -1 if none.
int32_t OwnLibraryIndex();

}  // namespace qimtra

// Every entry point of the plug-in ("qimtra.dll"), as the host calls it. Boolean results are
// one byte; their sense belongs to each entry (see the comments).
#pragma once

#include <cstdint>

#include "contract/ComponentExports.h"
#include "contract/ToolInterface.h"
#include "contract/UtilTrU4.h"
#include "platform/Bitmap.h"
#include "platform/Export.h"

// Registration
QIM_EXPORT void PElectro(HostWindow* H, HostWindow* HWnd, uint16_t NumLg, TabDll* TBDll);
QIM_EXPORT IUtilTr** CreatePlugin(IUtilTr** Result);
QIM_EXPORT void Identity(uint8_t* S1, uint8_t L1, uint8_t* S2, uint8_t L2, uint8_t* S3, uint8_t L3,
                         uint8_t* S4, uint8_t L4, uint8_t* S5, uint8_t L5);
QIM_EXPORT uint16_t GetTypOp();
QIM_EXPORT int32_t AreaCompo(uint64_t, uint64_t, uint64_t, uint64_t);
QIM_EXPORT int32_t RInCompo(uint64_t, uint64_t, uint64_t, uint64_t);

// Component creation: MakeCompo returns true when the component is ready.
QIM_EXPORT void PointCompo(AComposant* A);
QIM_EXPORT MakeCompoFn MakeCompo;

// Description, pins and values
QIM_EXPORT void GetCompo(char16_t* Buffer, int32_t Size, uint16_t NumLg, uint16_t Unused);
QIM_EXPORT void GetValCompo(char16_t* Buffer, int32_t Size, int32_t Unused, uint16_t NumLg);
QIM_EXPORT void CtlValCompo(char16_t* Buffer, int32_t Size, int32_t Unused, uint16_t NumLg);

// Images
QIM_EXPORT void ImagCompo(int32_t Num, BitmapHandle* Bmp, uint16_t Unused);
QIM_EXPORT void DonneCompo(BitmapHandle* Bmp, AComposant* A, bool Defaut);
QIM_EXPORT void SupImage(BitmapHandle* Bmp);

// Change of component: true on failure.
QIM_EXPORT bool ChangeCompo(HostWindow* H, uint16_t i, uint16_t j, PTAc* A, TabDll* TBDll, PTPa* Parm,
                            uint16_t NumLg);
QIM_EXPORT bool NumChgCompo(HostWindow* H, uint16_t i, uint16_t j, PTAc* A, TabDll* TBDll, PTPa* Parm,
                            bool Change, int32_t k, int32_t N);
QIM_EXPORT bool OpenCompo(HostWindow* H, uint16_t i, PTAc* A, TabDll* TBDll, PTPa* Parm, uint16_t NumLg);

// Printing and information: PrintCompo always returns false.
QIM_EXPORT bool PrintCompo(uint64_t H, char16_t* Buffer, int32_t Size, int32_t Line, uint16_t NumLg,
                           uint64_t X6, double* PosX, double* PosY, bool* Fin);
QIM_EXPORT void InfoCompo(HostWindow* H, uint16_t i, uint16_t j, PTAc* A, TabDll* TBDll, PTPa* Parm,
                          char16_t* Buffer, int32_t Size, uint16_t NumLg);

// Simulation: InitParCompo returns true on success; CalCompo and CalOpera true on failure.
QIM_EXPORT InitParCompoFn InitParCompo;
QIM_EXPORT CalCompoFn CalCompo;
// Positions 4, 6, 8 and 11 to 17 belong to the host and are not read.
QIM_EXPORT bool CalOpera(PTAc* A, PTRc* R, TI* Vm, uintptr_t P4, uint16_t NumLg, uintptr_t P6, int32_t i,
                         uintptr_t P8, TOpera* Res, int32_t i1, uintptr_t P11, uintptr_t P12, uintptr_t P13,
                         uintptr_t P14, uintptr_t P15, uintptr_t P16, uintptr_t P17, TI* Par2);

// Function types for the host's look-ups by name.
using PElectroFn = decltype(PElectro);
using CreatePluginFn = decltype(CreatePlugin);
using IdentityFn = decltype(Identity);
using GetTypOpFn = decltype(GetTypOp);
using AreaCompoFn = decltype(AreaCompo);
using RInCompoFn = decltype(RInCompo);
using PointCompoFn = decltype(PointCompo);
using GetCompoFn = decltype(GetCompo);
using GetValCompoFn = decltype(GetValCompo);
using CtlValCompoFn = decltype(CtlValCompo);
using ImagCompoFn = decltype(ImagCompo);
using DonneCompoFn = decltype(DonneCompo);
using SupImageFn = decltype(SupImage);
using ChangeCompoFn = decltype(ChangeCompo);
using NumChgCompoFn = decltype(NumChgCompo);
using OpenCompoFn = decltype(OpenCompo);
using PrintCompoFn = decltype(PrintCompo);
using InfoCompoFn = decltype(InfoCompo);
using CalOperaFn = decltype(CalOpera);

// The shell around every export: no exception may reach the host. A fault that
// escapes the operation's own checks is reported as a line naming the export.
// The host's floating-point state is kept: the export runs with every exception
// masked and no flag set, and the host finds its own state again afterwards.
#pragma once

#include <exception>
#include <new>
#include <string_view>
#include <utility>

#include "plugin/Messages.h"
#include "platform/FloatState.h"

namespace qimtra {

template <class Result, class Body>
Result GuardExport(std::u16string_view exportName, Result failure, Body&& body) noexcept
{
    const platform::FloatStateScope hostFloatState;
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        try { ReportFault(exportName, "out of memory"); } catch (...) {}
    } catch (const std::exception& fault) {
        try { ReportFault(exportName, fault.what()); } catch (...) {}
    } catch (...) {
        try { ReportFault(exportName, "unexpected fault"); } catch (...) {}
    }
    return failure;
}

template <class Body>
void GuardExport(std::u16string_view exportName, Body&& body) noexcept
{
    GuardExport(exportName, 0, [&] {
        std::forward<Body>(body)();
        return 0;
    });
}

}  // namespace qimtra

/*
 * Words failure messages for the model's entries and passes them to the shared Reports() object.
 * Index failures take their nouns from a switch over the array, so one sentence pattern serves
 * them all; the component and number helpers serve callers that word their own message.
 */
#include "model/CallContract.h"

#include <charconv>
#include <cmath>

#include "model/ModelReports.h"

#include "platform/Text.h"

namespace qimtra {

namespace {

struct ArrayWords {
    const char* element;
    const char* plural;
};

constexpr ArrayWords Words(CallArray array)
{
    switch (array) {
    case CallArray::Lines:
        return {"line", "calculation lines"};
    case CallArray::Components:
        return {"component", "placed components"};
    case CallArray::Ai:
        return {"branch", "branch currents Ai"};
    case CallArray::Vi:
        return {"branch", "kept voltages Vi"};
    case CallArray::Vm:
        return {"branch", "branch voltages Vm"};
    case CallArray::Par:
        return {"branch", "previous voltages Par"};
    case CallArray::Par2:
        return {"component", "component temperatures Par2"};
    case CallArray::TY:
        return {"branch", "hint rows TY"};
    }
    // Reached only by a value that is none of the enumerators; the message then still gets neutral
    // nouns.
    return {"index", "entries"};
}

}  // namespace

std::string OutsideText(CallArray array, int64_t index, int64_t count)
{
    const ArrayWords words = Words(array);
    return std::string(words.element) + " " + std::to_string(index) + " outside the " + std::to_string(count) +
           " " + words.plural;
}

void ReportCall(std::u16string_view where, std::string_view what) { Reports().Fault(where, what); }

void ReportOutside(std::u16string_view where, CallArray array, int64_t index, int64_t count)
{
    ReportCall(where, OutsideText(array, index, count));
}

std::string ComponentName(const AComposant& component)
{
    return platform::ToUtf8(platform::FieldText(component.RTypCompo, 10)) + std::to_string(component.RangCompo);
}

std::string NumberText(double value)
{
    if (std::isnan(value))
        return "nan";  // the sign of a NaN says nothing
    char text[32];
    // With no format given, to_chars writes the shortest round-trip form, at most 24 characters
    // for a double (-2.2250738585072014e-308), so the buffer suffices. It writes no terminator,
    // hence the end pointer below.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace qimtra

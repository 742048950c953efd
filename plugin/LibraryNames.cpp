/*
 * Compares a library table entry's name with a given name, unit by unit.
 */
#include "plugin/LibraryNames.h"

#include "platform/Text.h"

namespace qimtra {

bool LibraryNameIs(const TabLibDll& entry, std::u16string_view name)
{
    const std::u16string_view stored = platform::FieldText(entry.Name, 17);
    if (stored.size() != name.size())
        return false;
    for (size_t k = 0; k < stored.size(); ++k) {
        char16_t c = stored[k];
        // Only the stored name is folded, so `name` must already be lower case.
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != name[k])
            return false;
    }
    return true;
}

}  // namespace qimtra

#include "plugin/ModuleState.h"

namespace qimtra {

namespace {
// Constructed when the library is loaded, destroyed when it is unloaded.
platform::ReentrantLock libraryLock;
ModuleState moduleState;
std::atomic<uint16_t> currentLanguage{0};
}  // namespace

ModuleState& State() { return moduleState; }
platform::ReentrantLock& LibraryLock() { return libraryLock; }

uint16_t CurrentLanguage() { return currentLanguage.load(std::memory_order_relaxed); }
// Every simulation step sets the language; stored only when it changes, so that
// steps on several threads do not keep taking the variable's cache line from
// each other.
void SetCurrentLanguage(uint16_t language)
{
    if (currentLanguage.load(std::memory_order_relaxed) != language)
        currentLanguage.store(language, std::memory_order_relaxed);
}

}  // namespace qimtra

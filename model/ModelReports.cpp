/*
 * Keeps the current report sink behind an atomic pointer that is never null.
 */
#include "model/ModelReports.h"

#include <atomic>

namespace qimtra {

namespace {

class SilentReports final : public ModelReports {
public:
    void Error(ModelError) override {}
    void Fault(std::u16string_view, std::string_view) override {}
    void Exception() override {}
    std::u16string_view Text(uint16_t) override { return {}; }
};

SilentReports silent;
constinit std::atomic<ModelReports*> installed{&silent};

}  // namespace

ModelReports& Reports() { return *installed.load(std::memory_order_acquire); }

// Release pairs with the acquire in Reports, so a thread that gets the sink sees it fully built.
void InstallReports(ModelReports* sink) { installed.store(sink ? sink : &silent, std::memory_order_release); }

}  // namespace qimtra

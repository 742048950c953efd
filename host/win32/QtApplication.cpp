// The build without Qt: no application to make.
#include "host/QtApplication.h"

namespace qimhost {

struct QtApplication::Made {};

QtApplication::QtApplication(const Host&, bool) {}

QtApplication::~QtApplication() = default;

}  // namespace qimhost

// The fit evaluates a stored record's transistor as the model's own device.
#pragma once

#include "model/Device.h"
#include "model/TransistorFields.h"

namespace qimfit {

using qimtra::Device;
using qimtra::Element;
using qimtra::Junction;
using qimtra::JunctionCurrents;
using qimtra::StoredFields;

}  // namespace qimfit

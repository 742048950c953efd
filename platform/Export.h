// Marks a function as an entry point of its shared library, with C linkage.
#pragma once

#define QIM_EXPORT extern "C" __attribute__((visibility("default")))

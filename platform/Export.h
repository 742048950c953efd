// Marks a function as an entry point of its shared library, with C linkage.
// On Windows the names a library exports are also listed in its .def file.
#pragma once

#ifdef _WIN32
#define QIM_EXPORT extern "C" __declspec(dllexport)
#else
#define QIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

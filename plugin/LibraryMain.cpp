// The shared library's own translation unit: everything else comes whole from
// QimTraCore, whose exports carry default visibility.

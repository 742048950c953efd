// The shared library's own translation unit: everything else comes whole from
// the layers of the plug-in, whose exports carry default visibility.

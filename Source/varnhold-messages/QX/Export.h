// Symbol export for the public classes and functions of libvarnhold-messages.
//
// The library is built with hidden visibility; everything a caller may name carries VARNHOLD_EXPORT.
// Exporting the classes also exports their type information, which the extension registry keys on,
// so a message constructed in a program finds the extensions registered inside the library.
#pragma once

#define VARNHOLD_EXPORT __attribute__((visibility("default")))
#define VARNHOLD_LOCAL __attribute__((visibility("hidden")))

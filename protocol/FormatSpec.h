// Texts loaded from a language module are translations, and some of them
// are printf formats: "Status 0x%04X", "From %s to %s". A translation whose
// conversions differ from the built-in text's would read arguments that
// were never passed (a "%s" where an integer goes reads a pointer out of
// nowhere). Before a loaded text is used as a format, its conversions are
// held against the built-in text's.
#pragma once

// True when `candidate` reads no argument that `reference` does not pass:
// its conversions are the first ones of `reference`, each reading an
// argument of the same type (the same length modifier, and an integer for
// an integer, a text for a text, a floating-point number for one). It may
// leave out values at the end (extra arguments are never read), and its
// flags, fixed widths and precisions, plain text and "%%" may differ.
// Widths or precisions taken from the arguments ("*"), numbered arguments
// ("%1$s"), "%n" and a lone "%" at the end are never taken. A null text
// fits nothing.
bool FormatFits(const char* candidate, const char* reference);

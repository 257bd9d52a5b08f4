/*
 * Checks FormatFits, which decides whether a loaded text can replace a reference format string
 * while the arguments passed stay those of the reference. One table of pairs spells out the rule.
 */
#include "support/Gtest.h"
#include "protocol/FormatSpec.h"

namespace {

struct tagFitCase {
    const char* candidate;
    const char* reference;
    bool fits;
};

// Conversions are matched in order. Type and size must agree, while flags, width and precision may
// differ: %.1f fits %.2f, but %ld does not fit %d. A candidate may ask for fewer arguments than
// the reference, not for more. A lone percent sign at the end, a star width and a null on either
// side are refused.
TEST(FormatSpec, LoadedTextFitsOnlyWithTheSameArguments)
{
    const tagFitCase cases[] = {
        // Translations that ask for the same arguments.
        {"Der Rekorder lehnte ab (Status 0x%04X).", "The recorder refused the request (status 0x%04X).", true},
        {"Status %u", "status 0x%04X", true},
        {"%-8s bis %s", " From\t : %s\n To\t : %s", true},
        {"100%% %s", "%s", true},
        {"%.2f GB auf %c:", "%c: %.2f GB", false},  // the order counts
        {" %c:\\ Frei : %.1f  GB", " %c:\\ Free Space : %.2f  GB", true},
        {"Fehler (%ld).", "Undefined RAS Dial Error (%ld).", true},
        {"no arguments", "none either", true},
        {"%d", "none", false},
        // Translations that would read what was never passed.
        {"Status %s", "status 0x%04X", false},
        {"%s %s", "%s", false},
        {"%s", "%s %s", true},  // a value left out is never read
        {"Aufnahme", "Input Alarm %d", true},
        {"%d", "%s", false},
        {"%f", "%d", false},
        {"%ld", "%d", false},
        {"%lld", "%ld", false},
        {"%p", "%s", false},
        {"%n", "%d", false},
        {"%*d", "%d", false},
        {"%.*s", "%s", false},
        {"%1$s", "%s", false},
        {"100%", "100%%", false},
        {"%y", "%d", false},
        {nullptr, "%d", false},
        {"%d", nullptr, false},
    };
    for (const tagFitCase& c : cases)
        EXPECT_EQ(FormatFits(c.candidate, c.reference), c.fits)
            << (c.candidate ? c.candidate : "(null)") << " against " << (c.reference ? c.reference : "(null)");
}

}  // namespace

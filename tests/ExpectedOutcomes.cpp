/*
 * Turns an outcome into readable text for test failure messages.
 */
#include "ExpectedOutcomes.h"

// utf8_str() keeps accented letters intact whatever the locale; the icon prints as its number.
void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << "{" << outcome.caption.utf8_str() << " | " << outcome.text.utf8_str() << " | " << outcome.icon << "}";
}

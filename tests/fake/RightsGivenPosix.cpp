/*
 * Nothing is asked of the system here, so the answer stays empty.
 */
#include "fake/RightsGiven.h"

std::string RightsGiven()
{
    return {};
}

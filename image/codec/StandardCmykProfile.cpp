/*
 * Builds the CMYK profile from its embedded bytes once, on first use.
 */
#include "image/codec/StandardCmykProfile.h"

#include "StandardCmykIcc.h"

const ColourProfile& StandardCmykProfile()
{
    static const ColourProfile profile(std::begin(kStandardCmykIcc), std::end(kStandardCmykIcc));
    return profile;
}

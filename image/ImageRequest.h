#pragma once

#include <optional>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/WorkerProtocol.h"

// What both processes know of an image conversion: the request the dialog
// makes, what is refused from it alone, and how it travels as a record.

// What the image dialog hands over when "Converti" is pressed.
struct ImageRequest
{
    wxString sourcePath;
    wxString label;
    wxString widthText;
    wxString heightText;
    // How many cores scaling may keep busy; 0 for all of them. A conversion
    // in a worker gets the share its options give it.
    unsigned cores = 0;
    // In a batch the height field shows one picture's height, and each
    // picture's own aspect ratio gives its result's height: the field is
    // then not read at all.
    bool heightFollowsPicture = false;
    // In a batch, how the width field bounds each picture: a batch must not
    // enlarge a picture the user never asked to enlarge.
    enum class Width : unsigned
    {
        // As typed: a single file, whatever the fields say.
        AsTyped,
        // The fields still show the first picture's own size, untouched:
        // every picture keeps its own size.
        OwnEach,
        // A width was typed: a picture narrower than it keeps its own size.
        AtMostOwn,
    };
    Width width = Width::AsTyped;
};

// A size field read as atoi reads it where int and long have the same width.
int ReadSizeField(const wxString& text);

// What is refused before any file is opened, from the request alone: no
// file, a size below 1 x 1, an icon too large, an unknown target.
std::optional<Outcome> ImageRequestRefusal(const ImageRequest& request);

Record ImageRequestRecord(const ImageRequest& request);
std::optional<ImageRequest> ImageRequestFromRecord(const Record& record);
// The dialog's request for the size of the picture at path.
Record ImageSizeRequestRecord(const wxString& path);
std::optional<wxString> ImageSizeRequestFromRecord(const Record& record);

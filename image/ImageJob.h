#pragma once

#include <chrono>
#include <optional>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/OutputFile.h"
#include "common/Progress.h"
#include "common/SourceFile.h"
#include "common/WorkerJob.h"
#include "common/WorkerProtocol.h"
#include "image/PixelSize.h"

// The program's side of an image conversion: what the dialog asks for, how
// the request travels to the worker, and what the user is told when the
// worker cannot answer. Nothing here decodes a picture.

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
// A result that would take the place of its own source.
std::optional<Outcome> ImageTargetRefusal(const wxString& sourcePath, const wxString& outputPath);
// A conversion's outcome once its output is put in place, with the source's
// dates: a failure to do so is a failed write; any other outcome drops the
// output.
Outcome PublishedImage(const Outcome& outcome, const SourceFile& source, OutputFile& output);

// Converts and scales one image in a worker process, for files from anywhere:
// the program opens the source and starts the output, the worker reads and
// writes only those, and the program puts the result in place, in the
// images' folder or the subfolder of it given (see OutputFolderFor).
Outcome ConvertImageInWorker(ImageRequest request, const WorkerOptions& options,
                             const wxString& subfolder = wxString());

// How long the image dialog waits for the size of a picked file before it
// leaves its fields as they are: a header takes milliseconds to read, but a
// hostile file can make the library loop forever.
constexpr std::chrono::seconds kSizeReadLimit{2};

// The size of the image at path for the dialog's fields, read by the worker
// (by the path's extension, turned upright); none when the file is not a
// regular file, cannot be read or the read takes longer than the limit.
std::optional<PixelSize> ImageSizeInWorker(const wxString& path, WorkerOptions options);

// How a request travels to the worker.
Record ImageRequestRecord(const ImageRequest& request);
std::optional<ImageRequest> ImageRequestFromRecord(const Record& record);
Record ImageSizeRequestRecord(const wxString& path);
std::optional<wxString> ImageSizeRequestFromRecord(const Record& record);

// What the user is told when the worker stops in a stage without an outcome.
Outcome ImageFailureAt(std::optional<Stage> stage);

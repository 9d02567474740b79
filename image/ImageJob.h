#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/OutputFile.h"
#include "common/OutputPaths.h"
#include "common/SourceFile.h"
#include "common/WorkerJob.h"
#include "common/WorkerProtocol.h"
#include "image/ImageRequest.h"
#include "common/PixelSize.h"

// The program's side of an image conversion: handing the request over,
// supervising the worker, and putting the result in place. Nothing here
// decodes a picture.

// A result that would take the place of its own source.
std::optional<Outcome> ImageTargetRefusal(const wxString& sourcePath, const wxString& outputPath);
// A conversion's outcome once its output is put in place, with the source's
// dates: a failure to do so is a failed write; any other outcome drops the
// output.
Outcome PublishedImage(const Outcome& outcome, const SourceFile& source, OutputFile& output);

// What converts once the program has opened the source and started the output.
using ImageConversionStep = std::function<Outcome(const ImageRequest& request, SourceFile& source, OutputFile& output)>;

// The program's flow around one conversion, whoever converts: the refusals,
// opening the source and starting the output in the folder the rule gives
// for image results, `convert`, and putting the result in place.
Outcome ConvertImageInto(const ImageRequest& request, const OutputFolderRule& outputFolder,
                         const ImageConversionStep& convert);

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

// What the user is told when the worker stops in a stage without an outcome.
Outcome ImageFailureAt(std::optional<Stage> stage);

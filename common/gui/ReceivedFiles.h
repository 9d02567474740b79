#pragma once

#include <vector>

#include <wx/arrstr.h>

#include "common/Batch.h"
#include "common/gui/ConversionRun.h"

// Files handed to the program at once, on its command line or by a drop,
// sorted for the one dialog they open: the kind of the first file it can
// convert decides, and every other file is left out with its reason.
enum class FileKind
{
    None,
    Image,
    Audio,
};

struct ReceivedFiles
{
    FileKind kind = FileKind::None;
    wxArrayString chosen;
    std::vector<FileResult> leftOut;
};

ReceivedFiles SortReceivedFiles(const wxArrayString& paths);

// The left-out files as entries of a run that are not run, so that the
// batch's box names them with the files that failed.
void AddLeftOut(std::vector<PlannedConversion>& conversions, const std::vector<FileResult>& leftOut);

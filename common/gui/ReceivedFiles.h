#pragma once

#include <vector>

#include <wx/arrstr.h>

#include "common/Batch.h"

// Files and folders handed to the program at once, on its command line, by
// a drop or by a later start of it, sorted for the one dialog they open: the
// kind of the first file it can convert decides (a folder counts as the kind
// of the first such file inside it), and every other path is left out with
// its reason.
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

// The same for a dialog already open for `kind`: the paths of another kind
// are left out.
ReceivedFiles SortReceivedFilesFor(FileKind kind, const wxArrayString& paths);

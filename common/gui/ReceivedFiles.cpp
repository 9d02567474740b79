/*
 * Splits a list of paths into those one dialog takes and those left out with a reason, keeping
 * their order in both. SortReceivedFiles only settles the kind, then SortReceivedFilesFor judges
 * every path again, so folders may be walked twice.
 */
#include "common/gui/ReceivedFiles.h"

#include <optional>

#include <wx/filename.h>

#include "audio/AudioFormats.h"
#include "common/BatchSources.h"
#include "common/FolderWalk.h"
#include "image/ImageFormats.h"

namespace
{
// A file by its extension, as the file dialogs list them.
FileKind KindOfFile(const wxString& path)
{
    if (IsImageFileName(path))
        return FileKind::Image;
    if (IsAudioSourceFileName(path))
        return FileKind::Audio;
    return FileKind::None;
}

// A folder is of the kind of the first picture or sound its walk finds.
FileKind KindOf(const wxString& path)
{
    if (!IsPickedFolder(path))
        return KindOfFile(path);
    // The filter lets both kinds through and only the first find is asked for, so a sound found
    // before a picture makes the folder Audio.
    FolderWalk walk(path, [](const wxString& name) { return KindOfFile(name) != FileKind::None; });
    const std::optional<FolderWalk::Found> first = walk.Next();
    return first ? KindOfFile(first->path) : FileKind::None;
}

bool IsThere(const wxString& path)
{
    return wxFileName::FileExists(path) || IsPickedFolder(path);
}

LeftOutReason ReasonLeftOut(const wxString& path, FileKind kind)
{
    // Comes first because a missing file still has a kind by its extension and would otherwise be
    // reported as OtherKind.
    if (!IsThere(path))
        return LeftOutReason::NotFound;
    if (kind != FileKind::None)
        return LeftOutReason::OtherKind;
    return IsPickedFolder(path) ? LeftOutReason::NothingInFolder : LeftOutReason::UnknownFormat;
}
} // namespace

ReceivedFiles SortReceivedFiles(const wxArrayString& paths)
{
    // Missing paths do not decide: an absent picture followed by an existing sound gives Audio.
    for (const wxString& path : paths)
        if (IsThere(path))
            if (const FileKind kind = KindOf(path); kind != FileKind::None)
                return SortReceivedFilesFor(kind, paths);
    return SortReceivedFilesFor(FileKind::None, paths);
}

ReceivedFiles SortReceivedFilesFor(FileKind kind, const wxArrayString& paths)
{
    ReceivedFiles sorted;
    sorted.kind = kind;
    for (const wxString& path : paths)
    {
        const FileKind itsKind = KindOf(path);
        if (kind != FileKind::None && itsKind == kind && IsThere(path))
            sorted.chosen.push_back(path);
        else
            sorted.leftOut.push_back({path, BatchTexts::LeftOut(ReasonLeftOut(path, itsKind))});
    }
    return sorted;
}

#include "common/gui/ReceivedFiles.h"

#include <wx/filename.h>

#include "audio/AudioFormats.h"
#include "image/ImageFormats.h"

namespace
{
// By extension, as the file dialogs list them.
FileKind KindOf(const wxString& path)
{
    const wxString extension = wxFileName(path).GetExt().Upper();
    if (IsImageExtension(extension))
        return FileKind::Image;
    if (IsAudioSourceExtension(extension))
        return FileKind::Audio;
    return FileKind::None;
}

LeftOutReason ReasonLeftOut(const wxString& path, FileKind kind)
{
    if (!wxFileName::FileExists(path))
        return LeftOutReason::NotFound;
    return kind == FileKind::None ? LeftOutReason::UnknownFormat : LeftOutReason::OtherKind;
}
} // namespace

ReceivedFiles SortReceivedFiles(const wxArrayString& paths)
{
    ReceivedFiles sorted;
    for (const wxString& path : paths)
    {
        const FileKind kind = KindOf(path);
        if (sorted.kind == FileKind::None && kind != FileKind::None && wxFileName::FileExists(path))
            sorted.kind = kind;
    }
    for (const wxString& path : paths)
    {
        const FileKind kind = KindOf(path);
        if (sorted.kind != FileKind::None && kind == sorted.kind && wxFileName::FileExists(path))
            sorted.chosen.push_back(path);
        else
            sorted.leftOut.push_back({path, BatchTexts::LeftOut(ReasonLeftOut(path, kind))});
    }
    return sorted;
}

void AddLeftOut(std::vector<PlannedConversion>& conversions, const std::vector<FileResult>& leftOut)
{
    for (const FileResult& file : leftOut)
        conversions.push_back({file.sourcePath, Conversion(), file.outcome});
}

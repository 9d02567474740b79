#include "image/ImageRequest.h"

#include <climits>
#include <string>

#include <wx/wxcrt.h>

#include "image/ImageFormats.h"
#include "image/ImageOutcomes.h"

namespace
{
// The fields of an image request, in order after the record's name.
enum ImageRequestField : std::size_t
{
    kSourcePath = 1,
    kLabel,
    kWidthText,
    kHeightText,
    kCores,
    kHeightFollowsPicture,
    kWidthRule,
    kImageRequestLength,
};

// The field of a size request: the picture's path.
enum SizeRequestField : std::size_t
{
    kPicturePath = 1,
    kSizeRequestLength,
};
} // namespace

int ReadSizeField(const wxString& text)
{
    // wxAtoi itself truncates a 64-bit long, so "4294967297" would read as 1:
    // a value beyond the int range gives the nearest limit instead.
    const long value = wxAtol(text);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::optional<Outcome> ImageRequestRefusal(const ImageRequest& request)
{
    if (request.sourcePath.empty())
        return ImageOutcome(ImageEnding::NoFile);
    const int width = ReadSizeField(request.widthText);
    // A batch's pictures each keep their own ratio, so the height field is
    // not theirs; the width alone must then make a valid (square) result.
    const int height = request.heightFollowsPicture ? width : ReadSizeField(request.heightText);
    if (width < 1 || height < 1)
        return ImageOutcome(ImageEnding::SizeBelowOne);
    const ImageFormat* target = FindImageFormat(request.label);
    if (target && ExceedsSizeLimit(*target, width, height))
        return ImageOutcome(ImageEnding::IconTooLarge);
    if (!target)
        return ImageOutcome(ImageEnding::UnsupportedTarget);
    return std::nullopt;
}

Record ImageRequestRecord(const ImageRequest& request)
{
    return MakeRecord(RecordKind::ImageRequest,
                      {FieldOfText(request.sourcePath), FieldOfText(request.label), FieldOfText(request.widthText),
                       FieldOfText(request.heightText), std::to_string(request.cores),
                       request.heightFollowsPicture ? "1" : "0", std::to_string(static_cast<unsigned>(request.width))});
}

std::optional<ImageRequest> ImageRequestFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::ImageRequest || record.size() != kImageRequestLength)
        return std::nullopt;
    const std::optional<unsigned> cores = FieldNumber(record[kCores]);
    const std::optional<unsigned> heightFollows = FieldNumber(record[kHeightFollowsPicture]);
    const std::optional<unsigned> width = FieldNumber(record[kWidthRule]);
    if (!cores || !heightFollows || *heightFollows > 1 || !width ||
        *width > static_cast<unsigned>(ImageRequest::Width::AtMostOwn))
        return std::nullopt;
    return ImageRequest{TextOfField(record[kSourcePath]),
                        TextOfField(record[kLabel]),
                        TextOfField(record[kWidthText]),
                        TextOfField(record[kHeightText]),
                        *cores,
                        *heightFollows == 1,
                        static_cast<ImageRequest::Width>(*width)};
}

Record ImageSizeRequestRecord(const wxString& path)
{
    return MakeRecord(RecordKind::SizeRequest, {FieldOfText(path)});
}

std::optional<wxString> ImageSizeRequestFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::SizeRequest || record.size() != kSizeRequestLength)
        return std::nullopt;
    return TextOfField(record[kPicturePath]);
}
